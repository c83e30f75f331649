/*
 * Drives the toolkit's controls in real shown windows with QTest mouse events, and checks what
 * they paint by grabbing them. Shot reads a grab in logical coordinates, so the same pixel checks
 * hold in a normal run and in a pass at double density; a test that needs double density skips
 * otherwise. Pictures are built in memory with filled and encode, or saved to a temporary folder,
 * then handed to the controls. Several tests check whether a left press on a control moves its
 * Form window, is taken by the control, or starts a drag. Controls made with new belong to their
 * Qt parent and are deleted with it.
 */
#include "tests/support/qt_support.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/message_panel.h"
#include "toolkit/picture_controls.h"
#include "toolkit/tab_control.h"

#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace lumikko {
namespace {

using test::encode;
using test::filled;
using test::near;

const QRgb white = qRgb(255, 255, 255);
const QRgb red = qRgb(255, 0, 0);
const QRgb blue = qRgb(0, 0, 255);
const QRgb green = qRgb(0, 255, 0);
// Used only for the @2x picture, so a grab shows which file was drawn.
const QRgb dark_red = qRgb(128, 0, 0);

// What a widget shows, read in its own (logical) coordinates whatever the
// screen's pixel density.
struct Shot {
    QImage image;
    // The density is taken as a whole number. pixel() samples the top-left device pixel of each
    // logical one: at ratio 2, logical (60, 27) reads device (120, 54).
    int ratio() const { return static_cast<int>(image.devicePixelRatio()); }
    QSize size() const { return image.size() / ratio(); }
    QRgb pixel(int x, int y) const { return image.pixel(x * ratio(), y * ratio()); }
    QRgb pixel(QPoint p) const { return pixel(p.x(), p.y()); }
};

Shot grab(QWidget& widget) {
    // Converted to RGB32 so pixel() values are opaque and compare directly with qRgb constants.
    return {widget.grab().toImage().convertToFormat(QImage::Format_RGB32)};
}

// A shown top-level to hold the controls under test.
std::unique_ptr<QWidget> shown_window(QSize size) {
    auto window = std::make_unique<QWidget>();
    window->resize(size);
    window->show();
    // EXPECT rather than ASSERT, since gtest's ASSERT macros work only in functions returning
    // void. Waiting for exposure makes later grabs and clicks reach a mapped window.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

// Presses and releases through the window, so the control under the pointer
// is found the way a real click finds it.
void click_at(QWidget* window, QPoint pos) {
    // pos is in the window's coordinates, and Qt delivers the press to whichever child lies under
    // it.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, pos);
}

TEST(Canvas, DoubleDensityCentreFitScalesDownKeepingProportions) {
    QWidget parent;
    Canvas canvas(&parent, Canvas::Layout::CentreFit, Qt::white);
    canvas.resize(120, 120);
    QImage halves = filled({240, 120}, blue);
    // The left 120 columns are red and the rest blue, so once scaled the halves meet at logical x
    // 60.
    QPainter(&halves).fillRect(0, 0, 120, 120, red);
    canvas.set_picture(encode(halves, "PNG"));

    const Shot shown = grab(canvas);
    ASSERT_EQ(shown.size(), QSize(120, 120));
    // 120x60 from y 30 to 89: red left half, blue right half.
    EXPECT_EQ(shown.pixel(60, 27), white);
    EXPECT_TRUE(near(shown.pixel(5, 33), red, 8));
    EXPECT_TRUE(near(shown.pixel(55, 60), red, 8));
    EXPECT_TRUE(near(shown.pixel(65, 60), blue, 8));
    EXPECT_TRUE(near(shown.pixel(115, 86), blue, 8));
    EXPECT_EQ(shown.pixel(60, 92), white);
    // Scaled in device pixels: the edge between the halves stays sharp.
    const int edge = 60 * shown.ratio();
    // Compared exactly rather than with near, so any blending across the edge fails. At ratio 2,
    // edge is 120, and the row is logical y 60.
    EXPECT_EQ(shown.image.pixel(edge - 1, edge), red);
    EXPECT_EQ(shown.image.pixel(edge, edge), blue);
}

// A 60x60 picture stays 60x60 and is centred: (120 - 60) / 2 = 30, so it covers 30 to 89, and 29
// and 90 are background.
TEST(Canvas, DoubleDensityCentreFitNeverEnlarges) {
    QWidget parent;
    Canvas canvas(&parent, Canvas::Layout::CentreFit, Qt::white);
    canvas.resize(120, 120);
    canvas.set_picture(encode(filled({60, 60}, blue), "PNG"));

    const Shot shown = grab(canvas);
    for (const QPoint inside : {QPoint(30, 30), QPoint(89, 89), QPoint(60, 60)})
        EXPECT_EQ(shown.pixel(inside), blue) << inside.x() << "," << inside.y();
    for (const QPoint outside : {QPoint(29, 60), QPoint(90, 60), QPoint(60, 29), QPoint(60, 90)})
        EXPECT_EQ(shown.pixel(outside), white) << outside.x() << "," << outside.y();
}

// TopLeftClip draws at natural size from the top-left corner. Of a 200x200 picture only the
// top-left 150x150 shows, with the red square's edge at 100.
TEST(Canvas, TopLeftClipDrawsAtNaturalSize) {
    QWidget parent;
    const QColor background(243, 243, 243);
    Canvas canvas(&parent, Canvas::Layout::TopLeftClip, background);
    canvas.resize(150, 150);
    QImage picture = filled({200, 200}, blue);
    QPainter(&picture).fillRect(0, 0, 100, 100, red);
    canvas.set_picture(encode(picture, "PNG"));

    const Shot shown = grab(canvas);
    EXPECT_EQ(shown.pixel(0, 0), red);
    EXPECT_EQ(shown.pixel(99, 99), red);
    EXPECT_EQ(shown.pixel(100, 99), blue);
    EXPECT_EQ(shown.pixel(149, 149), blue);

    // A smaller picture leaves the background around it.
    canvas.set_picture(encode(filled({50, 40}, green), "PNG"));
    const Shot small = grab(canvas);
    EXPECT_EQ(small.pixel(49, 39), green);
    // Right of the 50 columns and below the 40 rows, the background shows.
    EXPECT_EQ(small.pixel(50, 10), background.rgb());
    EXPECT_EQ(small.pixel(10, 40), background.rgb());
}

// picture() returns the bytes as given, whether they decode or not. image() holds the decoded
// result and is null when decoding fails; then only the background is painted.
TEST(Canvas, KeepsTheExactBytesAndShowsOnlyBackgroundForUndecodable) {
    QWidget parent;
    Canvas canvas(&parent, Canvas::Layout::CentreFit, QColor(10, 20, 30));
    canvas.resize(40, 40);
    // The explicit length of 20 keeps the two zero bytes and everything after them.
    const Bytes junk("GIF89a\0\0\xFF not really", 20);
    canvas.set_picture(junk);
    EXPECT_EQ(canvas.picture(), junk);
    EXPECT_TRUE(canvas.image().isNull());
    const Shot shown = grab(canvas);
    for (const QPoint p : {QPoint(0, 0), QPoint(20, 20), QPoint(39, 39)})
        EXPECT_EQ(shown.pixel(p), qRgb(10, 20, 30));

    const Bytes png = encode(filled({8, 8}, red), "PNG");
    canvas.set_picture(png);
    EXPECT_EQ(canvas.picture(), png);
    EXPECT_EQ(canvas.image().size(), QSize(8, 8));

    // Bytes with an image a worker decoded are kept as given, too.
    canvas.set_picture(junk, filled({3, 3}, blue));
    // image() is the given 3x3 image, so the bytes were not decoded in its place.
    EXPECT_EQ(canvas.picture(), junk);
    EXPECT_EQ(canvas.image().size(), QSize(3, 3));

    // Empty bytes clear both the bytes and the image.
    canvas.set_picture(Bytes());
    EXPECT_TRUE(canvas.picture().empty());
    EXPECT_TRUE(canvas.image().isNull());
}

// set_free_move lets the Form be dragged by presses on it. The Canvas takes the left press and
// emits pressed, so the window stays where it was.
TEST(Canvas, LeftPressIsTakenAndDoesNotMoveTheWindow) {
    auto window = std::make_unique<Form>();
    window->setAttribute(Qt::WA_DeleteOnClose, false); // owned here
    window->set_free_move(true);
    window->resize(200, 200);
    window->move(100, 100);
    auto* canvas = new Canvas(window.get(), Canvas::Layout::CentreFit, Qt::white);
    canvas->setGeometry(20, 20, 100, 100);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Counts Canvas::pressed emissions; only the left button emits it, as the right click below
    // shows.
    QSignalSpy pressed(canvas, &Canvas::pressed);

    const QPoint start = window->pos();
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(window->windowHandle(), QPoint(90, 80));
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, QPoint(90, 80));
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(window->pos(), start);

    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_EQ(pressed.count(), 1);
}

// PictureBox stretches the picture over its whole area without keeping proportions, so 128x125
// into 64x64 puts the red/blue edge at logical x 32. Without a picture, its background colour
// shows.
TEST(PictureBox, DoubleDensityStretchesOverItsBackground) {
    QWidget parent;
    PictureBox box(&parent, QColor(108, 108, 108));
    box.resize(64, 64);
    EXPECT_EQ(grab(box).pixel(32, 32), qRgb(108, 108, 108));

    QImage halves = filled({128, 125}, blue);
    QPainter(&halves).fillRect(0, 0, 64, 125, red);
    const Bytes jpeg = encode(halves, "PNG");
    box.set_picture(jpeg);
    EXPECT_EQ(box.picture(), jpeg);
    const Shot shown = grab(box);
    EXPECT_TRUE(near(shown.pixel(2, 1), red, 8));
    EXPECT_TRUE(near(shown.pixel(28, 62), red, 8));
    EXPECT_TRUE(near(shown.pixel(36, 62), blue, 8));
    EXPECT_TRUE(near(shown.pixel(62, 1), blue, 8));
}

// A left press on a PictureBox drags its Form: a press at (10, 10) and a move to (60, 40) shift
// the window by (50, 30).
TEST(PictureBox, LeftPressMovesTheWindow) {
    auto window = std::make_unique<Form>();
    window->setAttribute(Qt::WA_DeleteOnClose, false); // owned here
    window->resize(200, 200);
    window->move(100, 100);
    auto* box = new PictureBox(window.get(), Qt::darkGray);
    box->setGeometry(0, 0, 68, 200);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    const QPoint start = window->pos();
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(window->windowHandle(), QPoint(60, 40));
    // The window has followed the pointer, which is over (10, 10) again.
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(window->pos(), start + QPoint(50, 30));

    // Released: the window stays put when the pointer moves on.
    const QPoint after = window->pos();
    // A move after the release does not move the window.
    QTest::mouseMove(window->windowHandle(), QPoint(20, 20));
    EXPECT_EQ(window->pos(), after);
}

// With a drag source set, a left drag past the start drag distance calls it once instead of moving
// the window.
TEST(PictureBox, ADragSourceDragsInsteadOfMovingTheWindow) {
    auto window = std::make_unique<Form>();
    window->setAttribute(Qt::WA_DeleteOnClose, false); // owned here
    window->resize(200, 200);
    window->move(100, 100);
    auto* box = new PictureBox(window.get(), Qt::darkGray);
    box->setGeometry(0, 0, 68, 200);
    int drags = 0;
    box->set_drag_source([&] { ++drags; });
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    const QPoint start = window->pos();
    // The distance is a platform setting, so the points are placed relative to it.
    const int distance = QApplication::startDragDistance();
    struct Case {
        QPoint to;
        int drags;
    };
    // Short of the drag distance nothing happens; past it one drag starts, and
    // moving on while the button stays down starts no other.
    for (const Case& c : std::vector<Case>{{QPoint(10 + distance - 1, 10), 0},
                                           {QPoint(10 + distance + 1, 10), 1},
                                           {QPoint(40, 60), 1}}) {
        // Each round is a full press, move and release from (10, 10), and drags is reset after it,
        // so rounds are counted separately.
        QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(window->windowHandle(), c.to);
        // The third round moves again while held, showing that one press starts at most one drag.
        if (c.to == QPoint(40, 60))
            QTest::mouseMove(window->windowHandle(), c.to + QPoint(10, 10));
        QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, c.to);
        EXPECT_EQ(drags, c.drags) << c.to.x() << "," << c.to.y();
        drags = 0;
        EXPECT_EQ(window->pos(), start);
    }
}

