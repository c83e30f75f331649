// Saving a whole album as a user on a real network meets it, measured side by
// side in one run:
//  - a whole-album save of a ten-page album (pages, then 120 avatars, one
//    after another on the kept-alive connection) at a modelled round trip,
//    beside the same requests made one after another on one plain libcurl
//    connection: the best a sequential order allows;
//  - resident memory while a save of 300 avatars of some 100 KB each runs:
//    what is saved is written and let go, so it stays flat.
//
// Usage: bench_saves [round trip ms, default 40] [runs, default 3]

#include "bench/event_loop.h"
#include "bench/memory.h"
#include "bench/replay.h"
#include "browse/picture_saves.h"
#include "net/http.h"
#include "tools/demo-site/pages.h"
#include "tools/demo-site/pictures.h"
#include "work/ui_thread.h"
#include "work/workers.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace lumikko;
using bench::median;
using bench::replay_ms;
using bench::status_mib;

namespace {

// An album of `pages` pages of twelve avatars, every avatar the same bytes
// under its own name, answered after a modelled round trip (twice on a new
// connection). It logs what it is asked for.
class AlbumSite {
public:
    AlbumSite(int pages, std::string picture, int round_trip_ms)
        : pages_(pages)
        , picture_(std::move(picture))
        , round_trip_ms_(round_trip_ms) {
        server_.Get(
            R"(/album/1_(\d+)\.html)", [this](const httplib::Request& req, httplib::Response& res) {
                wait(req);
                res.set_content(page(std::stoi(req.matches[1])), "text/html; charset=utf-8");
            });
        server_.Get(R"(/pic/\d+_\d+\.jpg)",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        wait(req);
                        res.set_content(picture_, "image/jpeg");
                    });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~AlbumSite() {
        server_.stop();
        thread_.join();
    }

    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string album_url() const { return origin() + "/album/1.html"; }
    std::vector<std::string> log() const {
        std::lock_guard lock(mutex_);
        return log_;
    }
    void clear_log() {
        std::lock_guard lock(mutex_);
        log_.clear();
    }
    int avatars() const { return pages_ * 12; }

private:
    void wait(const httplib::Request& req) {
        bool fresh = false;
        {
            std::lock_guard lock(mutex_);
            log_.push_back(origin() + req.target);
            fresh = connections_.emplace(req.remote_port).second;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(round_trip_ms_ * (fresh ? 2 : 1)));
    }

    std::string page(int p) const {
        std::vector<demo::AlbumEntry> entries;
        for (int k = 1; k <= 12; ++k)
            entries.push_back(
                {origin() + "/pic/" + std::to_string(p) + "_" + std::to_string(k) + ".jpg",
                 "avatar", 200, 200});
        std::string pager = "<div class=\"pages\">";
        for (int k = 1; k <= pages_; ++k)
            pager += "<a class=\"bg_white\" href=\"/album/1_" + std::to_string(k) + ".html\">第" +
                     std::to_string(k) + "页</a>";
        pager += "</div>";
        return demo::album_page_of("album", "album", "", entries, pager);
    }

    const int pages_;
    const std::string picture_;
    const int round_trip_ms_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> log_;
    std::set<int> connections_;
};

// One whole-album save through the program's save worker; its time in ms, or
// a negative number when it did not finish or saved less than the album.
double save_album_ms(const AlbumSite& site, const QString& folder) {
    // Every run starts without a kept connection.
    release_http();
    SaveSummary summary;
    bool done = false;
    QElapsedTimer clock;
    clock.start();
    start_save({folder, site.album_url(), "album", true, {}, 1}, {{}, [&](const SaveSummary& s) {
                                                                      summary = s;
                                                                      done = true;
                                                                  }});
    if (!bench::run_events_until([&] { return done; }) || summary.saved != site.avatars())
        return -1;
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void time_album_saves(int round_trip_ms, int runs) {
    const std::string picture = demo::picture(demo::avatar_spec(10001, 1, 1));
    AlbumSite site(10, picture, round_trip_ms);
    std::vector<double> program, one_connection;
    std::size_t requests = 0;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir folder;
        site.clear_log();
        const double ms = save_album_ms(site, folder.path());
        if (ms < 0) {
            std::printf("the album save did not finish\n");
            return;
        }
        program.push_back(ms);
        const std::vector<std::string> urls = site.log();
        requests = urls.size();
        one_connection.push_back(replay_ms(urls, true));
    }
    const double p = median(program), one = median(one_connection);
    std::printf("round trip %d ms, %d runs, medians; a ten-page album is %zu requests\n",
                round_trip_ms, runs, requests);
    std::printf("whole album  program %7.1f ms | one connection %7.1f ms | program/one %.2fx "
                "(goal <= 1.10)\n",
                p, one, p / one);
}

void measure_memory() {
    // A picture of some 100 KB: 300 of them kept would be 30 MB.
    demo::PictureSpec spec = demo::avatar_spec(10001, 1, 1);
    spec.width = spec.height = 1600;
    const std::string picture = demo::picture(spec);
    AlbumSite site(25, picture, 0);
    QTemporaryDir folder;
    // Settle the first connection and the libraries first.
    const double warm = save_album_ms(site, folder.path());
    QTemporaryDir second;
    const double before = status_mib("VmRSS");
    const bool peak_reset = bench::reset_peak();
    const double ms = save_album_ms(site, second.path());
    std::printf("save of %d avatars of %zu bytes (%.0f MB in all)%s: resident %.1f MiB before, "
                "%.1f MiB after, peak %.1f MiB%s: +%.1f MiB (goal: flat, < +10)\n",
                site.avatars(), picture.size(), site.avatars() * picture.size() / 1e6,
                warm < 0 || ms < 0 ? " (NOT all saved)" : "", before, status_mib("VmRSS"),
                status_mib("VmHWM"), peak_reset ? "" : " (peak since start)",
                status_mib("VmHWM") - before);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    init_http();
    make_ui_context();
    const int round_trip_ms = argc > 1 ? std::atoi(argv[1]) : 40;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    measure_memory();
    time_album_saves(round_trip_ms, runs);
    stop_and_join_all_workers();
    release_http();
    return 0;
}
