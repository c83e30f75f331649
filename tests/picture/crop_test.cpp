#include "picture/crop.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace lumikko {
namespace {

TEST(CropFrame, StartsAsTheLargestCentredSquare) {
    struct Case {
        QSize picture;
        QRect frame;
    };
    const std::vector<Case> cases = {
        {{200, 200}, {0, 0, 200, 200}},   {{640, 480}, {80, 0, 480, 480}}, // landscape
        {{300, 500}, {0, 100, 300, 300}},                                  // portrait
        {{641, 480}, {80, 0, 480, 480}}, // an odd margin rounds down
        {{30, 90}, {0, 30, 30, 30}},     // smaller than the least square
        {{1, 1}, {0, 0, 1, 1}},           {{0, 0}, {}},
    };
    for (const Case& c : cases) {
        const CropFrame frame(c.picture);
        EXPECT_EQ(frame.rect(), c.frame) << c.picture.width() << "x" << c.picture.height();
    }
}

TEST(CropFrame, MovesScalesAndStaysInside) {
    enum class Act { move, move_to, side, scale, reset };
    struct Case {
        const char* what;
        QSize picture;
        std::vector<std::pair<Act, QPoint>> acts; // a side or a scale (percent) in x
        QRect frame;
    };
    const std::vector<Case> cases = {
        {"nudge right", {640, 480}, {{Act::move, {1, 0}}}, {81, 0, 480, 480}},
        {"ten left", {640, 480}, {{Act::move, {-10, 0}}}, {70, 0, 480, 480}},
        {"stops at the right edge", {640, 480}, {{Act::move, {500, 0}}}, {160, 0, 480, 480}},
        {"stops at the left edge", {640, 480}, {{Act::move, {-500, 0}}}, {0, 0, 480, 480}},
        {"no room to move down", {640, 480}, {{Act::move, {0, 7}}}, {80, 0, 480, 480}},
        {"portrait moves down", {300, 500}, {{Act::move, {0, 150}}}, {0, 200, 300, 300}},
        {"placed past the corner", {640, 480}, {{Act::move_to, {900, -5}}}, {160, 0, 480, 480}},
        {"smaller around its centre", {640, 480}, {{Act::side, {200, 0}}}, {220, 140, 200, 200}},
        {"an odd side stays centred", {200, 200}, {{Act::side, {101, 0}}}, {49, 49, 101, 101}},
        {"never below 40 source pixels", {640, 480}, {{Act::side, {3, 0}}}, {300, 220, 40, 40}},
        {"never past the picture", {640, 480}, {{Act::side, {900, 0}}}, {80, 0, 480, 480}},
        {"grows back inside from a corner",
         {640, 480},
         {{Act::side, {100, 0}}, {Act::move_to, {0, 0}}, {Act::side, {300, 0}}},
         {0, 0, 300, 300}},
        {"scaled down by a tenth", {640, 480}, {{Act::scale, {90, 0}}}, {104, 24, 432, 432}},
        {"a small scale moves a pixel at least",
         {100, 100},
         {{Act::side, {41, 0}}, {Act::scale, {101, 0}}},
         {28, 28, 42, 42}},
        {"scaled up against the edge",
         {640, 480},
         {{Act::side, {400, 0}}, {Act::move_to, {240, 80}}, {Act::scale, {110, 0}}},
         {200, 40, 440, 440}},
        {"a tiny picture cannot shrink", {30, 30}, {{Act::scale, {50, 0}}}, {0, 0, 30, 30}},
        {"reset",
         {640, 480},
         {{Act::side, {100, 0}}, {Act::move, {-50, 20}}, {Act::reset, {}}},
         {80, 0, 480, 480}},
    };
    for (const Case& c : cases) {
        CropFrame frame(c.picture);
        for (const auto& [act, value] : c.acts) {
            switch (act) {
            case Act::move:
                frame.move_by(value.x(), value.y());
                break;
            case Act::move_to:
                frame.move_to(value);
                break;
            case Act::side:
                frame.set_side(value.x());
                break;
            case Act::scale:
                frame.scale_by(value.x() / 100.0);
                break;
            case Act::reset:
                frame.reset();
                break;
            }
            EXPECT_TRUE(QRect(QPoint(0, 0), c.picture).contains(frame.rect())) << c.what;
            EXPECT_EQ(frame.rect().width(), frame.rect().height()) << c.what;
        }
        EXPECT_EQ(frame.rect(), c.frame) << c.what;
    }
}

TEST(CropFrame, FirstSizeIsTheLargestNotAboveTwiceTheCrop) {
    const std::vector<std::pair<int, int>> cases = {
        {1000, 640}, {320, 640}, {319, 160}, {80, 160}, {79, 100}, {50, 100}, {40, 100}, {10, 100},
    };
    for (const auto& [crop, size] : cases)
        EXPECT_EQ(default_avatar_size(crop), size) << crop;
}

// A picture whose left half is red and right half blue, with a 1-pixel
// black-and-white chequer in the top quarter.
QImage halves(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           y < size.height() / 4
                               ? ((x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0))
                           : x < size.width() / 2 ? qRgb(220, 20, 20)
                                                  : qRgb(20, 20, 220));
    return image;
}