// mark_broken paints a mark in the middle: over 40 of the 900 pixels in the central 30x30 square
// must differ from the background. A new picture clears the broken state.
TEST(PictureBox, BrokenMarkUntilAPictureComes) {
    PictureBox box(nullptr, QColor(243, 243, 243));
    box.resize(100, 100);
    const QColor background(243, 243, 243);
    EXPECT_EQ(grab(box).pixel(50, 50), background.rgb());
    box.mark_broken();
    EXPECT_TRUE(box.broken());
    const Shot marked = grab(box);
    int other = 0;
    for (int y = 35; y < 65; ++y)
        for (int x = 35; x < 65; ++x)
            other += marked.pixel(x, y) != background.rgb();
    EXPECT_GT(other, 40);
    box.set_picture(encode(filled({20, 20}, blue), "PNG"));
    EXPECT_FALSE(box.broken());
}

// A button whose picture path finds nothing still takes clicks. Disabled, it ignores clicks routed
// through the window as well as clicks sent to it directly.
TEST(PictureButton, ClicksOnlyWhileEnabledEvenWithoutPictures) {
    auto window = shown_window({100, 100});
    auto* button = new PictureButton(window.get(), QStringLiteral(":/no/such/picture.png"));
    button->setGeometry(10, 10, 40, 30);
    button->show();
    QSignalSpy clicked(button, &QAbstractButton::clicked);

    click_at(window.get(), QPoint(20, 20));
    EXPECT_EQ(clicked.count(), 1);

    button->setEnabled(false);
    click_at(window.get(), QPoint(20, 20));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);

    button->setEnabled(true);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 2);
}

