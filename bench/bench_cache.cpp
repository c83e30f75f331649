// The HTTP cache at work, measured side by side in one run against the demo site
// with a modelled round trip, through the program's own fetch routines, in the
// order the loaders make their requests (one at a time on the kept-alive
// connection):
//  - a list page (the page and its 18 thumbnails): the first visit beside the
//    revisit after paging on (page 1, page 2, back to page 1);
//  - an album page (the page and its 12 avatars): first visit and revisit;
//  - a whole-album save (every page of the album and every avatar on it): the
//    first beside a second one soon after;
//  - a start (the update notice, always asked about, then the hot list's first
//    page and its thumbnails, on a new connection with the cache opened anew):
//    the first start beside the second;
//  - a first visit of a list page with the cache full to its cap, beside the
//    same with an empty cache, and resident memory after each.
//
// Usage: bench_cache [round trip ms, default 40] [runs, default 5] [cap MiB, default 200]

#include "bench/memory.h"
#include "bench/replay.h"
#include "net/http.h"
#include "net/http_cache.h"
#include "net/origins.h"
#include "tools/demo-site/catalogue.h"
#include "tools/demo-site/demo_site.h"
#include "tools/demo-site/pictures.h"
#include "update/update_check.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace lumikko;
using bench::median;
using bench::status_mib;

namespace {

// A request as a loader makes it: a page or a picture.
struct Step {
    std::string url;
    bool page = false;
};
using Sequence = std::vector<Step>;

struct Outcome {
    double ms = 0;
    std::size_t requests = 0; // that reached the site
    int from_cache = 0;       // answers from the cache, asked about or not
    int revalidated = 0;
    bool ok = true;
};

Outcome play(const demo::DemoSite& site, const Sequence& steps) {
    const std::size_t before = site.request_log().size();
    Outcome outcome;
    QElapsedTimer clock;
    clock.start();
    for (const Step& step : steps) {
        const FetchResult result = step.page ? fetch_page(step.url) : fetch_picture(step.url);
        outcome.ok = outcome.ok && result.ok() && result.status == 200 && !result.body.empty();
        outcome.from_cache += result.from_cache ? 1 : 0;
        outcome.revalidated += result.revalidated ? 1 : 0;
    }
    outcome.ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    outcome.requests = site.request_log().size() - before;
    return outcome;
}

Sequence list_page(const std::string& origin, int page) {
    const demo::ListRef hot{demo::ListKind::hot, {}};
    Sequence steps{{origin + demo::list_path(hot, page), true}};
    const std::vector<int> ids = demo::list_album_ids(hot, page);
    for (std::size_t k = 0; k < ids.size() && k < 18; ++k)
        steps.push_back({origin + demo::thumbnail_path(ids[k]), false});
    return steps;
}

Sequence album_page(const std::string& origin, const demo::Album& album, int page) {
    Sequence steps{{origin + demo::album_page_path(album, page), true}};
    for (int k = 1; k <= album.images_per_page[static_cast<std::size_t>(page - 1)]; ++k)
        steps.push_back({origin + demo::avatar_path(album.id, page, k), false});
    return steps;
}

Sequence whole_album(const std::string& origin, const demo::Album& album) {
    Sequence steps;
    for (int page = 1; page <= album.page_count(); ++page) {
        const Sequence one = album_page(origin, album, page);
        steps.insert(steps.end(), one.begin(), one.end());
    }
    return steps;
}

// An album of several pages, for the save.
demo::Album album_of_pages(int pages) {
    for (int id = demo::first_album_id;; ++id)
        if (demo::Album a = demo::album(id); a.page_count() >= pages)
            return a;
}

struct Pair {
    std::vector<double> first, second;
    Outcome first_outcome, second_outcome;
};

void report(const char* what, const char* first_name, const char* second_name, const Pair& p,
            const char* goal) {
    const double first = median(p.first), second = median(p.second);
    std::printf("%-13s %s %7.1f ms (%zu requests) | %s %7.1f ms (%zu requests, %d from the "
                "cache, %d of them asked about) | %.3fx (goal %s)%s\n",
                what, first_name, first, p.first_outcome.requests, second_name, second,
                p.second_outcome.requests, p.second_outcome.from_cache,
                p.second_outcome.revalidated, second / first, goal,
                p.first_outcome.ok && p.second_outcome.ok ? "" : " SOME ANSWERS FAILED");
}

std::uint64_t bytes_in(const std::filesystem::path& folder) {
    std::uint64_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        bytes += entry.file_size();
    return bytes;
}

// Fills the folder with answers of thumbnail size up to just under its cap, so
// that the next answers stored pass it. Returns how many it wrote.
std::size_t fill_to_cap(const std::filesystem::path& folder, std::uint64_t cap) {
    static std::size_t next = 0;
    HttpCache cache(folder, cap);
    cache.quiet(); // makes the folder
    CacheEntry entry;
    entry.head = "HTTP/1.1 200 OK\r\nCache-Control: max-age=86400\r\nETag: \"x\"\r\n\r\n";
    entry.body = Bytes(20 * 1024, 'x');
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    entry.exchange = {now, now};
    const std::uint64_t each = entry.body.size() + 200;
    std::size_t count = 0;
    for (std::uint64_t bytes = bytes_in(folder); bytes + each <= cap; bytes += each, ++count) {
        entry.url = "http://filler.invalid/" + std::to_string(next++);
        cache.write(entry);
    }
    // A cache filled long ago is on the disk, not waiting in the page cache to be written.
    ::sync();
    return count;
}

} // namespace

