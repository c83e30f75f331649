// Whole loads as a user on a real network meets them, measured side by side in
// one run (absolute times mean little on a shared machine; the ratios do):
//  - a list load (page + 18 thumbnails) and an album page (page + 12 avatars)
//    through the program's own loaders, against the demo site with a modelled
//    round trip, beside the same requests made one after another on one
//    kept-alive connection (the best this request order allows) and with a
//    new connection each (what the program did before it shared connections);
//  - the longest gap of the UI thread's event loop while those loads run;
//  - peak resident memory while a grid and an album of pictures that claim to
//    be 8192x3906 are on screen.
//
// Usage: bench_loads [round trip ms, default 40] [runs, default 5]

#include "app/main_window.h"
#include "bench/event_loop.h"
#include "bench/memory.h"
#include "bench/program.h"
#include "bench/replay.h"
#include "net/http.h"
#include "net/origins.h"
#include "res/resources.h"
#include "tests/support/browsing.h"
#include "tests/support/loop_gaps.h"
#include "tools/demo-site/demo_site.h"
#include "tools/demo-site/hostile_makers.h"
#include "work/ui_thread.h"
#include "work/workers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace lumikko;
using namespace lumikko::testing;
using bench::median;
using bench::replay_ms;
using bench::status_mib;
using test::LoopGaps;