// Writes four pictures to a temporary folder that is deleted with the fixture. Only normal.png has
// an @2x companion, twice its size and in dark_red.
class PictureButtonPictures : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(filled({20, 10}, red).save(path("normal.png")));
        ASSERT_TRUE(filled({40, 20}, dark_red).save(path("normal@2x.png")));
        ASSERT_TRUE(filled({20, 10}, green).save(path("pressed.png")));
        ASSERT_TRUE(filled({20, 10}, blue).save(path("hover.png")));
    }
    // Full path of a file in the folder.
    QString path(const char* name) const { return folder.filePath(QString::fromUtf8(name)); }
    QTemporaryDir folder;
};

// The button's size hint is its picture's size. setDown shows the pressed picture, or the normal
// one when none was given.
TEST_F(PictureButtonPictures, ShowsThePictureOfItsState) {
    auto window = shown_window({100, 100});
    auto* both = new PictureButton(window.get(), path("normal.png"), {}, path("pressed.png"));
    both->setGeometry(0, 0, 20, 10);
    auto* plain = new PictureButton(window.get(), path("normal.png"));
    plain->setGeometry(0, 50, 20, 10);
    both->show();
    plain->show();
    EXPECT_EQ(both->sizeHint(), QSize(20, 10));

    EXPECT_EQ(grab(*both).pixel(10, 5), red);
    both->setDown(true);
    EXPECT_EQ(grab(*both).pixel(10, 5), green);
    both->setDown(false);
    // No pressed picture of its own: the normal one shows.
    plain->setDown(true);
    EXPECT_EQ(grab(*plain).pixel(10, 5), red);
    plain->setDown(false);

    // Disabled it is drawn faded to grey.
    plain->setEnabled(false);
    // Faded to grey means the red and green channels end within 8 of each other.
    const QRgb faded = grab(*plain).pixel(10, 5);
    EXPECT_NE(faded, red);
    EXPECT_LE(std::abs(qRed(faded) - qGreen(faded)), 8) << std::hex << faded;
}

