// The 收藏 page and the favourites store, measured in one run:
// - showing the 收藏 page with 10,000 favourites beside an empty store and
//   beside a store of one page (12), as medians of alternating runs: the page
//   read and painted, every picture decoded (on a worker) and placed, and the
//   UI thread's longest pause in a run;
// - reading the last page of 10,000 beside the first, in the store alone;
// - keeping 1,000 favourites one by one, each its own transaction.
//
// Usage: bench_favourites [runs, default 25]

#include "app/favourite_actions.h"
#include "app/main_window.h"
#include "bench/event_loop.h"
#include "net/http.h"
#include "res/resources.h"
#include "tests/support/loop_gaps.h"
#include "work/ui_thread.h"
#include "work/workers.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace lumikko;
using test::LoopGaps;

namespace {

// A 150x150 JPEG of a few shapes, about the size of a site's avatar.
Bytes avatar(int n) {
    QImage image(150, 150, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(n * 37 % 360, 120, 230));
    QPainter painter(&image);
    painter.setBrush(QColor::fromHsv(n * 71 % 360, 200, 120));
    painter.drawEllipse(20 + n % 30, 25, 100, 90);
    painter.end();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(image);
    return Bytes(data.constData(), static_cast<std::size_t>(data.size()));
}

Favourite favourite(int n, const std::vector<Bytes>& pictures) {
    Favourite f;
    f.picture_url = "http://127.0.0.1:1/bench/" + std::to_string(n) + ".jpg";
    f.bytes = pictures[static_cast<std::size_t>(n) % pictures.size()];
    f.width = 150;
    f.height = 150;
    f.album_url = "http://127.0.0.1:1/album/" + std::to_string(n / 12);
    f.album_page = 1;
    f.album_title = "bench";
    return f;
}

void fill(const QString& path, int count, const std::vector<Bytes>& pictures) {
    Favourites store;
    store.open(path);
    for (int n = 0; n < count; ++n)
        store.add(favourite(n, pictures));
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Medians over the runs of one store.
struct Showing {
    std::vector<double> shown_ms;    // the page read and painted, pictures still coming
    std::vector<double> complete_ms; // every picture decoded and placed
    std::vector<double> pause_ms;    // the UI thread's longest pause in the run
    std::vector<double> idle_ms;     // the same, the window doing nothing for as long
};

// Shows the 收藏 page `runs` times from the grid, until every picture is placed.
void show_page(MainWindow& window, int runs, int expected, Showing& into) {
    for (int r = 0; r < runs; ++r) {
        window.tabs()->set_current_page(0);
        bench::run_events_for(30);
        LoopGaps gaps;
        QElapsedTimer clock;
        clock.start();
        window.tabs()->set_current_page(3);
        window.repaint();
        into.shown_ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        bench::run_events_until([&] {
            for (int k = 1; k <= expected; ++k)
                if (window.favourite_slot(k)->image().isNull())
                    return false;
            return running_workers() == 0;
        });
        into.complete_ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        bench::run_events_for(20);
        into.pause_ms.push_back(gaps.longest_ms());
        // How much of a pause is the machine's own (this one is shared and noisy).
        const LoopGaps idle;
        bench::run_events_for(static_cast<qint64>(into.complete_ms.back()) + 20);
        into.idle_ms.push_back(idle.longest_ms());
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

    QTemporaryDir dir;
    std::vector<Bytes> pictures;
    pictures.reserve(24);
    for (int n = 0; n < 24; ++n)
        pictures.push_back(avatar(n));

    const QString empty = dir.filePath(QStringLiteral("empty.sqlite"));
    const QString one_page = dir.filePath(QStringLiteral("twelve.sqlite"));
    const QString many = dir.filePath(QStringLiteral("many.sqlite"));
    fill(empty, 0, pictures);
    fill(one_page, 12, pictures);

    // Keeping one by one: each add is its own transaction, as the user's are.
    std::vector<double> adds;
    int refused = 0;
    {
        Favourites store;
        store.open(many);
        QElapsedTimer clock;
        for (int n = 0; n < 1000; ++n) {
            clock.start();
            refused += store.add(favourite(n, pictures)) != StoreFailure::none;
            adds.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
        if (refused > 0 || store.count() != 1000) {
            std::printf("keeping failed: %d refused, %d kept\n", refused, store.count());
            return 1;
        }
    }
    double total = 0;
    for (double a : adds)
        total += a;
    std::printf("keeping 1,000 favourites one by one: %.0f ms in all, median %.2f ms, "
                "slowest %.2f ms each\n",
                total, median(adds), *std::max_element(adds.begin(), adds.end()));
    fill(many, 10000, pictures); // adds the 9,000 more

    {
        Favourites store;
        QElapsedTimer opening;
        opening.start();
        store.open(many);
        // At start-up, on the UI thread: the whole file is checked before use.
        std::printf("opening the store of 10,000 (with its integrity check): %.1f ms\n",
                    static_cast<double>(opening.nsecsElapsed()) / 1e6);
        const auto time_page = [&](int n) {
            std::vector<double> t;
            for (int r = 0; r < runs; ++r) {
                QElapsedTimer clock;
                clock.start();
                store.page(n);
                store.page_count();
                t.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            }
            return median(t);
        };
        const double first = time_page(1);
        const double last = time_page(store.page_count());
        std::printf("reading a page of 10,000 (with the page count): first %.2f ms, last %.2f ms "
                    "(%.2fx)\n",
                    first, last, last / first);
    }

    auto* window = new MainWindow(false);
    window->show();
    bench::let_window_settle();
    struct Store {
        const char* what;
        QString path;
        int shown;
    };
    const Store stores[] = {{"empty", empty, 0}, {"12", one_page, 12}, {"10,000", many, 12}};
    Showing results[3];
    // Alternating rounds, so a passing load on the machine falls on all three.
    for (int round = 0; round < 5; ++round)
        for (int s = 0; s < 3; ++s) {
            open_favourites(stores[s].path);
            show_page(*window, std::max(1, runs / 5), stores[s].shown, results[s]);
        }
    for (int s = 0; s < 3; ++s)
        std::printf("the page with %s favourites: shown in %.2f ms, every picture in %.2f ms, "
                    "longest UI pause %.2f ms, idle %.2f ms, above idle %.2f ms (goal <= 16)\n",
                    stores[s].what, median(results[s].shown_ms), median(results[s].complete_ms),
                    median(results[s].pause_ms), median(results[s].idle_ms),
                    std::max(0.0, median(results[s].pause_ms) - median(results[s].idle_ms)));
    const auto ratio = [&](int a, int b, std::vector<double> Showing::*what) {
        return median(results[a].*what) / median(results[b].*what);
    };
    std::printf("10,000 beside empty: shown %.2fx, longest pause %.2fx\n",
                ratio(2, 0, &Showing::shown_ms), ratio(2, 0, &Showing::pause_ms));
    std::printf("10,000 beside one page: shown %.2fx, every picture %.2fx, longest pause %.2fx\n",
                ratio(2, 1, &Showing::shown_ms), ratio(2, 1, &Showing::complete_ms),
                ratio(2, 1, &Showing::pause_ms));

    delete window;
    stop_and_join_all_workers();
    favourites().close();
    release_http();
    return 0;
}
