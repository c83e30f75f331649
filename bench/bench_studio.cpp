// The studio (制作头像) on the UI thread: what one move of the crop frame costs
// (the key handled, the picture with its frame and the twelve previews painted
// again), over a 640 px picture beside a 160 px one and a 3000 px one, side by
// side; and the window's longest pause while the frame keeps moving, with and
// without a 64-frame GIF being made on a worker at the same time.
//
// Usage: bench_studio [moves, default 300] [rounds of the export, default 5]

#include "app/studio_window.h"
#include "bench/event_loop.h"
#include "picture/avatar_file.h"
#include "res/resources.h"
#include "tests/support/loop_gaps.h"
#include "toolkit/dialogs.h"
#include "tools/demo-site/avatar_drawing.h"
#include "tools/demo-site/encoders.h"
#include "tools/demo-site/pictures.h"
#include "work/ui_thread.h"
#include "work/workers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace lumikko;

namespace {

Bytes photo(int side) {
    demo::PictureSpec spec;
    spec.format = demo::PictureFormat::png;
    spec.width = spec.height = side;
    spec.seed = 7;
    return demo::picture(spec);
}

// `count` frames of w x h, each a demo avatar's drawing shifted a little.
Bytes animation(int w, int h, int count) {
    const std::string rgb = demo::draw_avatar(w, h, demo::Style::face, 11);
    std::vector<std::string> frames;
    for (int k = 0; k < count; ++k) {
        std::string frame = rgb;
        std::rotate(frame.begin(), frame.begin() + 12 * static_cast<std::ptrdiff_t>(k),
                    frame.end());
        frames.push_back(std::move(frame));
    }
    return demo::encode_gif(frames, w, h, std::vector<int>(static_cast<std::size_t>(count), 40),
                            true);
}

QPointer<StudioWindow> open(const Bytes& bytes) {
    QPointer<StudioWindow> studio = open_studio(nullptr, bytes, QStringLiteral("bench"));
    bench::run_events_until([&] { return studio->ready(); });
    bench::let_window_settle();
    return studio;
}

// One move: the key handled and everything it changed painted, as the next
// turn of the loop would.
void move_once(StudioWindow* studio, int k) {
    // Back and forth over the picture: ten right, ten left, a scale now and then.
    const int key = k % 25 == 24   ? (k / 25 % 2 ? Qt::Key_Plus : Qt::Key_Minus)
                    : (k / 10) % 2 ? Qt::Key_Left
                                   : Qt::Key_Right;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(studio, &press);
    studio->repaint();
}

struct MoveCost {
    double median_ms = 0;
    double p99_ms = 0;
    double longest_ms = 0;
};

MoveCost move_cost(StudioWindow* studio, int moves) {
    std::vector<double> costs;
    for (int k = 0; k < moves; ++k) {
        QElapsedTimer clock;
        clock.start();
        move_once(studio, k);
        costs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();
    }
    std::sort(costs.begin(), costs.end());
    return {costs[costs.size() / 2], costs[costs.size() * 99 / 100], costs.back()};
}

// The loop's longest pause while the frame moves once every `every_ms`, for
// as long as `running` holds (at least `moves` moves).
template <class Running>
double longest_gap_while_moving(StudioWindow* studio, int moves, Running running) {
    test::LoopGaps gaps;
    int k = 0;
    QElapsedTimer clock;
    clock.start();
    while (k < moves || running()) {
        if (clock.elapsed() >= 16 * k) {
            QKeyEvent press(QEvent::KeyPress, (k / 10) % 2 ? Qt::Key_Left : Qt::Key_Right,
                            Qt::NoModifier);
            QApplication::sendEvent(studio, &press);
            ++k;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return gaps.longest_ms();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int moves = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    init_resources();
    make_ui_context();
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());

    std::printf("moving the crop frame, %d moves (key handled and painted):\n", moves);
    std::vector<double> medians;
    for (const int side : {160, 640, 3000}) {
        QPointer<StudioWindow> studio = open(photo(side));
        const MoveCost cost = move_cost(studio, moves);
        std::printf(
            "  %4d px picture: median %6.2f ms, 99th percentile %6.2f ms, longest %6.2f ms\n", side,
            cost.median_ms, cost.p99_ms, cost.longest_ms);
        medians.push_back(cost.median_ms);
        delete studio.data();
    }
    std::printf("  median per move, 640 px / 160 px: %.2fx; 3000 px / 640 px: %.2fx\n",
                medians[1] / medians[0], medians[2] / medians[1]);

    // A 64-frame GIF made on a worker while the frame keeps moving.
    QPointer<StudioWindow> studio = open(animation(320, 240, 64));
    std::printf("a %d-frame animation, exported at %d px:\n", studio->frames(), studio->cut().size);
    // Rounds taking turns, medians printed: on a shared machine one round's
    // longest pause is mostly the scheduler's.
    bool asked = false;
    QElapsedTimer clock;
    double made_ms = 0;
    set_save_dialog([&](QWidget*, const QString&, const QString&, const QString&) {
        asked = true;
        made_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        return std::optional<QString>(); // the file is made; writing it is not measured
    });
    std::vector<double> alone, exporting, export_ms;
    for (int round = 0; round < rounds; ++round) {
        alone.push_back(longest_gap_while_moving(studio, 120, [] { return false; }));
        asked = false;
        clock.start();
        studio->save_avatar();
        exporting.push_back(longest_gap_while_moving(studio, 120, [&] { return !asked; }));
        export_ms.push_back(made_ms);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("  longest UI pause moving the frame (medians of %d rounds): %6.2f ms alone, "
                "%6.2f ms while exporting (%.2fx); the export took %.0f ms\n",
                rounds, median(alone), median(exporting),
                median(exporting) / std::max(median(alone), 0.01), median(export_ms));
    delete studio.data();
    stop_and_join_all_workers();
    return 0;
}