// Runs for real in the double-density pass (QT_SCALE_FACTOR=2).
TEST_F(PictureButtonPictures, DoubleDensityUsesTheDoublePicture) {
    auto window = shown_window({100, 100});
    if (window->devicePixelRatioF() < 2)
        GTEST_SKIP() << "needs a screen of double density";
    auto* button = new PictureButton(window.get(), path("normal.png"), {}, path("pressed.png"));
    button->setGeometry(0, 0, 20, 10);
    button->show();
    EXPECT_EQ(button->sizeHint(), QSize(20, 10));
    const Shot shown = grab(*button);
    ASSERT_EQ(shown.image.size(), QSize(40, 20));
    EXPECT_EQ(shown.pixel(10, 5), dark_red);
    // No double picture for the pressed state: its single one is used.
    button->setDown(true);
    EXPECT_EQ(grab(*button).pixel(10, 5), green);
}

// The hover picture shows while the pointer is over the button and goes away when it leaves.
// wait_until polls because the hover change arrives through later events.
TEST_F(PictureButtonPictures, MouseOverShowsTheHoverPicture) {
    auto window = shown_window({100, 100});
    auto* button =
        new PictureButton(window.get(), path("normal.png"), path("hover.png"), path("pressed.png"));
    button->setGeometry(30, 30, 20, 10);
    button->show();
    QTest::mouseMove(window->windowHandle(), QPoint(5, 5));
    EXPECT_EQ(grab(*button).pixel(10, 5), red);
    QTest::mouseMove(window->windowHandle(), QPoint(35, 35));
    EXPECT_TRUE(test::wait_until([&] { return grab(*button).pixel(10, 5) == blue; }, 2000));
    QTest::mouseMove(window->windowHandle(), QPoint(90, 90));
    EXPECT_TRUE(test::wait_until([&] { return grab(*button).pixel(10, 5) == red; }, 2000));
}

