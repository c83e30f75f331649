// The HTTP cache as the user meets it in the window, measured side by side in
// one run against the demo site with a modelled round trip (absolute times mean
// little on a shared machine; the ratios do):
//  - a list page (the page and its 18 thumbnails on show): page 1, page 2, and
//    back to page 1, the revisit beside the first visit;
//  - an album page (the page and its 12 avatars): page 1, page 2, back to page 1;
//  - a start of the program as a process of its own, from the moment it is
//    started to its full hot-list grid, the second start beside the first, with
//    a cache folder of the benchmark's own;
//  - the longest gap of the UI thread's event loop in each of those, beside the
//    same window doing nothing for as long.
//
// Usage: bench_revisits [round trip ms, default 40] [runs, default 3]

#include "app/main_window.h"
#include "bench/event_loop.h"
#include "bench/program.h"
#include "bench/replay.h"
#include "net/http.h"
#include "net/http_cache.h"
#include "net/origins.h"
#include "tests/support/browsing.h"
#include "tests/support/loop_gaps.h"
#include "tools/demo-site/demo_site.h"
#include "work/workers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

using namespace lumikko;
using namespace lumikko::testing;
using bench::median;
using test::LoopGaps;

namespace {

constexpr const char* child_flag = "--start-child";

bool list_shown() {
    return !browser().loading(View::list) && thumbnails_shown() == grid_slots &&
           running_workers() == 0;
}

bool album_shown() {
    return !browser().loading(View::album) && browser().album_page_load().items > 0 &&
           running_workers() == 0;
}

// One step of a sequence: how long it took and the longest UI gap in it.
struct Step {
    double ms = 0;
    double gap_ms = 0;
    bool done = false;
};

Step timed(const std::function<void()>& start, const std::function<bool()>& shown) {
    LoopGaps gaps;
    QElapsedTimer clock;
    clock.start();
    start();
    Step step;
    step.done = bench::run_events_until(shown);
    step.ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    step.gap_ms = gaps.longest_ms();
    return step;
}

double idle_gap(double for_ms) {
    LoopGaps idle;
    bench::run_events_for(static_cast<qint64>(for_ms) + 1);
    return idle.longest_ms();
}

// ---- the start, in a child process ------------------------------------------------------

// The program's start as start_up makes it, on the cache folder given, until
// the hot list's grid is full; then one line to the parent ("shown"), and one
// with the longest UI gap meanwhile and the same window's idle one.
int run_child(int argc, char** argv) {
    if (argc < 4)
        return 2;
    site_origin = forum_origin = argv[2];
    const std::filesystem::path folder = argv[3];
    int args = 1;
    const bench::Program program(args, argv);
    init_http_cache(folder);
    QElapsedTimer clock;
    clock.start();
    LoopGaps gaps;
    QPointer<MainWindow> window = new MainWindow(true);
    window->show();
    const bool shown = bench::run_events_until(list_shown);
    std::printf("%s\n", shown ? "shown" : "not shown");
    std::fflush(stdout);
    const double gap = gaps.longest_ms();
    const double idle = idle_gap(static_cast<double>(clock.elapsed()));
    std::printf("%.2f %.2f\n", gap, idle);
    std::fflush(stdout);
    delete window.data();
    stop_and_join_all_workers();
    close_http_cache();
    release_http();
    return shown ? 0 : 1;
}

struct Start {
    double ms = 0;
    double gap_ms = 0, idle_gap_ms = 0;
    bool done = false;
};

// Starts this program again as the start's child and times it to its "shown".
Start start_program(const std::string& origin, const QString& folder) {
    Start start;
    int out[2];
    if (pipe(out) != 0)
        return start;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string cache = folder.toStdString();
    std::vector<char*> argv{const_cast<char*>(self.c_str()), const_cast<char*>(child_flag),
                            const_cast<char*>(origin.c_str()), const_cast<char*>(cache.c_str()),
                            nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = -1;
    const bool spawned =
        posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (!spawned) {
        close(out[0]);
        return start;
    }
    FILE* from_child = fdopen(out[0], "r");
    char line[128] = {};
    if (std::fgets(line, sizeof line, from_child)) {
        start.ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        start.done = std::strncmp(line, "shown", 5) == 0;
    }
    if (std::fgets(line, sizeof line, from_child) &&
        std::sscanf(line, "%lf %lf", &start.gap_ms, &start.idle_gap_ms) != 2)
        start.done = false;
    std::fclose(from_child);
    int status = 0;
    waitpid(pid, &status, 0);
    start.done = start.done && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return start;
}

// ---- in the window ----------------------------------------------------------------------

struct Series {
    std::vector<double> first, revisit, gap, idle;
    bool done = true;

    void add(const Step& first_visit, const Step& other, const Step& back) {
        first.push_back(first_visit.ms);
        revisit.push_back(back.ms);
        const double longest = std::max({first_visit.gap_ms, other.gap_ms, back.gap_ms});
        gap.push_back(longest);
        idle.push_back(idle_gap(first_visit.ms + other.ms + back.ms));
        done = done && first_visit.done && other.done && back.done;
    }
    void add(const Start& first_start, const Start& second_start) {
        first.push_back(first_start.ms);
        revisit.push_back(second_start.ms);
        gap.push_back(std::max(first_start.gap_ms, second_start.gap_ms));
        idle.push_back(std::max(first_start.idle_gap_ms, second_start.idle_gap_ms));
        done = done && first_start.done && second_start.done;
    }
};

// The worst of the runs' longest gaps above their idle baselines.
double worst_over_idle(const Series& s) {
    double worst = 0;
    for (std::size_t i = 0; i < s.gap.size(); ++i)
        worst = std::max(worst, s.gap[i] - s.idle[i]);
    return worst;
}

void report(const char* what, const char* again, const Series& s, double goal) {
    const double first = median(s.first), revisit = median(s.revisit);
    std::printf("%-11s first %7.1f ms | %-13s %7.1f ms | %.3fx (goal <= %.2f)%s\n", what, first,
                again, revisit, revisit / std::max(0.001, first), goal,
                s.done ? "" : " | NOT ALL SHOWN");
    std::printf("%-11s longest UI gap %5.1f ms, idle %5.1f ms (medians); worst above idle %5.1f "
                "ms (goal <= 16)\n",
                "", median(s.gap), median(s.idle), worst_over_idle(s));
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], child_flag) == 0)
        return run_child(argc, argv);
    const int round_trip_ms = argc > 1 ? std::max(0, std::atoi(argv[1])) : 40;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    demo::SiteOptions options;
    options.delay_ms = round_trip_ms;
    options.connect_delay_ms = round_trip_ms;
    demo::DemoSite site(options);
    if (site.start(0) < 0) {
        std::printf("the demo site did not start\n");
        return 1;
    }
    std::printf("round trip %d ms, %d runs, medians\n", round_trip_ms, runs);

    // The starts first, while this process runs no threads of the program's.
    Series starts;
    for (int run = 0; run < runs; ++run) {
        const QTemporaryDir cache;
        const Start first = start_program(site.origin(), cache.path());
        const Start second = start_program(site.origin(), cache.path());
        starts.add(first, second);
    }

    const bench::Program program(argc, argv);
    site_origin = forum_origin = site.origin();
    Series lists, albums;
    for (int run = 0; run < runs; ++run) {
        // Every run starts with an empty cache and no kept connection.
        const QTemporaryDir cache;
        init_http_cache(std::filesystem::path(QFile::encodeName(cache.path()).toStdString()));
        release_http();
        QPointer<MainWindow> window = new MainWindow(false);
        window->show();
        bench::let_window_settle();

        const auto page = [](int step) {
            return [step] { browser().act(View::list, TurnPage{step}); };
        };
        const Step first = timed(
            [] {
                browser().set_list(ListPlace{});
                browser().reload(View::list);
            },
            list_shown);
        const Step second = timed(page(1), list_shown);
        const Step back = timed(page(-1), list_shown);
        lists.add(first, second, back);

        const auto album_page = [](int step) {
            return [step] { browser().act(View::album, TurnPage{step}); };
        };
        const Step album_first = timed([] { browser().open_listed_album(1); }, album_shown);
        const Step album_second = timed(album_page(1), album_shown);
        const Step album_back = timed(album_page(-1), album_shown);
        albums.add(album_first, album_second, album_back);

        delete window.data();
        stop_and_join_all_workers();
        close_http_cache();
    }
    report("list page", "revisit", lists, 0.1);
    report("album page", "revisit", albums, 0.1);
    report("start", "second start", starts, 0.2);
    stop_and_join_all_workers();
    release_http();
    return 0;
}
