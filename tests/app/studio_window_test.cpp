// The studio (制作头像) driven with keys and the mouse, built from a picture's
// bytes; and the preview's side of it: Ctrl+E, the drag out, a picture that
// does not decode.

#include "app/picture_drag.h"
#include "app/preview_window.h"
#include "app/studio_window.h"
#include "app/ui_text.h"
#include "picture/avatar_file.h"
#include "picture/crop.h"
#include "toolkit/dialogs.h"
#include "tools/demo-site/encoders.h"
#include "window_test.h"
#include "work/workers.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImageReader>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QtTest>

#include <memory>
#include <optional>

using namespace lumikko;
using namespace lumikko::testing;

namespace {

// A 400 x 300 picture: a colour of its own in each quarter and a white
// column at x 200, so that any move of the crop changes its previews.
Bytes landscape_png() {
    // Blue grows with x, so every horizontal shift of the crop changes pixels. For example, pixel
    // (100, 50) gets qRgb(200, 40, 63), since 100 * 255 / 400 is 63. Columns 198 to 201 are white.
    QImage image(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            image.setPixel(x, y,
                           x >= 198 && x < 202
                               ? qRgb(255, 255, 255)
                               : qRgb(x < 200 ? 200 : 30, y < 150 ? 40 : 210, (x * 255) / 400));
    return png_bytes(image);
}

// Converted to one format so that images from any source compare pixel by pixel; bytes that fail
// to decode give a null image.
QImage decoded(const Bytes& bytes) {
    return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                            static_cast<int>(bytes.size()))
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage decoded(const QByteArray& bytes) {
    return decoded(Bytes(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QByteArray file_bytes(const QString& path) {
    QFile file(path);
    // A missing or unreadable file gives an empty array, so the comparison fails instead of
    // throwing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Largest channel difference between two images of one size; 256 when they differ in size.
int difference(const QImage& a, const QImage& b) {
    // 256 is above any possible channel difference, so a size mismatch fails every tolerance used
    // below.
    if (a.size() != b.size())
        return 256;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int j = 0; j < x.height(); ++j)
        for (int i = 0; i < x.width(); ++i) {
            const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

} // namespace

// init() gives each test slot a fresh TestHome and owner widget, and cleanup() closes every studio
// and preview window, joins the workers and resets the dialog and drag hooks before the home goes
// away.
class StudioWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHome> home;
    // A QPointer becomes null if the window is deleted elsewhere, so the delete in cleanup() is
    // then a no-op.
    QPointer<StudioWindow> studio;
    std::unique_ptr<QWidget> owner;

    // Waits for activation so that key clicks reach the studio, then up to 10 s for ready(), since
    // loading is not finished on return. A failed activation only warns.
    void open(const Bytes& bytes, const QString& picture_name = name("头像")) {
        studio = open_studio(owner.get(), bytes, picture_name);
        studio->activateWindow();
        if (!QTest::qWaitForWindowActive(studio))
            qWarning("the studio did not become active");
        QTRY_VERIFY_WITH_TIMEOUT(studio->ready(), 10000);
    }

    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Keys go to the window handle, so they reach whichever widget in the studio has focus.
        QTest::keyClick(studio->windowHandle(), Qt::Key(k), modifiers);
    }

    // A preview as the picture gives it: the crop scaled straight from the source.
    void check_previews_follow(const QImage& source) {
        // Preview sides scale with the device pixel ratio: at ratio 1.5, size 100 needs a side of
        // ceil(150) = 150 and size 40 needs 60.
        const qreal ratio = studio->devicePixelRatioF();
        const QRect crop = studio->frame().rect();
        for (const int size : {160, 100, 40}) {
            const int side = static_cast<int>(std::ceil(size * ratio));
            const QImage square = studio->preview(size, false);
            QCOMPARE(square.size(), QSize(side, side));
            // The smaller ones are made from the largest.
            const QImage top = crop_scaled(source, crop, static_cast<int>(std::ceil(160 * ratio)));
            // The 100 and 40 previews are expected to come from the whole 160 one, rescaled; the
            // tolerance of 2 absorbs rounding.
            const QImage expected = size == 160 ? top : crop_scaled(top, top.rect(), side);
            QVERIFY2(difference(square, expected) <= 2, qPrintable(QString::number(size)));
            const QImage round = studio->preview(size, true);
            // The round preview has a transparent corner but the same centre pixel as the square
            // one.
            QCOMPARE(qAlpha(round.pixel(0, 0)), 0);
            QCOMPARE(round.pixel(side / 2, side / 2), square.pixel(side / 2, side / 2));
        }
    }

private Q_SLOTS:
    void initTestCase() { set_up_program(); }

    void init() {
        home = std::make_unique<TestHome>();
        owner = std::make_unique<QWidget>();
        owner->resize(300, 200);
    }

    // Workers are stopped and joined before processEvents, so no queued result reaches a deleted
    // window. The hooks are then replaced with empty functions before the home is reset.
    void cleanup() {
        delete studio.data();
        QList<QWidget*> left = QApplication::topLevelWidgets();
        for (QWidget* w : left)
            if (qobject_cast<PreviewWindow*>(w) || qobject_cast<StudioWindow*>(w))
                delete w;
        owner.reset();
        stop_and_join_all_workers();
        QCoreApplication::processEvents();
        set_save_dialog({});
        set_confirm_dialog({});
        set_message_dialog({});
        set_drag_runner({});
        home.reset();
    }

    void opens_on_the_largest_centred_square() {
        open(landscape_png());
        // The largest square in 400 x 300 has side 300 and is centred at x (400 - 300) / 2 = 50.
        QCOMPARE(studio->frame().rect(), QRect(50, 0, 300, 300));
        // 640 is more than twice 300: the first size is 160.
        QCOMPARE(studio->cut().size, 160);
        QVERIFY(studio->findChild<QRadioButton*>(name("尺寸160"))->isChecked());
        QVERIFY(!studio->cut().round);
        QCOMPARE(studio->frames(), 1);
        check_previews_follow(decoded(landscape_png()));
    }

    void keys_move_and_scale_the_frame_and_the_previews_follow() {
        const QImage source = decoded(landscape_png());
        open(landscape_png());
        struct Step {
            int key;
            Qt::KeyboardModifiers modifiers;
            QRect frame;
        };
        // Left moves the frame 1 pixel and Shift+Left 10. Down at y 0 with side 300 already
        // touches the bottom edge. Minus takes the side from 300 to 273 around the centre (189,
        // 150), giving (52, 13). Plus from (62, 23, 273) centres at (198.5, 159.5), giving x 48
        // and y clamped to 0. R restores the opening frame.
        const std::vector<Step> steps = {
            {Qt::Key_Left, Qt::NoModifier, {49, 0, 300, 300}},
            {Qt::Key_Left, Qt::ShiftModifier, {39, 0, 300, 300}},
            {Qt::Key_Down, Qt::NoModifier, {39, 0, 300, 300}}, // no room below
            {Qt::Key_Minus, Qt::NoModifier, {52, 13, 273, 273}},
            {Qt::Key_Down, Qt::ShiftModifier, {52, 23, 273, 273}},
            {Qt::Key_Right, Qt::ShiftModifier, {62, 23, 273, 273}},
            {Qt::Key_Plus, Qt::NoModifier, {48, 0, 300, 300}},
            {Qt::Key_Plus, Qt::NoModifier, {48, 0, 300, 300}}, // as large as it gets
            {Qt::Key_R, Qt::NoModifier, {50, 0, 300, 300}},
        };
        for (const Step& step : steps) {
            key(step.key, step.modifiers);
            QCOMPARE(studio->frame().rect(), step.frame);
            check_previews_follow(source);
        }
        // Down to the least square, however often - is pressed.
        for (int k = 0; k < 40; ++k)
            key(Qt::Key_Minus);
        QCOMPARE(studio->frame().side(), min_crop_side);
        check_previews_follow(source);
    }

    void the_mouse_drags_the_frame_and_the_wheel_scales_it() {
        open(landscape_png());
        QWidget* view = studio->findChild<QWidget*>(name("裁剪框"));
        QVERIFY(view);
        // The picture fills the view's width: 320 view pixels for 400.
        const QPoint from = view->rect().center();
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, from + QPoint(-40, 0));
        QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(-40, 0));
        QCOMPARE(studio->frame().rect(), QRect(0, 0, 300, 300));
        // One wheel notch down (delta -120) shrinks the frame like Minus does, from 300 to 273.
        QWheelEvent wheel(QPointF(from), view->mapToGlobal(QPointF(from)), {}, QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
        QCOMPARE(studio->frame().side(), 273);
    }

    void ctrl_s_saves_at_the_last_folder_and_never_replaces_unasked() {
        open(landscape_png(), name("小猫"));
        key(Qt::Key_Minus);
        studio->set_result_size(100);
        studio->set_round(true);
        QTemporaryDir elsewhere;
        std::vector<QString> folders, names;
        // The dialog answer has no extension, yet the file appears with ".png" added.
        std::optional<QString> answer = elsewhere.path() + name("/小猫-100");
        set_save_dialog(
            [&](QWidget*, const QString& folder, const QString& suggested, const QString&) {
                folders.push_back(folder);
                names.push_back(suggested);
                // std::exchange hands the answer out once and leaves nullopt behind, so the next
                // dialog is cancelled.
                return std::exchange(answer, std::nullopt);
            });
        int asked = 0;
        set_confirm_dialog([&](QWidget*, const QString&) {
            ++asked;
            return false;
        });
        key(Qt::Key_S, Qt::ControlModifier);
        const QString path = elsewhere.path() + name("/小猫-100.png");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 10000);
        // The first save offers the desktop of the test home and suggests the picture name, a dash
        // and the size.
        QCOMPARE(folders.front(), home->desktop());
        QCOMPARE(names.front(), name("小猫-100"));
        const QImage saved = decoded(file_bytes(path));
        QCOMPARE(saved.size(), QSize(100, 100));
        // A round result has a transparent corner.
        QCOMPARE(qAlpha(saved.pixel(0, 0)), 0);
        QVERIFY(difference(saved, avatar_image(decoded(landscape_png()), studio->cut())) <= 1);

        // Again: the dialog opens where the last file went; the same name is
        // asked about and, refused, the dialog comes back (and is cancelled).
        const QByteArray before = file_bytes(path);
        answer = elsewhere.path() + name("/小猫-100");
        key(Qt::Key_Right);
        key(Qt::Key_S, Qt::ControlModifier);
        // Three dialogs in all: the first save, the second save that names the existing file
        // (confirm refused), and the dialog shown again, which returns nullopt.
        QTRY_COMPARE_WITH_TIMEOUT(folders.size(), std::size_t{3}, 10000);
        QCOMPARE(folders[1], elsewhere.path());
        QCOMPARE(asked, 1);
        // The refusal left the file untouched even though Key_Right moved the frame.
        QCOMPARE(file_bytes(path), before);
        // Waits for the export to end so cleanup does not tear down a running save.
        QTRY_VERIFY(!studio->exporting());
    }

    void ctrl_c_copies_the_result_png_first() {
        open(landscape_png());
        struct Case {
            int size;
            bool round;
        };
        for (const Case& c : {Case{160, false}, Case{640, true}, Case{100, false}}) {
            studio->set_result_size(c.size);
            studio->set_round(c.round);
            key(Qt::Key_C, Qt::ControlModifier);
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            QVERIFY(data);
            // value(0) is the first offered format, or an empty string when there is none.
            QCOMPARE(data->formats().value(0), QStringLiteral("image/png"));
            const QImage png = decoded(data->data(QStringLiteral("image/png")));
            QCOMPARE(png.size(), QSize(c.size, c.size));
            // A square result is fully opaque at the corner; a round one is transparent there.
            QCOMPARE(qAlpha(png.pixel(0, 0)), c.round ? 0 : 255);
            QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(c.size, c.size));
            QVERIFY(difference(png, studio->result()) <= 1);
        }
    }

    void the_size_keys_pick_the_size() {
        open(landscape_png());
        struct Case {
            int key;
            int size;
        };
        for (const Case& c : {Case{Qt::Key_6, 640}, Case{Qt::Key_0, 100}, Case{Qt::Key_1, 160}}) {
            // Alt+6, Alt+0 and Alt+1 pick 640, 100 and 160.
            key(c.key, Qt::AltModifier);
            // A mnemonic clicks its button as a click looks, a moment later.
            QTRY_COMPARE(studio->cut().size, c.size);
        }
    }

    void an_animated_avatar_saves_as_a_gif_or_offers_the_frame() {
        // Six solid 240 x 180 RGB frames, with byte values 40, 70, up to 190, so each frame
        // differs.
        std::vector<std::string> frames(6);
        for (std::size_t k = 0; k < frames.size(); ++k)
            frames[k].assign(std::size_t{240} * 180 * 3, static_cast<char>(40 + 30 * k));
        const Bytes gif = demo::encode_gif(frames, 240, 180, {50, 60, 70, 80, 90, 100}, true);
        open(gif);
        QCOMPARE(studio->frames(), 6);
        QString saved_to;
        set_save_dialog([&](QWidget*, const QString&, const QString& suggested, const QString&) {
            saved_to = home->desktop() + QLatin1Char('/') + suggested;
            return std::optional<QString>(saved_to);
        });
        key(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home->desktop() + name("/头像-160.gif")), 10000);
        QByteArray data = file_bytes(home->desktop() + name("/头像-160.gif"));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        QCOMPARE(reader.imageCount(), 6);
        QCOMPARE(reader.size(), QSize(160, 160));

        // Once the cut has rested, a drag carries the GIF; the frame until then.
        std::unique_ptr<QMimeData> dragged;
        // The drag runner receives the mime data instead of starting a system drag, and the
        // unique_ptr takes ownership of it.
        set_drag_runner([&](QWidget*, QMimeData* data) { dragged.reset(data); });
        const auto drag = [&] {
            dragged.reset();
            QWidget* previews = studio->findChild<QWidget*>(name("预览"));
            QTest::mousePress(previews, Qt::LeftButton, {}, QPoint(80, 80));
            QTest::mouseMove(previews, QPoint(80 + QApplication::startDragDistance() + 2, 80));
            QTest::mouseRelease(previews, Qt::LeftButton, {}, QPoint(80, 80));
            // Gives an empty QFileInfo when no drag started.
            return dragged ? QFileInfo(dragged->urls().value(0).toLocalFile()) : QFileInfo();
        };
        // Moving the frame makes drag_file_ready() false again, so a drag at this point carries a
        // PNG of the frame.
        key(Qt::Key_Left);
        QVERIFY(!studio->drag_file_ready());
        QCOMPARE(drag().fileName(), name("头像-160.png"));
        QTRY_VERIFY_WITH_TIMEOUT(studio->drag_file_ready(), 10000);
        const QFileInfo gif_file = drag();
        QCOMPARE(gif_file.fileName(), name("头像-160.gif"));
        QImageReader dragged_gif(gif_file.absoluteFilePath());
        QCOMPARE(dragged_gif.imageCount(), 6);
        QCOMPARE(dragged_gif.size(), QSize(160, 160));

        // At 640 six frames pass the budget: the window says so, and offers the frame.
        studio->set_result_size(640);
        QVERIFY(studio->findChild<QLabel*>(name("提示"))->text().contains(name("PNG")));
        int offered = 0;
        // The comma expression counts the offer and accepts it.
        set_confirm_dialog([&](QWidget*, const QString&) { return ++offered, true; });
        key(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home->desktop() + name("/头像-640.png")), 10000);
        QCOMPARE(offered, 1);
        QCOMPARE(decoded(file_bytes(home->desktop() + name("/头像-640.png"))).size(),
                 QSize(640, 640));
    }

    void the_result_drags_out_as_a_file_and_png() {
        open(landscape_png(), name("拖"));
        studio->set_result_size(100);
        std::unique_ptr<QMimeData> dragged;
        set_drag_runner([&](QWidget*, QMimeData* data) { dragged.reset(data); });
        QWidget* previews = studio->findChild<QWidget*>(name("预览"));
        const QPoint from(80, 80);
        QTest::mousePress(previews, Qt::LeftButton, {}, from);
        QTest::mouseMove(previews, from + QPoint(QApplication::startDragDistance() + 2, 0));
        // Moving past startDragDistance starts the drag; the release point no longer matters.
        QTest::mouseRelease(previews, Qt::LeftButton, {}, from + QPoint(30, 0));
        QVERIFY(dragged);
        QCOMPARE(dragged->formats().value(0), QStringLiteral("image/png"));
        QCOMPARE(dragged->urls().size(), 1);
        const QString path = dragged->urls().front().toLocalFile();
        QCOMPARE(QFileInfo(path).fileName(), name("拖-100.png"));
        // The temporary file lies under drag_folder().
        QVERIFY(path.startsWith(drag_folder()));
        QVERIFY(difference(decoded(file_bytes(path)), studio->result()) <= 1);
        QVERIFY(difference(decoded(dragged->data(QStringLiteral("image/png"))), studio->result()) <=
                1);
    }

    void dragged_files_of_runs_that_ended_go() {
        // A process that has ended, and one that runs (the first process).
        QProcess ended;
        ended.start(QStringLiteral("sleep"), {QStringLiteral("0.1")});
        QVERIFY(ended.waitForStarted());
        // The process has finished, so its pid names a run that has ended.
        const qint64 dead = ended.processId();
        QVERIFY(ended.waitForFinished());
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        for (const QString& folder :
             {QStringLiteral("/drag-%1-aaaaaa").arg(dead), QStringLiteral("/drag-1-bbbbbb")})
            QVERIFY(QDir().mkpath(cache + folder));
        // Calling drag_folder() is what sweeps the cache: the dead pid's folder goes and pid 1's
        // stays.
        const QString ours = drag_folder();
        QVERIFY(ours.startsWith(
            cache + QStringLiteral("/drag-%1-").arg(QCoreApplication::applicationPid())));
        QVERIFY(!QFileInfo::exists(cache + QStringLiteral("/drag-%1-aaaaaa").arg(dead)));
        QVERIFY(QFileInfo::exists(cache + QStringLiteral("/drag-1-bbbbbb")));
    }

    void the_preview_opens_the_studio_and_drags_its_picture() {
        auto* preview = new PreviewWindow(owner.get());
        const Bytes bytes = landscape_png();
        preview->set_picture(bytes);
        preview->set_picture_name(name("预览图"));
        preview->show();
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        QVERIFY(preview->decodes());

        std::unique_ptr<QMimeData> dragged;
        set_drag_runner([&](QWidget*, QMimeData* data) { dragged.reset(data); });
        QStringList paths;
        // Both picture boxes drag the same picture.
        for (PictureBox* box : {preview->large(), preview->small()}) {
            dragged.reset();
            const QPoint at(20, 20);
            QTest::mousePress(box, Qt::LeftButton, {}, at);
            QTest::mouseMove(box, at + QPoint(0, QApplication::startDragDistance() + 3));
            QTest::mouseRelease(box, Qt::LeftButton, {}, at);
            QVERIFY(dragged);
            QCOMPARE(dragged->formats().value(0), QStringLiteral("image/png"));
            const QString path = dragged->urls().value(0).toLocalFile();
            QCOMPARE(QFileInfo(path).fileName(), name("预览图.png"));
            // Each drag in a folder of its own: an earlier drop's file stays as it was.
            QVERIFY(!paths.contains(path));
            paths << path;
            // The file holds the site's bytes; the image is the picture at its own size.
            QCOMPARE(file_bytes(path),
                     QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
            QCOMPARE(
                difference(decoded(dragged->data(QStringLiteral("image/png"))), decoded(bytes)), 0);
        }

        // After both drags, each earlier file still holds the same bytes.
        for (const QString& path : paths)
            QCOMPARE(file_bytes(path),
                     QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));

        // Ctrl+E opens the studio as a top-level window, found here by scanning the top-level
        // widgets.
        QTest::keyClick(preview, Qt::Key_E, Qt::ControlModifier);
        StudioWindow* opened = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<StudioWindow*>(w))
                opened = s;
        QVERIFY(opened);
        QTRY_VERIFY_WITH_TIMEOUT(opened->ready(), 10000);
        // The same opening frame as a studio opened directly from these bytes.
        QCOMPARE(opened->frame().rect(), QRect(50, 0, 300, 300));
        // Stored so that cleanup() deletes it.
        studio = opened;
    }

    void a_picture_that_does_not_decode_says_so_at_once() {
        auto* preview = new PreviewWindow(owner.get());
        // Bytes that do not decode as a picture.
        const Bytes broken = "\x89PNG\r\n\x1a\n but nothing after";
        preview->set_picture(broken);
        preview->show();
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        // Decoded on a worker: said as soon as it has tried.
        QTRY_VERIFY_WITH_TIMEOUT(!preview->decodes(), 10000);
        QVERIFY(preview->large()->broken());
        QVERIFY(preview->small()->broken());
        auto* reason = preview->findChild<QLabel*>(name("无法识别"));
        QVERIFY(reason && reason->isVisible() && !reason->text().isEmpty());
        QVERIFY(!preview->findChild<QWidget*>(name("图形按钮4"))->isEnabled()); // 复制图片
        QVERIFY(preview->findChild<QWidget*>(name("图形按钮3"))->isEnabled());  // 保存图片

        int messages = 0;
        set_message_dialog([&](QWidget*, const QString&) { ++messages; });
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(preview, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(preview, Qt::Key_E, Qt::ControlModifier);
        // Ctrl+C and Ctrl+E do nothing here: no message, no clipboard image, no studio.
        QCOMPARE(messages, 0);
        QVERIFY(QGuiApplication::clipboard()->image().isNull());
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<StudioWindow*>(w));

        // 保存 still writes the site's bytes.
        set_save_dialog([&](QWidget*, const QString& folder, const QString&, const QString&) {
            // The answer has no extension; the file lands with ".png" added and holds the bytes
            // exactly as given.
            return std::optional<QString>(folder + QStringLiteral("/broken"));
        });
        QTest::keyClick(preview, Qt::Key_S, Qt::ControlModifier);
        // Written on a worker.
        QTRY_COMPARE_WITH_TIMEOUT(file_bytes(home->desktop() + QStringLiteral("/broken.png")),
                                  QByteArray(broken.data(), static_cast<qsizetype>(broken.size())),
                                  10000);
    }
};

// QTEST_MAIN creates the application and runs each private slot, wrapped in init() and cleanup().
QTEST_MAIN(StudioWindowTest)
#include "studio_window_test.moc"
