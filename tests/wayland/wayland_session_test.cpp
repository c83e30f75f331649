// The program in a Wayland session: run by run_under_weston.sh inside a Weston of its own, with
// the demo site served in-process. The window shows and loads the hot list; the preview is a
// transient of the main window (a Wayland client cannot place it, the compositor does); and
// where the compositor has a seat, copying puts a PNG on the Wayland clipboard and a press on
// the window's chrome hands the move to the compositor.

#include "app/main_window.h"
#include "app/preview_window.h"
#include "app/studio_window.h"
#include "app/ui_text.h"
#include "net/http.h"
#include "net/origins.h"
#include "res/resources.h"
#include "tests/support/browsing.h"
#include "tools/demo-site/demo_site.h"
#include "work/ui_thread.h"
#include "work/workers.h"

#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QWindow>
#include <QtTest>

#include <memory>
#include <optional>

using namespace lumikko;
using namespace lumikko::testing;

namespace {

constexpr int wait_ms = 20000;

// The script says whether its compositor has a seat (keyboard and pointer): Weston's headless
// backend has none, and without one there is no clipboard and no move to ask for.
bool compositor_has_seat() {
    return qEnvironmentVariable("LUMIKKO_WESTON_SEAT") == QStringLiteral("1");
}

// Runs a command while this process goes on handling its events (it serves its own clipboard
// offer, and takes the input a command causes). Gives its output; nothing when it failed.
std::optional<QByteArray> run_beside_event_loop(
    const QString& program, const QStringList& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(wait_ms))
        return std::nullopt;
    QDeadlineTimer deadline(wait_ms);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        process.waitForFinished(10);
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

// What the pointer does to one object: presses, and where it last moved (in that object's
// coordinates).
class PointerLog : public QObject {
public:
    explicit PointerLog(QObject* watched)
        : watched_(watched) {
        watched_->installEventFilter(this);
    }
    ~PointerLog() override { watched_->removeEventFilter(this); }

    int presses = 0;
    int moves = 0;
    int leaves = 0;
    QPoint last_move;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        if (event->type() == QEvent::Leave)
            ++leaves;
        // Coming over the window is an enter, without a move.
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
            ++moves;
            last_move = static_cast<QSinglePointEvent*>(event)->position().toPoint();
        }
        return false;
    }

private:
    QObject* watched_;
};

} // namespace

class WaylandSessionTest : public QObject {
    Q_OBJECT

    demo::DemoSite site;
    QPointer<MainWindow> window;

    // The main window with the hot list loaded, and album 1 opened when asked.
    MainWindow* window_with_hot_list() {
        if (window)
            return window;
        window = new MainWindow(false);
        window->show();
        if (!QTest::qWaitForWindowExposed(window, wait_ms))
            return nullptr;
        browser().reload(View::list);
        if (!QTest::qWaitFor([] { return thumbnails_shown() == 18; }, wait_ms))
            return nullptr;
        return window;
    }