// A TransparentLabel over the window takes single and double presses itself and emits pressed, so
// the button beneath gets no click. Hidden, it lets the click through.
TEST(TransparentLabel, SwallowsPressesWhileShown) {
    auto window = shown_window({200, 200});
    auto* button = new PictureButton(window.get(), {});
    button->setGeometry(10, 10, 50, 50);
    button->show();
    auto* mask = new TransparentLabel(window.get());
    mask->setGeometry(0, 0, 200, 200);
    mask->show();
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QSignalSpy pressed(mask, &TransparentLabel::pressed);

    click_at(window.get(), QPoint(30, 30));
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_GE(pressed.count(), 1);

    mask->hide();
    click_at(window.get(), QPoint(30, 30));
    EXPECT_EQ(clicked.count(), 1);

    // It paints nothing: what lies under it shows.
    mask->show();
    // (150, 150) lies outside the button, so with the mask shown again the window's own background
    // must show through it.
    window->setStyleSheet(QStringLiteral("background: rgb(1, 2, 3)"));
    EXPECT_EQ(grab(*window).pixel(150, 150), qRgb(1, 2, 3));
}

// Three pages are laid over the whole control, and page() out of range gives nullptr. Only the
// current page is visible. set_current_page emits current_changed once with the new index, and
// ignores an index with no page, such as 7.
TEST(TabControl, PagesCoverTheWholeControlAndOnlyTheCurrentShows) {
    auto window = shown_window({760, 580});
    auto* tabs = new TabControl(window.get(), QColor(243, 243, 243));
    tabs->setGeometry(68, 2, 680, 558);
    QWidget* home = tabs->add_page(QStringLiteral("首页"));
    QWidget* content = tabs->add_page(QStringLiteral("内容"));
    QWidget* third = tabs->add_page(QString());
    auto* button = new PictureButton(home, {});
    button->setGeometry(8, 11, 120, 120);
    auto* slot = new Canvas(content, Canvas::Layout::TopLeftClip, Qt::white);
    slot->setGeometry(12, 8, 150, 150);
    tabs->show();
    QSignalSpy changed(tabs, &TabControl::current_changed);

    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->page(3), nullptr);
    EXPECT_EQ(tabs->page(-1), nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tabs->page(i)->geometry(), tabs->rect()) << i;
        EXPECT_FALSE(tabs->page(i)->autoFillBackground()) << i;
    }
    EXPECT_EQ(button->mapTo(tabs, QPoint(0, 0)), QPoint(8, 11));
    EXPECT_EQ(slot->mapTo(tabs, QPoint(0, 0)), QPoint(12, 8));
    EXPECT_EQ(tabs->tab_bar()->tabText(0), QStringLiteral("首页"));
    EXPECT_EQ(tabs->tab_bar()->tabText(1), QStringLiteral("内容"));
    EXPECT_EQ(tabs->tab_bar()->tabText(2), QString());
    // The tab's tool tip repeats its caption.
    EXPECT_EQ(tabs->tab_bar()->tabToolTip(1), QStringLiteral("内容"));

    EXPECT_EQ(tabs->current_page(), 0);
    EXPECT_TRUE(home->isVisible());
    EXPECT_FALSE(content->isVisible());
    EXPECT_FALSE(third->isVisible());

    tabs->set_current_page(1);
    EXPECT_EQ(tabs->current_page(), 1);
    EXPECT_FALSE(home->isVisible());
    EXPECT_TRUE(content->isVisible());
    EXPECT_TRUE(slot->isVisible());
    EXPECT_FALSE(button->isVisible());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 1);

    tabs->set_current_page(7);
    EXPECT_EQ(tabs->current_page(), 1);

    // Resizing keeps every page over the whole control.
    tabs->resize(500, 400);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tabs->page(i)->geometry(), QRect(0, 0, 500, 400)) << i;
}

