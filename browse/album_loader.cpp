#include "browse/album_loader.h"

#include "app/toolkit/ui_thread.h"
#include "browse/browse_controls.h"
#include "browse/site_pages.h"
#include "browse/state.h"
#include "net/http.h"
#include "net/workers.h"
#include "picture/decoder.h"

#include <algorithm>
#include <string>
#include <utility>

namespace lumikko {

namespace {

// An avatar slot shows its picture at its own size from the top-left corner.
constexpr int avatar_slot_side = 150;

int album_load = 0;
PageLoad last_page_load;
WorkerHandle album_loader_thread = 0;
LoadWatcher watcher;

bool is_current(int load) {
    return load == album_load && browse_window_alive();
}

void tell(LoadStage stage) {
    if (watcher)
        watcher(stage);
}

} // namespace

const PageLoad& album_page_load() {
    return last_page_load;
}

void watch_album_loads(LoadWatcher w) {
    watcher = std::move(w);
}

void on_thumbnail_pressed(int n) {
    if (!browse_window_alive())
        return;
    album_url = browse_controls.albums->item(n - 1);
    album_page = 1;
    open_album_page();
}

void open_album_page() {
    if (!browse_window_alive())
        return;
    for (Canvas* slot : browse_controls.avatars)
        slot->set_picture({}, {});
    browse_controls.tabs->set_current_page(1);
    album_url = text_replace_all(album_url, ".html", "");
    Text page_url = album_url + "_" + std::to_string(album_page) + ".html";

    // An older album load would only be overwritten: stop its transfers too.
    stop_worker(album_loader_thread);
    const int load = ++album_load;
    last_page_load = PageLoad{};
    const bool first_page = album_page == 1;
    album_loader_thread =
        start_worker([load, page_url = std::move(page_url), first_page](std::stop_token stop) {
            load_album_page(stop, load, page_url, first_page);
        });
    tell(LoadStage::started);
}

void on_album_previous_clicked() {
    if (album_page == 1)
        return;
    --album_page;
    if (album_page == 1)
        browse_controls.album_previous->hide();
    browse_controls.album_next->show();
    open_album_page();
}

void on_album_next_clicked() {
    if (album_page + 1 > album_page_count)
        return;
    ++album_page;
    if (album_page == album_page_count)
        browse_controls.album_next->hide();
    browse_controls.album_previous->show();
    open_album_page();
}

void load_album_page(std::stop_token stop, int load, const Text& page_url, bool first_page) {
    // A missing list item leaves only "_1.html": not worth a host lookup.
    const bool no_album = page_url.starts_with('_');
    const FetchResult fetched =
        no_album ? FetchResult{{}, 0, FetchFailure::url_refused} : fetch_page(page_url, stop);
    if (stop.stop_requested())
        return;
    const AlbumPage page = parse_album_page(body_to_text(fetched.body), first_page);
    const PageLoad outcome{fetched.failure, fetched.status,
                           static_cast<int>(page.picture_urls.size())};

    post_to_ui(ui_context(),
               [load, outcome, first_page, paged = page.paged, count = page.page_count] {
                   if (!is_current(load))
                       return;
                   last_page_load = outcome;
                   if (first_page) {
                       album_page_count = count;
                       browse_controls.album_previous->hide();
                       // A pager naming fewer than two pages has nowhere to go.
                       browse_controls.album_next->setVisible(paged && count >= 2);
                   }
                   tell(LoadStage::page_read);
               });

    const PictureFit fit = PictureFit::clipped(QSize(avatar_slot_side, avatar_slot_side));
    const int slots = std::min<int>(avatar_slots, static_cast<int>(page.picture_urls.size()));
    for (int k = 0; k < slots; ++k) {
        // An empty source keeps its slot empty; the next URL goes to the next slot.
        if (page.picture_urls[k].empty())
            continue;
        Bytes picture = fetch_picture(page.picture_urls[k], stop).body;
        if (stop.stop_requested())
            return;
        QImage image = decode_picture(picture, fit, stop);
        if (stop.stop_requested())
            return;
        post_to_ui(ui_context(), [load, k, picture = std::move(picture), image = std::move(image)] {
            if (!is_current(load))
                return;
            const bool broken = image.isNull();
            browse_controls.avatars[k]->set_picture(picture, image);
            if (broken)
                browse_controls.avatars[k]->mark_broken();
        });
    }
    post_to_ui(ui_context(), [load] {
        if (is_current(load))
            tell(LoadStage::finished);
    });
}

} // namespace lumikko