int main(int argc, char** argv) {
    const int round_trip_ms = argc > 1 ? std::atoi(argv[1]) : 40;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::uint64_t cap = (argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 200) * 1024 * 1024;

    demo::SiteOptions options;
    options.delay_ms = round_trip_ms;
    options.connect_delay_ms = round_trip_ms;
    demo::DemoSite site(options);
    if (site.start(0) < 0) {
        std::printf("the demo site did not start\n");
        return 1;
    }
    const std::string origin = site.origin();
    QTemporaryDir dir;
    const std::filesystem::path folder = std::filesystem::path(dir.path().toStdString()) / "http";
    init_http_cache(folder, cap);

    const Sequence page1 = list_page(origin, 1), page2 = list_page(origin, 2);
    const demo::Album album = demo::album(demo::list_album_ids({demo::ListKind::hot, {}}, 1)[0]);
    const Sequence album1 = album_page(origin, album, 1), album2 = album_page(origin, album, 2);
    const demo::Album saved = album_of_pages(4);
    const Sequence save = whole_album(origin, saved);
    std::printf("round trip %d ms, %d runs, medians; a list page is %zu requests, an album page "
                "%zu, the whole-album save %zu (%d pages)\n",
                round_trip_ms, runs, page1.size(), album1.size(), save.size(), saved.page_count());

    Pair list, album_pair, saves;
    for (int run = 0; run < runs; ++run) {
        clear_http_cache();
        // Every run starts without a kept connection, like the program's first load.
        release_http();
        list.first_outcome = play(site, page1);
        play(site, page2);
        list.second_outcome = play(site, page1);
        list.first.push_back(list.first_outcome.ms);
        list.second.push_back(list.second_outcome.ms);

        album_pair.first_outcome = play(site, album1);
        play(site, album2);
        album_pair.second_outcome = play(site, album1);
        album_pair.first.push_back(album_pair.first_outcome.ms);
        album_pair.second.push_back(album_pair.second_outcome.ms);

        saves.first_outcome = play(site, save);
        saves.second_outcome = play(site, save);
        saves.first.push_back(saves.first_outcome.ms);
        saves.second.push_back(saves.second_outcome.ms);
    }
    report("list page", "first visit", "back to it", list, "<= 0.1");
    report("album page", "first visit", "back to it", album_pair, "<= 0.1");
    report("album save", "first save", "second save", saves, "<= 0.1");

    // ---- a start, then a second one ----
    forum_origin = origin;
    const auto start = [&] {
        // A new process: the cache opened anew on its folder, no kept connection.
        init_http_cache(folder, cap);
        release_http();
        const std::size_t before = site.request_log().size();
        QElapsedTimer clock;
        clock.start();
        const bool notice = !read_update_notice().version.empty();
        Outcome outcome = play(site, page1);
        outcome.ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        outcome.requests = site.request_log().size() - before;
        outcome.ok = outcome.ok && notice;
        return outcome;
    };
    Pair starts;
    for (int run = 0; run < runs; ++run) {
        clear_http_cache();
        starts.first_outcome = start();
        starts.second_outcome = start();
        starts.first.push_back(starts.first_outcome.ms);
        starts.second.push_back(starts.second_outcome.ms);
    }
    report("start", "first start", "second start", starts, "<= 0.2");

    // ---- at the cap ----
    close_http_cache();
    const std::filesystem::path full = std::filesystem::path(dir.path().toStdString()) / "full";
    QElapsedTimer clock;
    clock.start();
    const std::size_t filled = fill_to_cap(full, cap);
    const double fill_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    std::uint64_t full_bytes = 0;
    Pair at_cap;
    std::vector<double> empty_rss, full_rss;
    double count_ms = 0;
    for (int run = 0; run < runs; ++run) {
        // Alternately: an empty cache, and the full one without this page's answers.
        init_http_cache(folder, cap);
        clear_http_cache();
        release_http();
        at_cap.first_outcome = play(site, page1);
        at_cap.first.push_back(at_cap.first_outcome.ms);
        empty_rss.push_back(status_mib("VmRSS"));

        // Without this page's answers, topped up again to just under its cap: this
        // page load passes it.
        {
            HttpCache previous(full, cap);
            for (const Step& step : page1)
                previous.remove(step.url);
        }
        fill_to_cap(full, cap);
        full_bytes = bytes_in(full);
        init_http_cache(full, cap);
        // The first request of a run counts the folder once; timed on its own.
        clock.restart();
        current_http_cache()->quiet();
        count_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        release_http();
        at_cap.second_outcome = play(site, page1);
        at_cap.second.push_back(at_cap.second_outcome.ms);
        full_rss.push_back(status_mib("VmRSS"));
    }
    const std::size_t files = static_cast<std::size_t>(std::distance(
        std::filesystem::directory_iterator(full), std::filesystem::directory_iterator()));
    std::printf("cache at its cap: %zu entries of 20 KiB written in %.0f ms; counting the full "
                "folder once a run: %.1f ms; before a load it held %.1f MiB of %.0f MiB, after "
                "it %zu files, %.1f MiB\n",
                filled, fill_ms, count_ms, static_cast<double>(full_bytes) / 1048576.0,
                static_cast<double>(cap) / 1048576.0, files,
                static_cast<double>(bytes_in(full)) / 1048576.0);
    if (bytes_in(full) > cap)
        std::printf("THE FOLDER IS OVER ITS CAP\n");
    report("page at cap", "empty cache", "full cache", at_cap, "<= 1.05");
    std::printf("resident memory after a page load: empty cache %.1f MiB, full cache %.1f MiB "
                "(goal: no growth)\n",
                median(empty_rss), median(full_rss));
    close_http_cache();
    release_http();
    return 0;
}
