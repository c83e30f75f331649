/*
 * Opens album pages into the twelve avatar slots and pages through them. open_album_page clears
 * the slots, builds the page URL from album_url and album_page, and starts load_album_page on the
 * album_loads series. That worker fetches and parses the page, then posts the pager decision and
 * picture URLs to the UI thread. It then loads up to avatar_slots pictures into the avatar
 * canvases. fetch_avatar_again runs on its own series and worker, and open_album_page stops that
 * worker before it clears the slots.
 */
#include "browse/album_loader.h"

#include "browse/browse_controls.h"
#include "browse/list_loader.h"
#include "browse/load_series.h"
#include "browse/site_pages.h"
#include "browse/state.h"
#include "net/http.h"

#include <algorithm>
#include <string>
#include <utility>

namespace lumikko {

namespace {

// An avatar slot shows its picture at its own size from the top-left corner.
constexpr int avatar_slot_side = 150;

// Each series is built on its own worker handle; stop_worker(avatar_fetch_thread) in
// open_album_page acts on the worker behind avatar_fetches.
WorkerHandle album_loader_thread = 0;
LoadSeries album_loads(album_loader_thread);
WorkerHandle avatar_fetch_thread = 0;
LoadSeries avatar_fetches(avatar_fetch_thread);

} // namespace

const PageLoad& album_page_load() {
    return album_loads.page_load();
}

void watch_album_loads(LoadWatcher watcher) {
    album_loads.watch(std::move(watcher));
}

void watch_avatar_fetches(LoadWatcher watcher) {
    avatar_fetches.watch(std::move(watcher));
}

// k is 1-based, so k=1 reads avatars[0]. A slot without a source URL fetches nothing.
void fetch_avatar_again(int k, PictureFit fit, std::function<void(FetchResult, QImage)> done) {
    if (!browse_window_alive() || k < 1 || k > avatar_slots)
        return;
    const Text url = browse_controls.avatars[static_cast<std::size_t>(k - 1)]->source();
    if (url.empty())
        return;
    avatar_fetches.start("fetch avatar again " + url, [k, url, fit, done = std::move(done)](
                                                          std::stop_token stop, int load) {
        FetchResult fetched = fetch_picture(url, stop);
        // A stop during the transfer skips decoding; a stop during decoding skips the post, so
        // `done` never runs.
        if (stop.stop_requested())
            return;
        QImage shown = decode_picture(fetched.body, fit, stop);
        if (stop.stop_requested())
            return;
        avatar_fetches.post(
            load, [k, url, done, fetched = std::move(fetched), shown = std::move(shown)]() mutable {
                // Checked again on the UI thread: the slot may have been given another picture
                // between the fetch and this post, and then `done` is not called.
                if (browse_controls.avatars[static_cast<std::size_t>(k - 1)]->source() == url)
                    done(std::move(fetched), std::move(shown));
            });
    });
}

// n is the 1-based grid slot, so item n-1 of the list is its album; the album always opens at page
// 1, which counts as a first page.
void on_thumbnail_pressed(int n) {
    if (!browse_window_alive())
        return;
    album_url = browse_controls.albums->item(n - 1);
    album_title = list_album_title(n);
    album_page = 1;
    open_album_page();
}

void open_album_at(Text url, int page, Text title) {
    album_url = std::move(url);
    album_title = std::move(title);
    // Clamps the page, so 0 or a negative page opens page 1; read_pager makes even page 5 set the
    // paging buttons.
    album_page = std::max(1, page);
    open_album_page(true);
}

void open_album_page(bool read_pager) {
    if (!browse_window_alive())
        return;
    // What it would fetch is for avatars about to go.
    stop_worker(avatar_fetch_thread);
    for (Canvas* slot : browse_controls.avatars)
        slot->set_picture({}, {});
    album_picture_urls.clear();
    browse_controls.tabs->set_current_page(1);
    // Drops ".html" so that ".../abc.html" page 2 becomes ".../abc_2.html". An empty album_url
    // gives "_1.html", which load_album_page refuses without a fetch.
    album_url = text_replace_all(album_url, ".html", "");
    Text page_url = album_url + "_" + std::to_string(album_page) + ".html";
    const bool first_page = album_page == 1 || read_pager;
    album_loads.start("load album page " + page_url,
                      [page_url, first_page](std::stop_token stop, int load) {
                          load_album_page(stop, load, page_url, first_page);
                      });
}

// Reaching page 1 hides previous; next is shown because the page just left lies after this one.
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
    // With album_page_count 3, page 2 goes to 3 and hides next; at page 3 nothing happens.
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
    // The page is parsed even after a failure; the body is then empty.
    AlbumPage page = parse_album_page(body_to_text(fetched.body), first_page);
    // The count is of every URL the page lists, taken before the cut to twelve: 20 listed gives 20
    // here but places only 12.
    const PageLoad outcome{fetched.failure, fetched.status,
                           static_cast<int>(page.picture_urls.size())};

    TextArray& urls = page.picture_urls;
    urls.resize(std::min<std::size_t>(avatar_slots, urls.size()));
    album_loads.post(
        load, [outcome, first_page, paged = page.paged, count = page.page_count, urls] {
            // Only a first page, or one opened directly, sets the count and buttons; other pages
            // keep the visibility the paging handlers set.
            if (first_page) {
                album_page_count = count;
                browse_controls.album_previous->setVisible(album_page > 1);
                // A pager naming fewer than two pages has nowhere to go.
                browse_controls.album_next->setVisible(paged && count >= 2 && album_page < count);
            }
            album_picture_urls = urls;
            album_loads.set_page_load(outcome);
        });

    // Pictures are clipped to a 150x150 slot and their bytes are kept for saving. Each one sets
    // the slot's picture and source, and a null image marks the slot broken.
    load_pictures(
        album_loads, load, urls, PictureFit::clipped(QSize(avatar_slot_side, avatar_slot_side)),
        EmptyUrl::no_picture, KeepBytes::for_save, stop, [](LoadedPicture picture) {
            // picture.slot is 0-based.
            Canvas* slot = browse_controls.avatars[static_cast<std::size_t>(picture.slot)];
            slot->set_picture(std::move(picture.bytes), picture.image, picture.frames);
            slot->set_source(std::move(picture.source));
            if (picture.image.isNull())
                slot->mark_broken();
        });
}

} // namespace lumikko
