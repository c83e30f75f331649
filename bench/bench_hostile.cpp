// The program's loaders over the hostile demo site beside the ordinary one,
// measured in one run: peak resident memory (VmHWM, reset between the two) and
// the longest gap of the UI thread's event loop, while the same sequence of
// loads runs against each: the hot list's pages 1 to 8 (on the hostile site:
// every kind of picture, 30 MB, cut, trickling, garbage, nested, a redirect
// loop, a redirect to file://), then the albums behind page 1's first seven
// thumbnails and the second page of the first. Then, on the hostile site, the
// heavy pages: a list whose every thumbnail is 16 MiB of garbage and its album
// of 16 MiB garbage avatars, a list whose every thumbnail is a 16 MiB JPEG and
// its album of 16 MiB JPEGs, and the first of those avatars previewed and saved;
// the peak is given after each step.
//
// Each site runs in a process of its own, so that what it holds (the 30 MB
// pages) is not counted as the program's.
//
// Usage: bench_hostile [seconds a load may take before the next one stops it, default 3]

#include "app/main_window.h"
#include "bench/event_loop.h"
#include "bench/memory.h"
#include "bench/program.h"
#include "bench/site_process.h"
#include "net/http.h"
#include "net/origins.h"
#include "res/resources.h"
#include "tests/support/browsing.h"
#include "tests/support/loop_gaps.h"
#include "toolkit/dialogs.h"
#include "tools/demo-site/demo_site.h"
#include "work/ui_thread.h"
#include "work/workers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

using namespace lumikko;
using namespace lumikko::testing;
using bench::end_site;
using bench::reset_peak;
using bench::SiteProcess;
using bench::start_site;
using bench::status_mib;
using test::LoopGaps;

namespace {

bool page_read(const PageLoad& load) {
    return load.failure != FetchFailure::none || load.status != 0;
}

struct Run {
    double before_mib = 0, peak_mib = 0, longest_gap_ms = 0, seconds = 0;
    double idle_gap_ms = 0; // the same window doing nothing, for as long (at most idle_cap_ms)
    int loads = 0;
    std::string cut_off;        // the loads the next one stopped
    std::string longest_gap_in; // the load during which the longest gap fell
    std::string steps;          // the peak after each step
};

enum class Sequence { mixed, heavy };

// Bounded waits for a heavy load: eighteen 16 MiB bodies and their decodes.
constexpr int heavy_bound_ms = 120000;
// How long the idle baseline is watched at most.
constexpr double idle_cap_ms = 30000;

Run run_sequence(const std::string& origin, int bound_ms, Sequence sequence) {
    site_origin = forum_origin = origin;
    QPointer<MainWindow> window = new MainWindow(false);
    window->show();
    bench::let_window_settle();

    Run run;
    const QTemporaryDir folder;
    run.before_mib = status_mib("VmRSS");
    reset_peak();
    LoopGaps gaps;
    QElapsedTimer total;
    total.start();
    // Starts a load and waits for it to end, or at most bound_ms, after which
    // the next load stops it (a trickle never ends by itself).
    const auto load = [&](const std::string& what, const std::function<void()>& start,
                          const std::function<const PageLoad&()>& outcome) {
        LoopGaps step;
        const auto note_gap = [&] {
            if (step.longest_ms() > run.longest_gap_ms) {
                run.longest_gap_ms = step.longest_ms();
                run.longest_gap_in = what;
            }
        };
        start();
        ++run.loads;
        if (!bench::run_events_until([&] { return page_read(outcome()) && running_workers() == 0; },
                                     bound_ms))
            run.cut_off += (run.cut_off.empty() ? "" : ", ") + what;
        note_gap();
        if (sequence != Sequence::heavy)
            return;
        char peak[64];
        std::snprintf(peak, sizeof peak, "%s%s %.0f", run.steps.empty() ? "" : ", ", what.c_str(),
                      status_mib("VmHWM"));
        run.steps += peak;
    };
    const auto list = [](int page) {
        return [page] {
            browser().set_list(ListPlace{ListKind::hot, {}, page});
            browser().reload(View::list);
        };
    };
    const auto list_page_load = []() -> const PageLoad& { return browser().list_page_load(); };
    const auto album_page_load = []() -> const PageLoad& { return browser().album_page_load(); };
    if (sequence == Sequence::heavy) {
        for (const int page : {9, 10}) {
            load("list " + std::to_string(page), list(page), list_page_load);
            load(
                "album " + std::to_string(page - 1), [] { browser().open_listed_album(1); },
                album_page_load);
        }
        // The first avatar previewed, then saved (into `folder`, removed only
        // once the run is measured: the removal is the benchmark's, not the program's).
        set_save_dialog([&folder](QWidget*, const QString&, const QString&, const QString&) {
            return std::optional<QString>(folder.filePath(QStringLiteral("saved")));
        });
        load(
            "preview and save",
            [&window] {
                window->open_preview(1);
                if (bench::run_events_until([&window] { return window->preview() != nullptr; },
                                            heavy_bound_ms))
                    window->preview()->save_preview_picture();
            },
            album_page_load);
        set_save_dialog({});
    }
    for (int page = 1; page <= 9 && sequence == Sequence::mixed; ++page)
        load(
            "list page " + std::to_string(page),
            [page] {
                // back to page 1 for its albums
                browser().set_list(ListPlace{ListKind::hot, {}, page == 9 ? 1 : page});
                browser().reload(View::list);
            },
            list_page_load);
    for (int n = 1; n <= 7 && sequence == Sequence::mixed; ++n) {
        load(
            "album " + std::to_string(n), [n] { browser().open_listed_album(n); }, album_page_load);
        if (n == 1)
            load(
                "album 1 page 2", [] { browser().act(View::album, TurnPage{1}); }, album_page_load);
    }
    window->repaint();
    window->tabs()->set_current_page(0);
    window->repaint();
    QCoreApplication::processEvents();
    run.seconds = static_cast<double>(total.elapsed()) / 1000.0;
    run.peak_mib = status_mib("VmHWM");
    if (gaps.longest_ms() > run.longest_gap_ms) {
        run.longest_gap_ms = gaps.longest_ms();
        run.longest_gap_in = "painting";
    }
    // How much of a pause is the machine's own (this one is shared and noisy).
    {
        const LoopGaps idle;
        bench::run_events_for(static_cast<qint64>(std::min(idle_cap_ms, run.seconds * 1000)));
        run.idle_gap_ms = idle.longest_ms();
    }
    delete window.data();
    stop_and_join_all_workers();
    return run;
}

void print(const char* what, const Run& r) {
    std::printf("%-8s resident before %5.0f MiB | peak %5.0f MiB | longest UI gap %6.1f ms (%s), "
                "idle %5.1f ms, above idle %5.1f ms (goal <= 16) | %d loads in %5.1f s; stopped by "
                "the next: %s\n",
                what, r.before_mib, r.peak_mib, r.longest_gap_ms, r.longest_gap_in.c_str(),
                r.idle_gap_ms, std::max(0.0, r.longest_gap_ms - r.idle_gap_ms), r.loads, r.seconds,
                r.cut_off.empty() ? "none" : r.cut_off.c_str());
    if (!r.steps.empty())
        std::printf("         peak MiB after each step: %s\n", r.steps.c_str());
}

} // namespace

