#pragma once
// Loading one page of an album list into the hidden list and the thumbnail
// grid, and paging through the list.
//
// Every list load has a number and a stop source. Once a newer list load has
// started, nothing of an older one reaches the list, the grid, the list globals
// or the paging buttons, and its transfers are stopped.

#include "browse/page_load.h"
#include "text/text.h"

#include <QtGlobal>

#include <stop_token>
#include <string_view>

namespace lumikko {

// Empties the album list and puts the placeholder into every grid slot.
void reset_list_view();

// The list start sequence once the list globals are set: stop the running list
// load, rebuild list_url, reset the view and start load_list_page on a worker.
void start_list_load();

// Page 1 of the list at site_origin + path with the given (encoded) tag.
void start_list(std::string_view path, Text tag);

// Start-up: page 1 of the hot list; the view is reset but nothing is loaded yet.
void set_up_hot_list();

// The list paging buttons.
void on_list_previous_clicked();
void on_list_next_clicked();

// How the newest list load's page went; set once its page has been read.
const PageLoad& list_page_load();

// The title of the album behind grid slot n (1..18) of the newest load; empty
// when there is none.
Text list_album_title(int n);

// Tells `watcher` (on the UI thread) how the newest list load goes; an empty
// function stops telling.
void watch_list_loads(LoadWatcher watcher);

// Worker routine, handed what it needs when it starts: fetches the page at
// `url`, places what it lists, then fetches and places up to eighteen
// thumbnails. pixel_ratio is the screen's, for decoding thumbnails at the size
// they show.
void load_list_page(std::stop_token stop, int load, const Text& url, qreal pixel_ratio);

} // namespace lumikko
