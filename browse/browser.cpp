/*
 * The browsing model runs two JobLines, one for the list and one for the album. act, show and
 * reload set the place and call load_list or load_album. Those clear the view's data, tell the
 * watcher "started" and start a job. The job reads the page on the worker, posts the result into
 * the model before telling "page_read", and then streams each picture to the watcher. A finishing
 * callback tells "finished".
 */
#include "browse/browser.h"

#include "browse/site_pages.h"
#include "net/http.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace lumikko {

// Copied into each job as it starts, so a change affects only later loads.
std::function<void(const std::string& job)> load_start_hook;

namespace {

// What a list load's worker read of its page.
struct ReadList {
    std::vector<ListEntry> entries;
    PageLoad load;
};

// What an album load's worker read of its page.
struct ReadAlbum {
    TextArray picture_urls; // of the slotful on show
    PageLoad load;
    // Whether page_count may be adopted; without a pager read the model keeps its earlier count.
    bool pager_read = false;
    int page_count = 1;
    // Zero-based index of the twelve-URL slotful on show.
    int part = 0;
    int part_count = 1;
};

// thumbnails and titles are indexed by link index, so the parser must give at least as many of
// each as links.
ReadList read_list_page(const Text& url, CacheUse cache_use, std::stop_token stop) {
    const FetchResult fetched = fetch_page(url, stop, cache_use);
    ListPage page = parse_list_page(body_to_text(fetched.body));
    ReadList read;
    read.load = PageLoad{fetched.failure, fetched.status, static_cast<int>(page.links.size())};
    read.entries.reserve(page.links.size());
    for (std::size_t k = 0; k < page.links.size(); ++k)
        read.entries.push_back(
            {std::move(page.links[k]), std::move(page.thumbnails[k]), std::move(page.titles[k])});
    return read;
}

ReadAlbum read_album_page(const Text& page_url, bool read_pager, int part, CacheUse cache_use,
                          std::stop_token stop) {
    // An album without an address leaves only "_1.html": not worth a host lookup.
    const bool no_album = page_url.starts_with('_');
    const FetchResult fetched = no_album ? FetchResult{{}, 0, FetchFailure::url_refused}
                                         : fetch_page(page_url, stop, cache_use);
    AlbumPage page = parse_album_page(body_to_text(fetched.body), read_pager);
    ReadAlbum read;
    read.load =
        PageLoad{fetched.failure, fetched.status, static_cast<int>(page.picture_urls.size())};
    // The slotful asked for, the last one when asked for it or when the page
    // now lists fewer.
    const auto listed = static_cast<int>(page.picture_urls.size());
    // Ceiling division: 25 URLs give (25+11)/12 = 3 parts; 0 URLs give 0, raised to 1.
    read.part_count = std::max(1, (listed + avatar_slots - 1) / avatar_slots);
    // last_part or a part past the end lands on the last one: part 5 with 3 parts becomes 2.
    read.part = part == last_part || part >= read.part_count ? read.part_count - 1 : part;
    // Part 2 of 25 URLs: first 24, end min(36, 25) = 25, so one URL; an empty page gives first =
    // end = 0.
    const auto first = static_cast<std::ptrdiff_t>(read.part) * avatar_slots;
    const auto end = std::min<std::ptrdiff_t>(first + avatar_slots, listed);
    read.picture_urls.assign(std::make_move_iterator(page.picture_urls.begin() + first),
                             std::make_move_iterator(page.picture_urls.begin() + end));
    read.pager_read = read_pager;
    // A page without a pager counts as one page.
    read.page_count = page.paged ? page.page_count : 1;
    return read;
}

} // namespace

Browser::Browser(QObject* receiver)
    : list_loads_(receiver)
    , album_loads_(receiver) {}

// n is 1-based; outside 1..entries_.size() an empty entry comes back.
ListEntry Browser::list_entry(int n) const {
    if (n < 1 || n > static_cast<int>(entries_.size()))
        return {};
    return entries_[static_cast<std::size_t>(n - 1)];
}

bool Browser::loading(View view) const {
    return (view == View::list ? list_loads_ : album_loads_).running();
}

// Cancels the running list load and clears its data but starts nothing; reload(View::list) loads
// it.
void Browser::set_list(ListPlace place) {
    list_loads_.cancel();
    list_ = std::move(place);
    entries_.clear();
    thumbnails_shown_ = 0;
    list_load_ = PageLoad{};
}