bool near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance &&
           std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

TEST(CropScaled, EverySizeSquareAndTrueToTheCrop) {
    const QImage source = halves({640, 480});
    struct Case {
        QRect crop;
        int size;
    };
    const std::vector<Case> cases = {
        {{80, 0, 480, 480}, 640}, {{80, 0, 480, 480}, 160}, {{80, 0, 480, 480}, 100},
        {{0, 120, 40, 40}, 640},  {{0, 120, 40, 40}, 100},  {{300, 200, 41, 41}, 160},
    };
    for (const Case& c : cases) {
        const QImage out = crop_scaled(source, c.crop, c.size);
        ASSERT_EQ(out.size(), QSize(c.size, c.size));
        EXPECT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
        // The pixel at each place of the result is the crop's pixel under it:
        // the left red, the right blue, nothing squashed or shifted.
        for (const QPoint at :
             {QPoint(c.size / 8, c.size * 7 / 8), QPoint(c.size * 7 / 8, c.size * 7 / 8)}) {
            const QPoint in = c.crop.topLeft() + QPoint(at.x() * c.crop.width() / c.size,
                                                        at.y() * c.crop.height() / c.size);
            if (in.y() < source.height() / 4 + 4 || std::abs(in.x() - source.width() / 2) < 4)
                continue; // the chequer and the seam are averaged
            EXPECT_TRUE(near(out.pixel(at), source.pixel(in), 2))
                << c.size << " at " << at.x() << "," << at.y();
        }
    }
}

TEST(CropScaled, ShrinkingAveragesAndGrowingIsSmooth) {
    // A 1-pixel chequer shrunk four times is an even grey: every source pixel
    // counts, where picking pixels would give black or white.
    QImage chequer(160, 160, QImage::Format_RGB32);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x)
            chequer.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const QImage small = crop_scaled(chequer, chequer.rect(), 40);
    for (const QPoint at : {QPoint(0, 0), QPoint(13, 27), QPoint(39, 39)})
        EXPECT_TRUE(near(small.pixel(at), qRgb(128, 128, 128), 6))
            << qGray(small.pixel(at)) << " at " << at.x() << "," << at.y();

    // Two flat halves grown sixteen times: a ramp between them, no blocks.
    QImage two(2, 1, QImage::Format_RGB32);
    two.setPixel(0, 0, qRgb(0, 0, 0));
    two.setPixel(1, 0, qRgb(255, 255, 255));
    const QImage grown = crop_scaled(two.scaled(2, 2), QRect(0, 0, 2, 2), 32);
    int distinct = 0;
    for (int x = 1; x < 32; ++x)
        distinct += qGray(grown.pixel(x, 16)) != qGray(grown.pixel(x - 1, 16));
    EXPECT_GE(distinct, 8);
    EXPECT_LT(qGray(grown.pixel(0, 16)), 40);
    EXPECT_GT(qGray(grown.pixel(31, 16)), 215);
}

TEST(CropScaled, RefusesWhatIsNotThere) {
    const QImage source = halves({64, 64});
    EXPECT_TRUE(crop_scaled(QImage(), QRect(0, 0, 10, 10), 100).isNull());
    EXPECT_TRUE(crop_scaled(source, QRect(), 100).isNull());
    EXPECT_TRUE(crop_scaled(source, QRect(100, 100, 10, 10), 100).isNull());
    EXPECT_TRUE(crop_scaled(source, QRect(0, 0, 10, 10), 0).isNull());
}

TEST(RoundMask, CornersTransparentCentreThePicture) {
    for (const int size : avatar_sizes) {
        QImage square(size, size, QImage::Format_RGB32);
        square.fill(qRgb(30, 160, 90));
        const QImage round = round_masked(square);
        ASSERT_EQ(round.size(), square.size());
        ASSERT_TRUE(round.hasAlphaChannel());
        const int last = size - 1;
        for (const QPoint corner : {QPoint(0, 0), QPoint(last, 0), QPoint(0, last),
                                    QPoint(last, last), QPoint(size / 10, size / 10)})
            EXPECT_EQ(qAlpha(round.pixel(corner)), 0) << size;
        for (const QPoint inside : {QPoint(size / 2, size / 2), QPoint(size / 2, 2),
                                    QPoint(2, size / 2), QPoint(size / 4, size / 4)})
            EXPECT_EQ(round.pixel(inside), qRgb(30, 160, 90)) << size;
        // The edge is antialiased: some pixels there are partly covered.
        int partial = 0;
        for (int x = 0; x < size; ++x) {
            const int alpha = qAlpha(round.pixel(x, size / 6));
            partial += alpha > 0 && alpha < 255;
        }
        EXPECT_GE(partial, 1) << size;
    }
    EXPECT_TRUE(round_masked(QImage()).isNull());
}

} // namespace
} // namespace lumikko