    PreviewWindow* preview_of_first_avatar() {
        MainWindow* w = window_with_hot_list();
        if (!w)
            return nullptr;
        QTest::mouseClick(w->grid_slot(1), Qt::LeftButton);
        if (!QTest::qWaitFor([w] { return !w->avatar_slot(1)->picture().empty(); }, wait_ms))
            return nullptr;
        QTest::mouseClick(w->avatar_slot(1), Qt::LeftButton);
        PreviewWindow* preview = w->preview();
        if (!preview || !QTest::qWaitForWindowExposed(preview, wait_ms))
            return nullptr;
        return preview;
    }

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        init_resources();
        init_http();
        make_ui_context();
        QVERIFY(site.start() > 0);
        site_origin = site.origin();
        forum_origin = site.origin();
    }

    void cleanupTestCase() {
        delete window.data();
        stop_and_join_all_workers();
        release_http();
        site.stop();
    }

    void the_window_appears_and_loads_the_hot_list() {
        MainWindow* w = window_with_hot_list();
        QVERIFY(w);
        QCOMPARE(w->size(), QSize(750, 530));
        QCOMPARE(list_url(), site.origin() + "/qqtouxiang/hot30//1");
        for (int k = 1; k <= 18; ++k)
            QVERIFY2(!w->grid_slot(k)->image().isNull() && !w->grid_slot(k)->broken(),
                     qPrintable(QString::number(k)));
    }

    void the_preview_is_a_transient_of_the_main_window() {
        PreviewWindow* preview = preview_of_first_avatar();
        QVERIFY(preview);
        // The compositor places it, so it must know whose it is: above the main window, and
        // where the compositor centres dialogs, centred on it.
        QCOMPARE(preview->windowHandle()->transientParent(), window->windowHandle());
        // The main window is masked meanwhile; a press on it brings the preview forward
        // rather than doing nothing where the preview may lie elsewhere.
        QWidget* mask = window->findChild<QWidget*>(name("透明标签1"));
        QVERIFY(mask && mask->isVisible());
        preview->close();
        QTRY_VERIFY_WITH_TIMEOUT(!window->preview() && mask->isHidden(), wait_ms);
    }

    void copying_from_the_preview_puts_a_png_on_the_clipboard() {
        if (!compositor_has_seat())
            QSKIP("this Weston has no seat, so no clipboard (Weston's headless backend)");
        PreviewWindow* preview = preview_of_first_avatar();
        QVERIFY(preview);
        const QImage avatar =
            QImage::fromData(QByteArray::fromStdString(window->avatar_slot(1)->picture()));
        QVERIFY(!avatar.isNull());
        // The keys a user presses; the preview closes after a copy.
        preview->activateWindow();
        QTest::keyClick(preview, Qt::Key_C, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!window->preview(), wait_ms);

        const auto types =
            run_beside_event_loop(QStringLiteral("wl-paste"), {QStringLiteral("--list-types")});
        QVERIFY2(types, "wl-paste --list-types failed");
        // Offered first: Weston's clipboard keeps only the first type it is offered.
        QVERIFY2(types->split('\n').value(0) == "image/png", types->constData());
        const auto png = run_beside_event_loop(
            QStringLiteral("wl-paste"), {QStringLiteral("--type"), QStringLiteral("image/png")});
        QVERIFY2(png, "wl-paste --type image/png failed");
        const QImage pasted = QImage::fromData(*png, "PNG");
        QVERIFY2(!pasted.isNull(), "wl-paste gave no PNG");
        QCOMPARE(pasted.size(), avatar.size());
    }

    void the_studio_copies_its_result_as_a_png() {
        if (!compositor_has_seat())
            QSKIP("this Weston has no seat, so no clipboard (Weston's headless backend)");
        PreviewWindow* preview = preview_of_first_avatar();
        QVERIFY(preview);
        preview->activateWindow();
        QTest::keyClick(preview, Qt::Key_E, Qt::ControlModifier);
        StudioWindow* studio = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* s = qobject_cast<StudioWindow*>(w); s && s->ready())
                        studio = s;
                return studio != nullptr;
            },
            wait_ms));
        studio->set_result_size(100);
        studio->set_round(true);
        // The compositor takes a new selection only with the serial of a newer input event
        // than the last selection's: the keys are pressed for real, through the X server
        // under Weston, on the studio that has the keyboard.
        studio->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(studio, wait_ms));
        QProcessEnvironment x11;
        x11.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("LUMIKKO_TEST_X_DISPLAY"));
        QVERIFY(run_beside_event_loop(QStringLiteral("xdotool"),
                                      {QStringLiteral("key"), QStringLiteral("ctrl+c")}, x11));

        const auto types =
            run_beside_event_loop(QStringLiteral("wl-paste"), {QStringLiteral("--list-types")});
        QVERIFY2(types, "wl-paste --list-types failed");
        QVERIFY2(types->split('\n').value(0) == "image/png", types->constData());
        const auto png = run_beside_event_loop(
            QStringLiteral("wl-paste"), {QStringLiteral("--type"), QStringLiteral("image/png")});
        QVERIFY2(png, "wl-paste --type image/png failed");
        const QImage pasted = QImage::fromData(*png, "PNG");
        QCOMPARE(pasted.size(), QSize(100, 100));
        QCOMPARE(qAlpha(pasted.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(pasted.pixel(50, 50)), 255);
        QPointer<StudioWindow> closing(studio);
        studio->close();
        preview->close();
        QTRY_VERIFY_WITH_TIMEOUT(!window->preview() && !closing, wait_ms);
    }

    void a_press_on_the_chrome_asks_the_compositor_to_move_the_window() {
        if (!compositor_has_seat())
            QSKIP("this Weston has no seat, so no pointer to move a window with");
        MainWindow* w = window_with_hot_list();
        QVERIFY(w);
        // The label of where one is, low on the side bar: chrome, which moves the window.
        QWidget* side_bar = w->findChild<QWidget*>(name("位置标签"));
        QVERIFY(side_bar);

        // Real pointer input, through the X server under Weston.
        QProcessEnvironment x11;
        x11.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("LUMIKKO_TEST_X_DISPLAY"));
        const auto xdotool = [&x11](const QStringList& arguments) {
            return run_beside_event_loop(QStringLiteral("xdotool"), arguments, x11).has_value();
        };
        const auto number = [](int n) { return QString::number(n); };
        PointerLog window_log(w->windowHandle());
        const auto move_to = [&](QPoint p) {
            return xdotool({QStringLiteral("mousemove"), number(p.x()), number(p.y())});
        };
        // Weston's X11 backend knows nothing of a pointer that was on its screen from the
        // start: the pointer leaves its screen (the X screen is larger) and comes back onto
        // the desktop beside the window, in its bottom right corner (see below).
        QVERIFY(move_to(QPoint(1000, 700)));
        QVERIFY(move_to(QPoint(759, 599)));
        const QPoint on_side_bar = side_bar->mapTo(w, side_bar->rect().center());

        // A Wayland client is not told where its window is; the pointer tells. The script makes
        // Weston's screen only a little larger than the window, so that points near its middle
        // lie on the window wherever the shell put it, and its bottom right corner does not.
        // The pointer is seen to reach the side bar before it presses.
        PointerLog side_bar_log(side_bar);
        std::optional<QPoint> press;
        for (int attempt = 0; attempt < 10 && !press; ++attempt) {
            const QPoint probe(380 + 7 * attempt, 300 + 5 * attempt);
            const int moves = window_log.moves;
            QVERIFY(move_to(probe));
            if (!QTest::qWaitFor([&] { return window_log.moves > moves; }, 2000))
                continue;
            const QPoint target = probe - window_log.last_move + on_side_bar;
            const int side_bar_moves = side_bar_log.moves;
            QVERIFY(move_to(target));
            if (QTest::qWaitFor([&] { return side_bar_log.moves > side_bar_moves; }, 2000))
                press = target;
        }
        QVERIFY2(press, "the pointer could not be brought over the side bar");
        QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
        QVERIFY2(QTest::qWaitFor([&] { return side_bar_log.presses > 0; }, wait_ms),
                 "the press did not reach the side bar");
        // The move went to the compositor (the script finds xdg_toplevel.move on the wire), not
        // to the fallback that moves by hand and grabs the mouse until the button is released.
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        QVERIFY(xdotool({QStringLiteral("mousemove"), number(press->x() + 100),
                         number(press->y() + 40), QStringLiteral("mouseup"), QStringLiteral("1")}));
    }
};

QTEST_MAIN(WaylandSessionTest)
#include "wayland_session_test.moc"
