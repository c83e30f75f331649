#pragma once
// Albums: opening one from the grid, loading a page of it into the twelve
// avatar slots, and paging through it. Every album load has a number; the
// newest load wins and an older one places nothing more.

#include "browse/page_load.h"
#include "picture/decoder.h"
#include "text/text.h"

#include <QImage>

#include <functional>
#include <stop_token>

namespace lumikko {

inline constexpr int avatar_slots = 12;

// A press on grid slot n (1..18): the album behind item n-1 of the list, page 1.
void on_thumbnail_pressed(int n);

// Loads page album_page of the album at album_url on a worker; with
// read_pager the page's pager sets the paging buttons, as an album's first
// page always does.
void open_album_page(bool read_pager = false);

// Opens page `page` of the album at `url` (titled `title`) directly.
void open_album_at(Text url, int page, Text title);

// The album paging buttons (previous: 图形按钮3, next: 图形按钮4).
void on_album_previous_clicked();
void on_album_next_clicked();

// How the newest album load's page went; set once its page has been read.
const PageLoad& album_page_load();

// Tells `watcher` (on the UI thread) how the newest album load goes; an empty
// function stops telling.
void watch_album_loads(LoadWatcher watcher);

// Fetches again, on a worker, the bytes avatar slot k (1..12) did not keep, and
// decodes them to `fit`; `done` gets them on the UI thread unless the slot shows
// another picture by then or a newer fetch has started. A slot that kept its
// bytes, or had none, fetches nothing.
void fetch_avatar_again(int k, PictureFit fit, std::function<void(FetchResult, QImage)> done);

// Tells `watcher` (on the UI thread) how the newest of those fetches goes.
void watch_avatar_fetches(LoadWatcher watcher);

// Worker routine: fetches the page, places the pager decision (first page,
// or one opened directly) and up to twelve pictures.
void load_album_page(std::stop_token stop, int load, const Text& page_url, bool first_page);

} // namespace lumikko
