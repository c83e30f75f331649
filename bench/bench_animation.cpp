// An album page of twelve animated avatars playing, beside the same page of
// twelve still ones, each in a process of its own: the UI thread's longest
// pause (while the page loads and then plays for a few seconds) and the
// resident memory it adds, and the processor time the UI thread spends while
// the page plays. The two pages take turns for a few rounds and the median of
// each figure is printed: on a shared machine one round's longest pause is
// mostly the scheduler's. Also what one frame costs to decode, which is what
// decoding lazily on the UI thread would add to every tick.
//
// Usage: bench_animation [seconds of playing, default 3] [rounds, default 3]

#include "app/main_window.h"
#include "bench/event_loop.h"
#include "bench/memory.h"
#include "net/http.h"
#include "net/origins.h"
#include "picture/animation.h"
#include "res/resources.h"
#include "tests/support/browsing.h"
#include "tests/support/loop_gaps.h"
#include "toolkit/animation_player.h"
#include "tools/demo-site/pages.h"
#include "tools/demo-site/pictures.h"
#include "work/ui_thread.h"
#include "work/workers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <httplib.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace lumikko;
using namespace lumikko::testing;

namespace {

constexpr int avatars = 12;

// The avatars of the page, drawn as the demo site draws them: 200x200, the
// same pictures as stills (JPEG) or moving (GIF).
std::vector<std::string> page_pictures(demo::PictureFormat format) {
    std::vector<std::string> out;
    for (int k = 0; k < avatars; ++k) {
        demo::PictureSpec spec;
        spec.format = format;
        spec.width = spec.height = 200;
        spec.style = static_cast<demo::Style>(k % 6);
        spec.seed = 1500 + static_cast<std::uint64_t>(k);
        out.push_back(demo::picture(spec));
    }
    return out;
}

struct Result {
    double longest_gap_ms = 0;
    double longest_playing_gap_ms = 0; // once the page is in
    double idle_gap_ms = 0;            // the same window before the page, for as long as it plays
    double ui_cpu_ms_per_s = 0;        // while playing
    double added_mib = 0;              // resident after playing, over before the page
    double peak_added_mib = 0;
    int playing = 0;
    double held_mib = 0;
};

// Processor time of the calling thread.
double thread_cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    const auto ms = [](timeval t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// In a child process: a window opens the album page of `pictures` and lets it
// play for `play_ms`.
Result measure(const std::vector<std::string>& pictures, const char* type, int play_ms) {
    int argc = 1;
    char arg0[] = "bench_animation";
    char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    init_resources();
    init_http();
    make_ui_context();

    // The pages and pictures, served on loopback.
    std::map<std::string, std::pair<std::string, std::string>> answers;
    httplib::Server server;
    server.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
        const auto it = answers.find(request.path);
        if (it == answers.end()) {
            response.status = 404;
            return;
        }
        response.set_content(it->second.first, it->second.second);
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    std::vector<demo::AlbumEntry> entries;
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        const std::string path = "/pic/" + std::to_string(k + 1);
        answers[path] = {pictures[k], type};
        entries.push_back({origin + path, "头像", 200, 200});
    }
    answers["/album_1.html"] = {demo::album_page_of("相册", "相册", "共12张", entries, ""),
                                "text/html; charset=utf-8"};
    std::thread serving([&] { server.listen_after_bind(); });
    site_origin = forum_origin = origin;

    Result result;
    {
        QPointer<MainWindow> window = new MainWindow(false);
        window->show();
        bench::let_window_settle();
        {
            // How much of a pause is the machine's own (this one is shared and noisy).
            const test::LoopGaps idle;
            QEventLoop waiting;
            QTimer::singleShot(play_ms, &waiting, &QEventLoop::quit);
            waiting.exec();
            result.idle_gap_ms = idle.longest_ms();
        }
        const double before = bench::status_mib("VmRSS");
        bench::reset_peak();
        test::LoopGaps gaps;
        browser().act(View::album, OpenAlbum{origin + "/album", {}, 1});
        bench::run_events_until(
            [] { return browser().album_page_load().status != 0 && running_workers() == 0; });
        // A plain event loop, which sleeps while there is nothing to do.
        test::LoopGaps playing_gaps;
        QEventLoop playing;
        QTimer::singleShot(play_ms, &playing, &QEventLoop::quit);
        const double cpu_before = thread_cpu_ms();
        playing.exec();
        result.ui_cpu_ms_per_s = (thread_cpu_ms() - cpu_before) * 1000.0 / play_ms;
        result.longest_gap_ms = gaps.longest_ms();
        result.longest_playing_gap_ms = playing_gaps.longest_ms();
        result.added_mib = bench::status_mib("VmRSS") - before;
        result.peak_added_mib = bench::status_mib("VmHWM") - before;
        for (int k = 1; k <= avatars; ++k)
            result.playing += window->avatar_slot(k)->player().playing() ? 1 : 0;
        result.held_mib = static_cast<double>(AnimationPlayer::held_bytes()) / (1024.0 * 1024.0);
        delete window.data();
    }
    stop_and_join_all_workers();
    release_http();
    server.stop();
    serving.join();
    return result;
}

// Runs measure() in a child process, so that neither page inherits the
// other's heap.
Result measure_apart(const std::vector<std::string>& pictures, const char* type, int play_ms) {
    int out[2];
    Result result;
    if (pipe(out) != 0)
        return result;
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        const Result r = measure(pictures, type, play_ms);
        const bool written = write(out[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
        _exit(written ? 0 : 1);
    }
    close(out[1]);
    if (pid < 0 || read(out[0], &result, sizeof result) != static_cast<ssize_t>(sizeof result))
        std::printf("a measuring process failed\n");
    close(out[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return result;
}

// Each figure's median over the runs.
Result median(std::vector<Result> runs) {
    const auto middle = [&](auto field) {
        std::vector<double> values;
        values.reserve(runs.size());
        for (const Result& r : runs)
            values.push_back(static_cast<double>(r.*field));
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    Result m;
    m.longest_gap_ms = middle(&Result::longest_gap_ms);
    m.longest_playing_gap_ms = middle(&Result::longest_playing_gap_ms);
    m.idle_gap_ms = middle(&Result::idle_gap_ms);
    m.ui_cpu_ms_per_s = middle(&Result::ui_cpu_ms_per_s);
    m.added_mib = middle(&Result::added_mib);
    m.peak_added_mib = middle(&Result::peak_added_mib);
    m.playing = static_cast<int>(middle(&Result::playing));
    m.held_mib = middle(&Result::held_mib);
    return m;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int play_ms = 1000 * (argc > 1 ? std::max(1, std::atoi(argv[1])) : 3);
    const std::vector<std::string> stills = page_pictures(demo::PictureFormat::jpeg);
    const std::vector<std::string> moving = page_pictures(demo::PictureFormat::gif);

    // What a frame costs to decode at the size an avatar slot shows.
    QElapsedTimer clock;
    clock.start();
    std::size_t frames = 0;
    for (const std::string& gif : moving)
        frames += decode_animation(gif, PictureFit::clipped(QSize(150, 150))).frames.size();
    const double per_frame_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6 /
                                static_cast<double>(std::max<std::size_t>(1, frames));

    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::vector<Result> still_runs, playing_runs;
    for (int round = 0; round < rounds; ++round) {
        still_runs.push_back(measure_apart(stills, "image/jpeg", play_ms));
        playing_runs.push_back(measure_apart(moving, "image/gif", play_ms));
    }
    const Result still = median(still_runs);
    const Result playing = median(playing_runs);
    for (const auto& [what, r] : {std::pair{"stills", still}, std::pair{"animated", playing}})
        std::printf("%-8s longest UI pause %6.1f ms (once loaded %6.1f ms), idle %5.1f ms, above "
                    "idle %5.1f ms (goal <= 16) | UI thread busy %5.1f ms a second | resident "
                    "+%5.1f MiB (peak +%5.1f) | %2d of %d playing, frames held %4.1f MiB\n",
                    what, r.longest_gap_ms, r.longest_playing_gap_ms, r.idle_gap_ms,
                    std::max(0.0, r.longest_gap_ms - r.idle_gap_ms), r.ui_cpu_ms_per_s, r.added_mib,
                    r.peak_added_mib, r.playing, avatars, r.held_mib);
    std::printf("animated/stills (medians of %d rounds): longest UI pause %.2fx, once loaded "
                "%.2fx (goal within 1.20x); resident %+.1f MiB (goal under +40 MiB)\n",
                rounds, playing.longest_gap_ms / std::max(0.1, still.longest_gap_ms),
                playing.longest_playing_gap_ms / std::max(0.1, still.longest_playing_gap_ms),
                playing.added_mib - still.added_mib);
    std::printf("decoding a frame at 150x150: %.3f ms (%zu frames); on the UI thread every tick "
                "would add that\n",
                per_frame_ms, frames);
    return 0;
}
