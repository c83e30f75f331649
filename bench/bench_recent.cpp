// The 最近 page, measured in one run: showing it with 500 albums opened
// before beside an empty history and beside one page of them (18), as medians
// of alternating runs: the page read and painted, every thumbnail fetched from
// the in-process demo site, decoded on a worker and placed, and the UI thread's
// longest pause in a run beside the same window idle.
//
// Usage: bench_recent [runs, default 25]

#include "app/favourite_actions.h"
#include "app/main_window.h"
#include "bench/event_loop.h"
#include "net/http.h"
#include "net/origins.h"
#include "res/resources.h"
#include "tests/support/loop_gaps.h"
#include "tools/demo-site/catalogue.h"
#include "tools/demo-site/demo_site.h"
#include "tools/demo-site/pictures.h"
#include "work/ui_thread.h"
#include "work/workers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lumikko;
using test::LoopGaps;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A store whose history holds `count` albums of the demo site.
void fill(const QString& path, int count) {
    Favourites store;
    store.open(path);
    History history(store.database());
    for (int n = 0; n < count; ++n) {
        const int id = demo::first_album_id + n;
        history.record_album({site_origin + demo::album_path(demo::album(id)),
                              demo::album(id).title, site_origin + demo::thumbnail_path(id),
                              1 + n % 3, 0});
    }
}

struct Showing {
    std::vector<double> shown_ms;    // the page read and painted, thumbnails still coming
    std::vector<double> complete_ms; // every thumbnail placed
    std::vector<double> pause_ms;    // the UI thread's longest pause in the run
};

void show_page(MainWindow& window, int runs, int expected, Showing& into) {
    for (int r = 0; r < runs; ++r) {
        window.tabs()->set_current_page(tab_page::grid);
        bench::run_events_for(30);
        LoopGaps gaps;
        QElapsedTimer clock;
        clock.start();
        window.tabs()->set_current_page(tab_page::recent);
        window.repaint();
        into.shown_ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        bench::run_events_until([&] {
            for (int k = 1; k <= expected; ++k)
                if (window.recent_slot(k)->image().isNull())
                    return false;
            return running_workers() == 0;
        });
        into.complete_ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        bench::run_events_for(20);
        into.pause_ms.push_back(gaps.longest_ms());
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 25;
    init_resources();
    init_http();
    make_ui_context();
    demo::DemoSite site;
    if (site.start() <= 0) {
        std::printf("the demo site did not start\n");
        return 1;
    }
    site_origin = forum_origin = site.origin();

    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.sqlite"));
    const QString one_page = dir.filePath(QStringLiteral("eighteen.sqlite"));
    const QString full = dir.filePath(QStringLiteral("full.sqlite"));
    fill(empty, 0);
    fill(one_page, 18);
    fill(full, 500);

    auto* window = new MainWindow(false);
    window->show();
    bench::let_window_settle();
    // The same window doing nothing, as long as a run: what the machine itself pauses.
    std::vector<double> idle;
    for (int r = 0; r < 5; ++r) {
        LoopGaps gaps;
        bench::run_events_for(150);
        idle.push_back(gaps.longest_ms());
    }
    struct Store {
        const char* what;
        QString path;
        int shown;
    };
    const Store stores[] = {{"empty", empty, 0}, {"18", one_page, 18}, {"500", full, 18}};
    Showing results[3];
    // Alternating rounds, so a passing load on the machine falls on all three.
    for (int round = 0; round < 5; ++round)
        for (int s = 0; s < 3; ++s) {
            open_favourites(stores[s].path);
            show_page(*window, std::max(1, runs / 5), stores[s].shown, results[s]);
        }
    for (int s = 0; s < 3; ++s)
        std::printf("the 最近 page with %s albums: shown in %.2f ms, every thumbnail in %.2f ms, "
                    "longest UI pause %.2f ms\n",
                    stores[s].what, median(results[s].shown_ms), median(results[s].complete_ms),
                    median(results[s].pause_ms));
    const auto ratio = [&](int a, int b, std::vector<double> Showing::*what) {
        return median(results[a].*what) / median(results[b].*what);
    };
    std::printf("500 beside 18: shown %.2fx, every thumbnail %.2fx (goal <= 1.20); "
                "500 beside empty: shown %.2fx\n",
                ratio(2, 1, &Showing::shown_ms), ratio(2, 1, &Showing::complete_ms),
                ratio(2, 0, &Showing::shown_ms));
    std::printf(
        "longest UI pause with 500: %.2f ms, idle %.2f ms: %.2f ms above idle (goal <= 16)\n",
        median(results[2].pause_ms), median(idle), median(results[2].pause_ms) - median(idle));

    delete window;
    stop_and_join_all_workers();
    favourites().close();
    release_http();
    return 0;
}