namespace {

// ---- the program's loads --------------------------------------------------------------

struct Timing {
    std::vector<double> program, one_connection, new_each;
};

void report(const char* what, const Timing& t) {
    const double program = median(t.program), one = median(t.one_connection),
                 fresh = median(t.new_each);
    std::printf("%-12s program %7.1f ms | one connection %7.1f ms | new connection each %7.1f ms"
                " | program/one %.2fx (goal <= 1.10) | new-each/program %.2fx (goal >= 1.70)\n",
                what, program, one, fresh, program / one, fresh / program);
}

std::vector<std::string> urls_of(const demo::DemoSite& site, std::size_t from) {
    std::vector<std::string> urls;
    const auto log = site.request_log();
    for (std::size_t i = from; i < log.size(); ++i)
        urls.push_back(site.origin() + log[i]);
    return urls;
}

void time_loads(int round_trip_ms, int runs) {
    demo::SiteOptions options;
    options.delay_ms = round_trip_ms;
    options.connect_delay_ms = round_trip_ms;
    demo::DemoSite site(options);
    if (site.start(0) < 0) {
        std::printf("the demo site did not start\n");
        return;
    }
    site_origin = site.origin();

    Timing list, album;
    std::vector<double> longest_gaps, idle_gaps;
    for (int run = 0; run < runs; ++run) {
        // Every run starts without a kept connection, like the program's first load.
        release_http();
        QPointer<MainWindow> window = new MainWindow(false);
        window->show();
        bench::let_window_settle();
        LoopGaps gaps;

        browser().set_list(ListPlace{});
        std::size_t from = site.request_log().size();
        QElapsedTimer clock;
        clock.start();
        browser().reload(View::list);
        if (!bench::run_events_until(
                [] { return thumbnails_shown() == 18 && running_workers() == 0; })) {
            std::printf("the list load did not finish\n");
            return;
        }
        list.program.push_back(clock.nsecsElapsed() / 1e6);
        const std::vector<std::string> list_urls = urls_of(site, from);

        from = site.request_log().size();
        clock.restart();
        browser().open_listed_album(1);
        if (!bench::run_events_until(
                [] { return browser().album_page_load().items > 0 && running_workers() == 0; })) {
            std::printf("the album load did not finish\n");
            return;
        }
        album.program.push_back(clock.nsecsElapsed() / 1e6);
        const std::vector<std::string> album_urls = urls_of(site, from);
        longest_gaps.push_back(gaps.longest_ms());
        // The same window doing nothing for as long: how much of a pause is the
        // machine's own (this one is shared and noisy).
        {
            const qint64 loads_ms = static_cast<qint64>(list.program.back() + album.program.back());
            LoopGaps idle;
            bench::run_events_for(loads_ms);
            idle_gaps.push_back(idle.longest_ms());
        }
        delete window.data();

        list.one_connection.push_back(replay_ms(list_urls, true));
        list.new_each.push_back(replay_ms(list_urls, false));
        album.one_connection.push_back(replay_ms(album_urls, true));
        album.new_each.push_back(replay_ms(album_urls, false));
        if (run == 0)
            std::printf("round trip %d ms, %d runs, medians; a list load is %zu requests, an "
                        "album page %zu\n",
                        round_trip_ms, runs, list_urls.size(), album_urls.size());
    }
    report("list load", list);
    report("album page", album);
    double worst_above_idle = 0;
    for (std::size_t i = 0; i < longest_gaps.size(); ++i)
        worst_above_idle = std::max(worst_above_idle, longest_gaps[i] - idle_gaps[i]);
    std::printf("UI event loop while loading: longest gap %.1f ms (median of the runs' longest), "
                "%.1f ms at worst; the same window idle as long: %.1f ms, %.1f ms at worst; "
                "above idle %.1f ms at worst (goal <= 16)\n",
                median(longest_gaps), *std::max_element(longest_gaps.begin(), longest_gaps.end()),
                median(idle_gaps), *std::max_element(idle_gaps.begin(), idle_gaps.end()),
                worst_above_idle);
    stop_and_join_all_workers();
}

// ---- memory under bomb pictures ---------------------------------------------------------

void measure_bombs() {
    // The demo site's pages, with every picture swapped for a bomb.
    const std::string bomb = demo::bomb_jpeg(8192, 3906);
    httplib::Server server;
    const int port = server.bind_to_any_port("127.0.0.1");
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
        demo::Answer a = demo::answer(origin, req.target, own_version);
        if (a.content_type.rfind("image/", 0) == 0)
            a = {200, "image/jpeg", bomb};
        res.status = a.status;
        res.set_content(a.body, a.content_type);
        return httplib::Server::HandlerResponse::Handled;
    });
    std::thread serving([&] { server.listen_after_bind(); });
    site_origin = origin;

    const double before = status_mib("VmRSS");
    QPointer<MainWindow> window = new MainWindow(false);
    window->show();
    bench::let_window_settle();
    LoopGaps gaps;
    QElapsedTimer clock;
    clock.start();
    browser().set_list(ListPlace{});
    browser().reload(View::list);
    bool shown =
        bench::run_events_until([] { return thumbnails_shown() == 18 && running_workers() == 0; });
    browser().open_listed_album(1);
    shown = shown && bench::run_events_until([] {
                return browser().album_page_load().items > 0 && running_workers() == 0;
            });
    // Paint what is on screen, both tabs.
    window->repaint();
    window->tabs()->set_current_page(0);
    window->repaint();
    QCoreApplication::processEvents();
    const double longest = gaps.longest_ms();
    // The same window doing nothing for as long: how much of a pause is the machine's own.
    const LoopGaps idle;
    bench::run_events_for(clock.elapsed());
    std::printf("bomb pictures (%zu bytes claiming 8192x3906) in 18 grid slots and 12 avatar "
                "slots%s: resident %.0f MiB before, %.0f MiB after, peak %.0f MiB (goal < 300); "
                "longest UI gap %.1f ms, idle %.1f ms, above idle %.1f ms (goal <= 16)\n",
                bomb.size(), shown ? "" : " (NOT all shown)", before, status_mib("VmRSS"),
                status_mib("VmHWM"), longest, idle.longest_ms(),
                std::max(0.0, longest - idle.longest_ms()));
    delete window.data();
    stop_and_join_all_workers();
    server.stop();
    serving.join();
}

} // namespace

int main(int argc, char** argv) {
    const bench::Program program(argc, argv);
    const int round_trip_ms = argc > 1 ? std::atoi(argv[1]) : 40;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    // Memory first, so that the peak is the bombs' own.
    measure_bombs();
    time_loads(round_trip_ms, runs);
    stop_and_join_all_workers();
    release_http();
    return 0;
}