int main(int argc, char** argv) {
    // The sites first: forking is only safe before the program starts threads.
    SiteProcess normal_site = start_site(false);
    SiteProcess hostile_site = start_site(true);
    if (normal_site.port <= 0 || hostile_site.port <= 0) {
        std::printf("the demo sites did not start\n");
        return 1;
    }
    const bench::Program program(argc, argv);
    const int bound_ms = 1000 * (argc > 1 ? std::max(1, std::atoi(argv[1])) : 3);
    if (!reset_peak())
        std::printf("note: /proc/self/clear_refs cannot be written; peaks are since start\n");

    const std::string host = "http://127.0.0.1:";
    const std::string hostile_origin = host + std::to_string(hostile_site.port);
    const Run normal =
        run_sequence(host + std::to_string(normal_site.port), bound_ms, Sequence::mixed);
    const Run hostile = run_sequence(hostile_origin, bound_ms, Sequence::mixed);
    const Run heavy = run_sequence(hostile_origin, heavy_bound_ms, Sequence::heavy);
    print("normal", normal);
    print("hostile", hostile);
    print("heavy", heavy);
    std::printf(
        "hostile/normal: peak resident %.2fx, longest UI gap %.2fx; heavy/normal: peak "
        "resident %.2fx; goals: hostile and heavy peak < 300 MiB, UI gap <= 16 ms above idle\n",
        hostile.peak_mib / std::max(1.0, normal.peak_mib),
        hostile.longest_gap_ms / std::max(0.1, normal.longest_gap_ms),
        heavy.peak_mib / std::max(1.0, normal.peak_mib));

    stop_and_join_all_workers();
    release_http();
    // The later child holds a copy of the earlier one's pipe: end it first.
    end_site(hostile_site);
    end_site(normal_site);
    return 0;
}