// navigate decides the target from the view's place; nullopt leaves the place and loads untouched.
std::optional<Place> Browser::act(View view, const Act& act) {
    const Place at = view == View::list ? Place(list_) : Place(album_);
    const std::optional<Place> to = navigate(at, act);
    if (!to)
        return std::nullopt;
    if (const auto* list = std::get_if<ListPlace>(&*to)) {
        list_ = *list;
        load_list();
        return to;
    }
    const bool opened = std::holds_alternative<OpenAlbum>(act);
    album_ = std::get<AlbumPlace>(*to);
    // An album's first page holds its pager, and so does one opened at another page.
    load_album(opened || album_.album_page == 1);
    return to;
}

OpenAlbum Browser::listed_album(int n) const {
    const ListEntry entry = list_entry(n);
    return {entry.album_url, entry.title, 1};
}

void Browser::show(const Place& place) {
    if (const auto* list = std::get_if<ListPlace>(&place)) {
        list_ = *list;
        load_list();
        return;
    }
    album_ = std::get<AlbumPlace>(place);
    // album_page_count 0 means the count is not known yet, so the pager is read.
    load_album(album_.album_page == 1 || album_.album_page_count == 0);
}

void Browser::reload(View view, CacheUse cache_use) {
    if (view == View::list)
        load_list(cache_use);
    else if (album_open())
        load_album(album_.album_page == 1, cache_use);
}

void Browser::stop() {
    list_loads_.cancel();
    album_loads_.cancel();
}

void Browser::tell(View view, LoadStage stage) const {
    if (watcher_.stage)
        watcher_.stage(view, stage);
}

void Browser::load_list(CacheUse cache_use) {
    entries_.clear();
    thumbnails_shown_ = 0;
    list_load_ = PageLoad{};
    const Text url = list_url();
    const qreal ratio = pixel_ratio_ ? pixel_ratio_() : 1.0;
    // A slot keeps no more of its picture than it shows.
    const int side = static_cast<int>(std::ceil(grid_slot_side * ratio));
    list_loads_.start(
        "load list page " + url,
        [this, url, side, cache_use, hook = load_start_hook](std::stop_token stop, const Job& job) {
            if (hook)
                hook("load list page " + url);
            ReadList read = read_list_page(url, cache_use, stop);
            // Checked after the read so a stopped load posts nothing into the model.
            if (stop.stop_requested())
                return;
            TextArray thumbnails;
            // Only the first grid_slots entries get thumbnails; extra entries still reach
            // entries_.
            for (std::size_t k = 0; k < std::min<std::size_t>(grid_slots, read.entries.size()); ++k)
                thumbnails.push_back(read.entries[k].thumbnail_url);
            // The model is set before page_read is told, so the watcher reads the new entries.
            job.post([this, read = std::move(read)]() mutable {
                entries_ = std::move(read.entries);
                list_load_ = read.load;
                tell(View::list, LoadStage::page_read);
            });
            load_pictures(job, thumbnails, PictureFit::fitted(QSize(side, side)), EmptyUrl::broken,
                          KeepBytes::none, cache_use, stop, [this](LoadedPicture picture) {
                              // Counts every picture the job delivers for this load; load_list
                              // resets it to 0.
                              ++thumbnails_shown_;
                              if (watcher_.picture)
                                  watcher_.picture(View::list, std::move(picture));
                          });
        },
        [this] { tell(View::list, LoadStage::finished); });
    tell(View::list, LoadStage::started);
}

void Browser::load_album(bool read_pager, CacheUse cache_use) {
    picture_urls_.clear();
    album_load_ = PageLoad{};
    const Text page_url = album_page_url(album_);
    album_loads_.start(
        "load album page " + page_url,
        [this, page_url, read_pager, part = album_.album_part, cache_use,
         hook = load_start_hook](std::stop_token stop, const Job& job) {
            if (hook)
                hook("load album page " + page_url);
            ReadAlbum read = read_album_page(page_url, read_pager, part, cache_use, stop);
            if (stop.stop_requested())
                return;
            // Copied because `read` is moved into the post below.
            const TextArray urls = read.picture_urls;
            job.post([this, read = std::move(read)]() mutable {
                if (read.pager_read)
                    album_.album_page_count = read.page_count;
                // Writes back the part as resolved, so last_part becomes a concrete index.
                album_.album_part = read.part;
                album_.album_part_count = read.part_count;
                picture_urls_ = std::move(read.picture_urls);
                album_load_ = read.load;
                tell(View::album, LoadStage::page_read);
            });
            load_pictures(job, urls, PictureFit::clipped(QSize(avatar_slot_side, avatar_slot_side)),
                          EmptyUrl::no_picture, KeepBytes::for_save, cache_use, stop,
                          [this](LoadedPicture picture) {
                              if (watcher_.picture)
                                  watcher_.picture(View::album, std::move(picture));
                          });
        },
        [this] { tell(View::album, LoadStage::finished); });
    tell(View::album, LoadStage::started);
}

} // namespace lumikko
