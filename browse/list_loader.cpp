#include "browse/list_loader.h"

#include "app/toolkit/ui_thread.h"
#include "browse/browse_controls.h"
#include "browse/site_pages.h"
#include "browse/state.h"
#include "net/http.h"
#include "net/origins.h"
#include "net/workers.h"
#include "picture/decoder.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumikko {

namespace {

constexpr int grid_slots = 18;
constexpr int grid_slot_side = 120;

int list_load = 0;
PageLoad last_page_load;
TextArray album_titles;
LoadWatcher watcher;
// Shared by a list load's page loader and the thumbnail loader it starts, so
// one stop reaches both, whether or not the page loader has ended.
std::stop_source list_load_stop;

bool is_current(int load) {
    return load == list_load && browse_window_alive();
}

void set_list_paging_enabled(bool on) {
    browse_controls.list_previous->setEnabled(on);
    browse_controls.list_next->setEnabled(on);
}

void tell(LoadStage stage) {
    if (watcher)
        watcher(stage);
}

} // namespace

const PageLoad& list_page_load() {
    return last_page_load;
}

Text list_album_title(int n) {
    if (n < 1 || n > static_cast<int>(album_titles.size()))
        return {};
    return album_titles[static_cast<std::size_t>(n - 1)];
}

void watch_list_loads(LoadWatcher w) {
    watcher = std::move(w);
}

void reset_list_view() {
    if (!browse_window_alive())
        return;
    browse_controls.albums->clear_items();
    for (Canvas* slot : browse_controls.grid)
        slot->set_picture(placeholder_picture(), placeholder_image());
}

void start_list_load() {
    stop_worker(list_loader_thread);
    list_load_stop.request_stop();
    list_load_stop = std::stop_source();
    const int load = ++list_load;
    last_page_load = PageLoad{};
    album_titles.clear();

    list_url = compose_list_url();
    reset_list_view();
    // What the page loader does first, done here at once so that a second click
    // on a paging button cannot slip in before the worker gets going.
    if (browse_window_alive()) {
        set_list_paging_enabled(false);
        browse_controls.tabs->set_current_page(0);
    }
    const std::stop_token load_stop = list_load_stop.get_token();
    list_loader_thread =
        start_worker([load, url = list_url, load_stop](
                         std::stop_token stop) { load_list_page(stop, load, url, load_stop); },
                     load_stop);
    if (browse_window_alive())
        tell(LoadStage::started);
}

void start_list(std::string_view path, Text tag) {
    list_page = 1;
    list_tag = std::move(tag);
    list_base_url = site_origin + Text(path);
    start_list_load();
}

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
    ++list_page;
    start_list_load();
}

void load_list_page(std::stop_token stop, int load, const Text& url, std::stop_token load_stop) {
    const FetchResult fetched = fetch_page(url, stop);
    if (stop.stop_requested())
        return;
    ListPage page = parse_list_page(body_to_text(fetched.body));
    const PageLoad outcome{fetched.failure, fetched.status, static_cast<int>(page.links.size())};

    post_to_ui(ui_context(), [load, page = std::move(page), outcome, load_stop] {
        if (!is_current(load))
            return;
        last_page_load = outcome;
        album_titles = page.titles;
        list_thumbnail_urls.clear();
        for (std::size_t k = 0; k < page.links.size(); ++k) {
            list_thumbnail_urls += page.thumbnails[k] + "\r\n";
            browse_controls.albums->append(page.links[k]);
        }
        thumbnails_shown = 0;
        // The thumbnail loader stops with the list load that started it.
        const qreal ratio = browse_controls.window->devicePixelRatioF();
        start_worker([load, urls = page.thumbnails, ratio](
                         std::stop_token stop) { load_list_thumbnails(stop, load, urls, ratio); },
                     load_stop);
        tell(LoadStage::page_read);
    });
}

void load_list_thumbnails(std::stop_token stop, int load, TextArray urls, qreal pixel_ratio) {
    // A slot keeps no more of its picture than it shows.
    const int side = static_cast<int>(std::ceil(grid_slot_side * pixel_ratio));
    const PictureFit fit = PictureFit::fitted(QSize(side, side));
    const int slots = std::min<int>(grid_slots, static_cast<int>(urls.size()));
    for (int k = 0; k < slots; ++k) {
        Bytes picture = fetch_picture(urls[k], stop).body;
        if (stop.stop_requested())
            return;
        QImage image = decode_picture(picture, fit, stop);
        if (stop.stop_requested())
            return;
        post_to_ui(ui_context(), [load, k, picture = std::move(picture), image = std::move(image)] {
            if (!is_current(load))
                return;
            const bool broken = image.isNull();
            browse_controls.grid[k]->set_picture(picture, image);
            if (broken)
                browse_controls.grid[k]->mark_broken();
            ++thumbnails_shown;
            if (k == grid_slots - 1)
                set_list_paging_enabled(true);
        });
    }
    post_to_ui(ui_context(), [load, slots] {
        if (!is_current(load))
            return;
        // A short page or a failed one: the user can still go back, but there is
        // nothing after it.
        if (slots < grid_slots) {
            browse_controls.list_previous->setEnabled(list_page > 1);
            browse_controls.list_next->setEnabled(false);
        }
        tell(LoadStage::finished);
    });
}

} // namespace lumikko