// The tab strip is at most 8 pixels high and spans the control to its right edge at 679. A press
// at y 3 over a tab switches to that tab, unless a page's child lies there and takes the press.
TEST(TabControl, StripStaysUsableUnderThePages) {
    auto window = shown_window({700, 600});
    auto* tabs = new TabControl(window.get(), QColor(243, 243, 243));
    tabs->setGeometry(0, 0, 680, 558);
    QWidget* home = tabs->add_page(QStringLiteral("首页"));
    tabs->add_page(QStringLiteral("内容"));
    tabs->add_page(QString());
    auto* button = new PictureButton(home, {});
    button->setGeometry(8, 11, 120, 120);
    // A child reaching over the strip takes the presses there itself.
    auto* over = new PictureButton(home, {});
    over->setGeometry(600, 0, 40, 40);
    tabs->show();
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QSignalSpy clicked_over(over, &QAbstractButton::clicked);

    const QRect second = tabs->tab_bar()->tabRect(1);
    ASSERT_TRUE(second.isValid());
    EXPECT_LE(tabs->tab_bar()->height(), 8);
    EXPECT_EQ(tabs->tab_bar()->tabRect(2).right(), 679);

    click_at(window.get(), QPoint(20, 20));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(tabs->current_page(), 0);

    click_at(window.get(), QPoint(second.center().x(), 3));
    EXPECT_EQ(tabs->current_page(), 1);
    EXPECT_FALSE(button->isVisible());

    tabs->set_current_page(0);
    click_at(window.get(), QPoint(610, 3));
    EXPECT_EQ(clicked_over.count(), 1);
    EXPECT_EQ(tabs->current_page(), 0);

    // The control's background shows through the page.
    const Shot shown = grab(*tabs);
    // The page paints no background, so the control's colour shows at (300, 300), where no child
    // lies.
    EXPECT_EQ(shown.pixel(300, 300), qRgb(243, 243, 243));
}

// A Label keeps its caption as given, leading spaces included. A left drag on it moves the Form by
// the pointer's offset, here (5, 20).
TEST(Label, CaptionAndWindowMove) {
    auto window = std::make_unique<Form>();
    window->setAttribute(Qt::WA_DeleteOnClose, false); // owned here
    window->resize(200, 100);
    window->move(50, 50);
    auto* label = new Label(window.get(), QStringLiteral("  返回"));
    label->setGeometry(0, 0, 100, 40);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(label->text(), QStringLiteral("  返回"));

    const QPoint start = window->pos();
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(window->windowHandle(), QPoint(15, 30));
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(window->pos(), start + QPoint(5, 20));
}

// A press at window (30, 30) is shape-local (10, 10) and edit-local (6, 9): it focuses the EditBox
// and leaves the window in place. A press at window (21, 30) is shape-local (1, 10), left of the
// edit that begins at x 4. It lands on the rim, and the drag moves the window by (10, 10).
TEST(ShapeBox, RimMovesTheWindowChildrenKeepTheirPresses) {
    auto window = std::make_unique<Form>();
    window->setAttribute(Qt::WA_DeleteOnClose, false); // owned here
    window->resize(300, 100);
    window->move(50, 50);
    auto* shape = new ShapeBox(window.get());
    shape->setGeometry(20, 20, 228, 32);
    auto* edit = new EditBox(shape, QStringLiteral("搜索"));
    edit->setGeometry(4, 1, 220, 30);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(edit->text(), QStringLiteral("搜索"));

    const QPoint start = window->pos();
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseMove(window->windowHandle(), QPoint(70, 40));
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, QPoint(70, 40));
    EXPECT_EQ(window->pos(), start);
    EXPECT_TRUE(edit->hasFocus());

    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, QPoint(21, 30));
    QTest::mouseMove(window->windowHandle(), QPoint(31, 40));
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, QPoint(21, 30));
    EXPECT_EQ(window->pos(), start + QPoint(10, 10));
}

// A ListBox stays hidden even when its parent shows. It keeps texts in the order appended, empty
// ones included, and returns an empty Text for any index out of range.
TEST(ListBox, IsAHiddenListOfTexts) {
    QWidget parent;
    ListBox list(&parent);
    parent.show();
    EXPECT_FALSE(list.isVisible());
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.item(0), Text());
    list.append("/b/2");
    list.append("/a/1");
    list.append("");
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0), "/b/2");
    EXPECT_EQ(list.item(1), "/a/1");
    EXPECT_EQ(list.item(2), "");
    for (const int out : {-1, 3, 1000})
        EXPECT_EQ(list.item(out), Text()) << out;
    list.clear_items();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.item(0), Text());
}

} // namespace
} // namespace lumikko
