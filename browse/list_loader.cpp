/*
 * Loads list pages into the hidden list and the thumbnail grid. start_list_load clears titles,
 * rebuilds list_url, resets the view, disables paging and starts load_list_page on list_loads. The
 * worker fetches and parses the page and posts the list contents to the UI thread. It then loads
 * up to eighteen thumbnails into the grid and re-enables paging when the last slot arrives. A
 * final post disables next after a short page.
 */
#include "browse/list_loader.h"

#include "browse/browse_controls.h"
#include "browse/load_series.h"
#include "browse/site_pages.h"
#include "browse/state.h"
#include "net/http.h"
#include "net/origins.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumikko {

namespace {

constexpr int grid_slots = 18;
constexpr int grid_slot_side = 120;

LoadSeries list_loads(list_loader_thread);
// Titles of the newest load, replaced only on the UI thread and read by list_album_title.
TextArray album_titles;

void set_list_paging_enabled(bool on) {
    browse_controls.list_previous->setEnabled(on);
    browse_controls.list_next->setEnabled(on);
}

} // namespace

const PageLoad& list_page_load() {
    return list_loads.page_load();
}

// n is 1-based; out of range gives empty text.
Text list_album_title(int n) {
    if (n < 1 || n > static_cast<int>(album_titles.size()))
        return {};
    return album_titles[static_cast<std::size_t>(n - 1)];
}

void watch_list_loads(LoadWatcher watcher) {
    list_loads.watch(std::move(watcher));
}

void reset_list_view() {
    if (!browse_window_alive())
        return;
    browse_controls.albums->clear_items();
    for (Canvas* slot : browse_controls.grid)
        slot->set_picture({}, placeholder_image());
}

void start_list_load() {
    album_titles.clear();
    list_url = compose_list_url();
    reset_list_view();
    // What the page loader does first, done here at once so that a second click
    // on a paging button cannot slip in before the worker gets going.
    qreal ratio = 1;
    if (browse_window_alive()) {
        set_list_paging_enabled(false);
        browse_controls.tabs->set_current_page(0);
        // The ratio is read on the UI thread and handed to the worker; it stays 1 once the window
        // is gone.
        ratio = browse_controls.window->devicePixelRatioF();
    }
    list_loads.start("load list page " + list_url,
                     [url = list_url, ratio](std::stop_token stop, int load) {
                         load_list_page(stop, load, url, ratio);
                     });
}

void start_list(std::string_view path, Text tag) {
    list_page = 1;
    list_tag = std::move(tag);
    list_base_url = site_origin + Text(path);
    start_list_load();
}

// Sets the globals and the view for page 1 but starts no load.
void set_up_hot_list() {
    list_page = 1;
    list_tag.clear();
    list_base_url = site_origin + "/qqtouxiang/hot30/";
    list_url = compose_list_url();
    reset_list_view();
}

void on_list_previous_clicked() {
    if (list_page == 1)
        return;
    --list_page;
    start_list_load();
}

void on_list_next_clicked() {
    // No upper bound here; the disabled next button is what stops paging past the end.
    ++list_page;
    start_list_load();
}

void load_list_page(std::stop_token stop, int load, const Text& url, qreal pixel_ratio) {
    const FetchResult fetched = fetch_page(url, stop);
    if (stop.stop_requested())
        return;
    ListPage page = parse_list_page(body_to_text(fetched.body));
    const PageLoad outcome{fetched.failure, fetched.status, static_cast<int>(page.links.size())};

    TextArray thumbnails = page.thumbnails;
    thumbnails.resize(std::min<std::size_t>(grid_slots, thumbnails.size()));
    list_loads.post(load, [page = std::move(page), outcome] {
        // list_thumbnail_urls becomes each URL followed by CRLF, such as "a\r\nb\r\n".
        album_titles = page.titles;
        list_thumbnail_urls.clear();
        for (std::size_t k = 0; k < page.links.size(); ++k) {
            list_thumbnail_urls += page.thumbnails[k] + "\r\n";
            browse_controls.albums->append(page.links[k]);
        }
        thumbnails_shown = 0;
        list_loads.set_page_load(outcome);
    });

    // A slot keeps no more of its picture than it shows.
    const int side = static_cast<int>(std::ceil(grid_slot_side * pixel_ratio));
    load_pictures(list_loads, load, thumbnails, PictureFit::fitted(QSize(side, side)),
                  EmptyUrl::broken, KeepBytes::none, stop, [](const LoadedPicture& picture) {
                      Canvas* slot = browse_controls.grid[static_cast<std::size_t>(picture.slot)];
                      slot->set_picture({}, picture.image, picture.frames);
                      if (picture.image.isNull())
                          slot->mark_broken();
                      ++thumbnails_shown;
                      // Paging comes back only when slot 17 arrives; a page with fewer thumbnails
                      // relies on the final post.
                      if (picture.slot == grid_slots - 1)
                          set_list_paging_enabled(true);
                  });
    // Checked so a stopped load does not touch the paging buttons.
    if (stop.stop_requested())
        return;
    list_loads.post(load, [slots = static_cast<int>(thumbnails.size())] {
        // A short page or a failed one: the user can still go back, but there is
        // nothing after it.
        if (slots < grid_slots) {
            browse_controls.list_previous->setEnabled(list_page > 1);
            browse_controls.list_next->setEnabled(false);
        }
    });
}

} // namespace lumikko
