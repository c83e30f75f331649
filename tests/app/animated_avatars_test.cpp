// Pictures that move, in the window: they play in the grid, the album and the
// preview; only what can be seen has a timer running; copy takes the frame
// shown; and hostile GIFs stay within the budgets without stalling the window.

#include "app/main_window.h"
#include "app/preview_window.h"
#include "browse/album_loader.h"
#include "browse/browse_controls.h"
#include "browse/list_loader.h"
#include "browse/state.h"
#include "picture/animation.h"
#include "scripted_site.h"
#include "tests/support/loop_gaps.h"
#include "toolkit/animation_player.h"
#include "toolkit/dialogs.h"
#include "tools/demo-site/encoders.h"
#include "tools/demo-site/hostile_makers.h"
#include "tools/demo-site/pictures.h"
#include "window_test.h"
#include "work/workers.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace lumikko;
using namespace lumikko::testing;

namespace {

// The UI thread never waits on a decode: a turn of its event loop never takes
// anything near this.
constexpr double loop_gap_bound_ms = 2000;

std::string moving_avatar(int side, std::uint64_t seed) {
    demo::PictureSpec spec;
    spec.format = demo::PictureFormat::gif;
    spec.width = spec.height = side;
    spec.seed = seed;
    return demo::picture(spec);
}

// A GIF of `count` frames of side x side, each a flat grey of its own.
std::string grey_frames(int side, int count) {
    std::vector<std::string> frames;
    frames.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        frames.emplace_back(static_cast<std::size_t>(side) * side * 3, static_cast<char>(k * 2));
    return demo::encode_gif(frames, side, side, std::vector<int>(count, 100), true);
}

// Frame `index` of a GIF as Qt's own reader gives it.
QImage frame_of(const std::string& gif, int index) {
    QByteArray data(gif.data(), static_cast<qsizetype>(gif.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage frame;
    for (int k = 0; k <= index; ++k)
        frame = reader.read();
    return frame;
}

// Whether any timer under `widget` runs.
bool timer_running_under(const QWidget* widget) {
    const auto timers = widget->findChildren<QTimer*>();
    return std::any_of(timers.begin(), timers.end(), [](const QTimer* t) { return t->isActive(); });
}

QImage pixels(QWidget* widget) {
    return widget->grab().toImage();
}

} // namespace

class AnimatedAvatarsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedSite> site;
    QPointer<MainWindow> window;
    std::unique_ptr<TestHome> home;

    // An album page of the given pictures, opened from a list whose thumbnail
    // is `thumbnail`; waits until every picture is placed.
    void open_album(const std::vector<std::string>& pictures, const std::string& thumbnail) {
        std::vector<std::string> sources;
        for (std::size_t k = 0; k < pictures.size(); ++k) {
            const std::string path = "/pic/" + std::to_string(k + 1);
            site->set(path, {pictures[k], 200, 0, "image/gif"});
            sources.push_back(site->origin() + path);
        }
        site->set("/thumb", {thumbnail, 200, 0, "image/gif"});
        site->set("/album_1.html", {album_page_html(sources, 1)});
        site->set("/qqtouxiang/hot30//1",
                  {list_page_html({site->origin() + "/thumb"}, {site->origin() + "/album.html"})});
        start_list_load();
        QTRY_VERIFY_WITH_TIMEOUT(browse_controls.albums->count() == 1 && idle(), wait_ms);
        QTest::mousePress(window->grid_slot(1), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(page_read() && idle(), wait_ms);
        QCoreApplication::processEvents();
    }

    static bool page_read() { return album_page_load().status != 0; }

private Q_SLOTS:
    void initTestCase() { set_up_program(); }

    void init() {
        home = std::make_unique<TestHome>();
        site = std::make_unique<ScriptedSite>();
        use_site(site->origin());
        window = new MainWindow(false);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void cleanup() {
        end_window(window);
        QCOMPARE(AnimationPlayer::held_bytes(), std::size_t{0});
        site.reset();
    }

    void what_moves_plays_and_what_is_still_stays() {
        const std::string gif = moving_avatar(200, 1);
        open_album({gif, png_picture(150, 150, 0x336699), moving_avatar(100, 2)},
                   moving_avatar(120, 3));
        Canvas* moving = window->avatar_slot(1);
        Canvas* still = window->avatar_slot(2);
        QVERIFY(moving->picture() == gif); // the bytes, for save and copy
        QVERIFY(moving->player().playing());
        QVERIFY(window->avatar_slot(3)->player().playing());
        QVERIFY(!still->player().playing());
        QVERIFY(window->grid_slot(1)->player().playing());

        // The moving slot's pixels change, over and over; the still one's never.
        const QImage still_before = pixels(still);
        QImage seen = pixels(moving);
        for (int change = 0; change < 3; ++change) {
            QTRY_VERIFY_WITH_TIMEOUT(pixels(moving) != seen, wait_ms);
            seen = pixels(moving);
        }
        QCOMPARE(pixels(still), still_before);
        QVERIFY(!timer_running_under(still));
        // Frames are kept at the size the slot shows, not the picture's own.
        QCOMPARE(moving->shown_image().size(), QSize(150, 150));
        QCOMPARE(window->grid_slot(1)->shown_image().size(), QSize(120, 120));

        // A slot that is cleared stops.
        moving->set_picture({}, {});
        QVERIFY(!timer_running_under(moving));
        QVERIFY(!moving->player().playing());
    }

    void only_what_can_be_seen_has_a_timer() {
        open_album({moving_avatar(150, 4), moving_avatar(150, 5)}, moving_avatar(120, 6));
        QCOMPARE(window->tabs()->current_page(), 1);
        Canvas* avatar = window->avatar_slot(1);
        Canvas* thumbnail = window->grid_slot(1);
        QVERIFY(avatar->player().playing() && thumbnail->player().playing());

        struct Step {
            const char* what;
            std::function<void()> act;
            bool avatar_runs, thumbnail_runs;
        };
        const std::vector<Step> steps = {
            {"album shown", [] {}, true, false},
            {"grid shown", [this] { window->tabs()->set_current_page(0); }, false, true},
            {"third page shown", [this] { window->tabs()->set_current_page(2); }, false, false},
            {"album again", [this] { window->tabs()->set_current_page(1); }, true, false},
            {"minimised", [this] { window->showMinimized(); }, false, false},
            {"restored", [this] { window->showNormal(); }, true, false},
        };
        for (const Step& s : steps) {
            s.act();
            QTRY_VERIFY2_WITH_TIMEOUT(timer_running_under(avatar) == s.avatar_runs &&
                                          timer_running_under(thumbnail) == s.thumbnail_runs,
                                      s.what, wait_ms);
            QVERIFY2(timer_running_under(window->avatar_slot(2)) == s.avatar_runs, s.what);
        }

        // A frame shown again after a pause goes on from where it stopped.
        window->tabs()->set_current_page(0);
        const int stopped_at = avatar->player().frame_index();
        QTest::qWait(400);
        QCOMPARE(avatar->player().frame_index(), stopped_at);
    }

    void the_preview_plays_and_copy_takes_the_frame_shown() {
        const std::string gif = moving_avatar(200, 7);
        open_album({gif}, png_picture(120, 120, 0x99aa33));
        QTest::mousePress(window->avatar_slot(1), Qt::LeftButton);
        PreviewWindow* preview = window->preview();
        QVERIFY(preview);
        // Both boxes play, from the slot's bytes: nothing is fetched again.
        QTRY_VERIFY_WITH_TIMEOUT(
            preview->large()->player().playing() && preview->small()->player().playing(), wait_ms);
        QCOMPARE(site->count("/pic/1"), 1);
        QCOMPARE(preview->large()->shown_image().size(), QSize(160, 160));
        const QImage large_before = pixels(preview->large());
        const QImage small_before = pixels(preview->small());
        QTRY_VERIFY_WITH_TIMEOUT(pixels(preview->large()) != large_before &&
                                     pixels(preview->small()) != small_before,
                                 wait_ms);

        // Copy: the frame shown now, at the picture's own size.
        QTRY_VERIFY_WITH_TIMEOUT(preview->large()->player().frame_index() >= 2, wait_ms);
        const int shown = preview->large()->player().frame_index();
        QTest::keyClick(preview, Qt::Key_C, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!window->preview(), wait_ms);
        const QImage copied = QGuiApplication::clipboard()->image();
        QCOMPARE(copied.size(), QSize(200, 200));
        const QImage expected = frame_of(gif, shown).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(copied.convertToFormat(QImage::Format_RGB32), expected);
        QVERIFY(expected != frame_of(gif, 0).convertToFormat(QImage::Format_RGB32));
    }

    void save_writes_the_bytes_as_they_came() {
        const std::string gif = moving_avatar(200, 8);
        open_album({gif}, png_picture(120, 120, 0x445566));
        set_save_dialog([](QWidget*, const QString& folder, const QString&, const QString&) {
            return std::optional<QString>(folder + "/moving");
        });
        QTest::mousePress(window->avatar_slot(1), Qt::LeftButton);
        PreviewWindow* preview = window->preview();
        QVERIFY(preview);
        QTRY_VERIFY_WITH_TIMEOUT(preview->large()->player().frame_index() >= 1, wait_ms);
        QTest::keyClick(preview, Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!window->preview(), wait_ms);
        // Whatever frame was shown: the GIF itself, named for what it is.
        const QDir desktop(home->desktop());
        const QStringList written = desktop.entryList(QDir::Files);
        QCOMPARE(written, QStringList{QStringLiteral("moving.gif")});
        QFile file(desktop.filePath(written.front()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().toStdString() == gif);
    }

    void hostile_gifs_stay_within_the_budgets() {
        test::LoopGaps loop(5);
        // Twelve animations each just within their own budget, more than all may
        // hold together; many huge frames; a screen that claims 65535 a side.
        std::vector<std::string> pictures(10, grey_frames(150, 90));
        pictures.push_back(demo::many_frame_gif(2048, 200));
        pictures.push_back(demo::lying_gif(65535, 65535));
        open_album(pictures, grey_frames(120, 90));

        QVERIFY(AnimationPlayer::held_bytes() <= max_shown_animation_bytes);
        int playing = 0;
        for (int k = 1; k <= 10; ++k) {
            const Canvas* slot = window->avatar_slot(k);
            // Past the budget: the first frame, still, and no timer.
            QVERIFY(!slot->image().isNull());
            QCOMPARE(timer_running_under(slot), slot->player().playing());
            playing += slot->player().playing() ? 1 : 0;
        }
        QVERIFY(playing >= 1 && playing < 10);
        // Many huge frames: the first, still, at the size shown.
        const Canvas* huge = window->avatar_slot(11);
        QVERIFY(!huge->player().playing());
        QCOMPARE(huge->image().size(), QSize(150, 150));
        // The liar is refused before any frame.
        QVERIFY(window->avatar_slot(12)->image().isNull());
        QVERIFY(window->avatar_slot(12)->broken());

        QTest::qWait(300); // a few frames played
        QVERIFY2(loop.longest_ms() < loop_gap_bound_ms,
                 qPrintable(QString::number(loop.longest_ms())));
    }
};

QTEST_MAIN(AnimatedAvatarsTest)
#include "animated_avatars_test.moc"
