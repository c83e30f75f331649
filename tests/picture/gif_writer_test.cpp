/*
 * Runs make_avatar_file on GIFs built by demo::encode_gif and on a PNG, then decodes the result
 * with giflib through an in-memory reader (read_gif). It checks screen and frame sizes, per-frame
 * delays, the loop count, transparency and pixel colours. The same output is also opened with Qt's
 * QImageReader to confirm the frame count and loop count. Further tests cover the byte and frame
 * budgets, the checks write_gif makes on its arguments, and quantize's palette bound and colour
 * error. Each source frame is a distinct flat grey with a white left quarter, so the pixel checks
 * show which frame, and which part of it, ended up where.
 */
#include "picture/animation.h"
#include "picture/avatar_file.h"
#include "picture/crop.h"
#include "picture/gif_writer.h"
#include "tools/demo-site/encoders.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace lumikko {
namespace {

// What giflib reads back from a GIF file.
struct ReadBack {
    // Set true only after giflib has decoded the whole file; when it is false, every vector stays
    // empty.
    bool ok = false;
    QSize screen;
    std::vector<QSize> sizes;
    // Per-frame delay in hundredths of a second, taken from each frame's graphics control block.
    std::vector<int> delays_cs;
    // Per-frame transparent palette index from the same block; frames without one are compared
    // against giflib's NO_TRANSPARENT_COLOR.
    std::vector<int> transparent;
    int loops = -2; // the netscape block's count; -2 when there is none
    // Frame k's pixels as colours, transparent ones 0.
    std::vector<QImage> frames;
};

// Cursor over the bytes being decoded; giflib passes it back to read_bytes through UserData.
struct Reading {
    const Bytes* bytes;
    std::size_t at = 0;
};

// Giflib input callback that copies up to length bytes from the cursor and returns how many it
// copied, so near the end it returns fewer. For example, 100 bytes with at = 95 and length 10
// copies 5, and every later call returns 0.
int read_bytes(GifFileType* gif, GifByteType* out, int length) {
    auto* reading = static_cast<Reading*>(gif->UserData);
    const std::size_t n =
        std::min(static_cast<std::size_t>(length), reading->bytes->size() - reading->at);
    std::copy_n(reading->bytes->data() + reading->at, n, reinterpret_cast<char*>(out));
    reading->at += n;
    return static_cast<int>(n);
}

ReadBack read_gif(const Bytes& bytes) {
    ReadBack back;
    Reading reading{&bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&reading, read_bytes, &error);
    if (!gif)
        return back;
    // Closes the decoder on every return below, including the one after a DGifSlurp failure.
    const std::unique_ptr<GifFileType, void (*)(GifFileType*)> closer(gif, [](GifFileType* g) {
        int e = 0;
        DGifCloseFile(g, &e);
    });
    // DGifSlurp reads every frame and its extension blocks into SavedImages before any field is
    // filled in.
    if (DGifSlurp(gif) != GIF_OK)
        return back;
    back.screen = QSize(gif->SWidth, gif->SHeight);
    for (int k = 0; k < gif->ImageCount; ++k) {
        const SavedImage& image = gif->SavedImages[k];
        back.sizes.emplace_back(image.ImageDesc.Width, image.ImageDesc.Height);
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, k, &control);
        back.delays_cs.push_back(control.DelayTime);
        back.transparent.push_back(control.TransparentColor);
        // Finds the application block named NETSCAPE2.0. Its data sub-block is the next block,
        // with the loop count little-endian in bytes 1 and 2, so bytes 3 and 0 give 3. The bound e
        // + 1 keeps that next read inside the array.
        for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0) {
                const ExtensionBlock& count = image.ExtensionBlocks[e + 1];
                back.loops = count.Bytes[1] | (count.Bytes[2] << 8);
            }
        }
        // A frame's own colour table takes precedence over the global one.
        const ColorMapObject* map =
            image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        QImage frame(image.ImageDesc.Width, image.ImageDesc.Height, QImage::Format_ARGB32);
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                // RasterBits holds one palette index per pixel, row by row.
                const int index = image.RasterBits[y * frame.width() + x];
                const GifColorType c = map->Colors[index];
                // Pixels at the transparent index become 0, fully transparent black, so the tests
                // need only look at alpha.
                frame.setPixel(
                    x, y, index == control.TransparentColor ? 0u : qRgb(c.Red, c.Green, c.Blue));
            }
        back.frames.push_back(frame);
    }
    back.ok = true;
    return back;
}

// `count` frames of w x h, frame k a flat grey of its own with a white left
// quarter, so that a crop shows where it was taken.
Bytes marked_gif(int w, int h, int count, const std::vector<int>& delays, bool loop) {
    std::vector<std::string> frames;
    for (int k = 0; k < count; ++k) {
        // Every byte of frame k is 40 + 20k, so frames 0 to 5 are greys 40 to 140, each 20 apart.
        std::string rgb(static_cast<std::size_t>(w) * h * 3, static_cast<char>(40 + 20 * k));
        for (int y = 0; y < h; ++y)
            std::fill_n(rgb.begin() + static_cast<std::ptrdiff_t>(y) * w * 3, w / 4 * 3,
                        static_cast<char>(255));
        frames.push_back(std::move(rgb));
    }
    return demo::encode_gif(frames, w, h, delays, loop);
}

TEST(GifExport, EveryFrameCutScaledWithItsDelayAndLoop) {
    // The output stores each delay divided by ten, so 70 becomes 7 and 1000 becomes 100.
    const std::vector<int> delays = {30, 50, 70, 120, 200, 1000};
    struct Case {
        const char* what;
        bool loop;
        AvatarCut cut;
        int loops; // as read back; -2 for no netscape block
    };
    // A netscape count of 0 means loop forever. A source that plays once yields no netscape block
    // at all, which read_gif reports as -2.
    const std::vector<Case> cases = {
        {"landscape, right square, loops", true, {QRect(100, 0, 200, 200), 160, false}, 0},
        {"left square, plays once", false, {QRect(0, 0, 200, 200), 100, false}, -2},
        {"round, grown", true, {QRect(150, 50, 60, 60), 160, true}, 0},
    };
    // Both sources are 300 x 200 and differ only in looping, so square crops can come from either
    // side.
    const Bytes source = marked_gif(300, 200, 6, delays, true);
    const Bytes once = marked_gif(300, 200, 6, delays, false);
    for (const Case& c : cases) {
        const AvatarFile file = make_avatar_file(c.loop ? source : once, c.cut);
        ASSERT_EQ(file.kind, AvatarFile::Kind::gif) << c.what;
        EXPECT_EQ(file.extension(), "gif");
        EXPECT_EQ(file.frames, 6);
        const ReadBack back = read_gif(file.bytes);
        ASSERT_TRUE(back.ok) << c.what;
        // The screen and every frame take the cut's size, whether the crop is shrunk (200 to 100)
        // or grown (60 to 160).
        EXPECT_EQ(back.screen, QSize(c.cut.size, c.cut.size));
        ASSERT_EQ(back.sizes.size(), 6u) << c.what;
        EXPECT_EQ(back.loops, c.loops) << c.what;
        for (std::size_t k = 0; k < 6; ++k) {
            EXPECT_EQ(back.sizes[k], QSize(c.cut.size, c.cut.size)) << c.what;
            EXPECT_EQ(back.delays_cs[k], delays[k] / 10) << c.what;
            const QImage& frame = back.frames[k];
            const int grey = 40 + 20 * static_cast<int>(k);
            // The centre lies past the white quarter in every case. In the first case, output (80,
            // 80) maps to source x 200; in the round case it maps to 180; both are beyond x 75.
            const QRgb centre = frame.pixel(c.cut.size / 2, c.cut.size / 2);
            if (c.cut.crop.left() == 0) {
                // The white quarter of the source is the crop's left three eighths.
                EXPECT_GT(qGray(frame.pixel(2, c.cut.size / 2)), 245) << c.what;
            }
            // Staying within 6 of frame k's own grey shows that each frame keeps its own picture,
            // in order.
            EXPECT_NEAR(qGray(centre), grey, 6) << c.what << " frame " << k;
            if (c.cut.round) {
                // A round cut needs a transparent index, and the corners outside the circle must
                // use it; square cuts have none.
                EXPECT_GE(back.transparent[k], 0);
                EXPECT_EQ(qAlpha(frame.pixel(0, 0)), 0) << c.what;
                EXPECT_EQ(qAlpha(frame.pixel(c.cut.size - 1, c.cut.size - 1)), 0) << c.what;
            } else {
                EXPECT_EQ(back.transparent[k], NO_TRANSPARENT_COLOR) << c.what;
            }
        }
        // Qt, as other programs will, plays it with the same delays and loops.
        QByteArray data(file.bytes.data(), static_cast<qsizetype>(file.bytes.size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        EXPECT_EQ(reader.imageCount(), 6);
        // QImageReader reports -1 for a forever loop and 0 when there is no netscape block.
        EXPECT_EQ(reader.loopCount(), c.loop ? -1 : 0) << c.what;
    }
}

TEST(GifExport, PastTheBudgetsNothingIsMade) {
    struct Case {
        const char* what;
        int frames;
        int size;
        AvatarFile::Kind kind;
    };
    // At four bytes a pixel, one 640 x 640 frame is 1,638,400 bytes. Five frames make 8,192,000,
    // under the 8,388,608 of 8 MiB, while six make 9,830,400. The frame-count cases test both
    // sides of max_animation_frames using small frames.
    const std::vector<Case> cases = {
        // 6 frames of 640 x 640 hold 9.8 MB, past 8 MiB.
        {"too many bytes of frames", 6, 640, AvatarFile::Kind::over_budget},
        {"five fit", 5, 640, AvatarFile::Kind::gif},
        {"too many frames", max_animation_frames + 1, 100, AvatarFile::Kind::over_budget},
        {"as many as allowed", max_animation_frames, 40, AvatarFile::Kind::gif},
    };
    for (const Case& c : cases) {
        const Bytes gif = marked_gif(
            48, 48, c.frames, std::vector<int>(static_cast<std::size_t>(c.frames), 40), true);
        // The whole 48 x 48 source is scaled to c.size, so only the size and the frame count
        // change the total.
        const AvatarFile file = make_avatar_file(gif, {QRect(0, 0, 48, 48), c.size, false});
        EXPECT_EQ(file.kind, c.kind) << c.what;
        // Over budget yields no bytes at all rather than a partial file.
        if (c.kind == AvatarFile::Kind::gif)
            EXPECT_EQ(read_gif(file.bytes).sizes.size(), static_cast<std::size_t>(c.frames));
        else
            EXPECT_TRUE(file.bytes.empty()) << c.what;
    }
    // The first argument is accepted at 256 and refused at 257 and at 0.
    EXPECT_TRUE(within_animation_budget(256, 90));
    EXPECT_FALSE(within_animation_budget(257, 10));
    EXPECT_FALSE(within_animation_budget(0, 10));
}

TEST(GifExport, StillsComeOutAsPng) {
    QImage still(90, 60, QImage::Format_RGB32);
    still.fill(qRgb(200, 100, 50));
    const Bytes png = png_bytes(still);
    // The cut takes the right-hand 60 x 60 of the 90 x 60 still, scales it to 100 and makes it
    // round. The corner comes out clear while the centre keeps the fill exactly.
    const AvatarFile file = make_avatar_file(png, {QRect(30, 0, 60, 60), 100, true});
    ASSERT_EQ(file.kind, AvatarFile::Kind::png);
    EXPECT_EQ(file.extension(), "png");
    const QImage back = QImage::fromData(reinterpret_cast<const uchar*>(file.bytes.data()),
                                         static_cast<int>(file.bytes.size()), "PNG");
    ASSERT_EQ(back.size(), QSize(100, 100));
    EXPECT_EQ(qAlpha(back.pixel(0, 0)), 0);
    EXPECT_EQ(back.pixel(50, 50), qRgb(200, 100, 50));
    // Bytes that no decoder accepts give failed.
    EXPECT_EQ(make_avatar_file("not a picture", {QRect(0, 0, 40, 40), 100, false}).kind,
              AvatarFile::Kind::failed);
    // A stop already requested gives failed even for valid input.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(make_avatar_file(png, {QRect(30, 0, 60, 60), 100, false}, stop.get_token()).kind,
              AvatarFile::Kind::failed);
}

TEST(GifWriter, RefusesFramesThatDoNotMatch) {
    QImage a(10, 10, QImage::Format_RGB32), b(12, 10, QImage::Format_RGB32);
    a.fill(Qt::red);
    b.fill(Qt::blue);
    // write_gif returns empty bytes for no frames, for frames of different sizes, or when the
    // delay count differs from the frame count. The last argument is written as the netscape loop
    // count, so 3 reads back as 3. Delays 100 and 20 come back as 10 and 2 hundredths.
    EXPECT_TRUE(write_gif({}, {}, -1).empty());
    EXPECT_TRUE(write_gif({a, b}, {100, 100}, -1).empty());
    EXPECT_TRUE(write_gif({a, a}, {100}, -1).empty());
    const ReadBack back = read_gif(write_gif({a, a}, {100, 20}, 3));
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.loops, 3);
    EXPECT_EQ(back.delays_cs, (std::vector<int>{10, 2}));
}

TEST(Quantize, PaletteBoundedAndColoursClose) {
    // A smooth gradient of 64k colours, and a handful of colours kept exact.
    QImage gradient(256, 256, QImage::Format_ARGB32);
    // Every pixel of the gradient differs in red or green, giving 65,536 colours, far more than a
    // palette holds; this is why its allowed error is 16 per channel.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            gradient.setPixel(x, y, qRgb(x, y, (x + y) / 2));
    QImage few(8, 8, QImage::Format_ARGB32);
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(16, 200, 16), qRgb(8, 8, 8)};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            few.setPixel(x, y, colours[(x + y) % 4]);
    // Adds two pixels below alpha 128, one fully clear and one at alpha 100. Both must map to the
    // transparent index even though the second has a colour.
    QImage holed = few;
    holed.setPixel(3, 3, qRgba(0, 0, 0, 0));
    holed.setPixel(4, 4, qRgba(250, 250, 250, 100));

    struct Case {
        const char* what;
        QImage image;
        int worst; // largest difference of a channel
        bool transparent;
    };
    const std::vector<Case> cases = {
        {"gradient", gradient, 16, false},
        {"four colours", few, 0, false},
        {"with a hole", holed, 0, true},
    };
    for (const Case& c : cases) {
        const IndexedImage indexed = quantize(c.image);
        ASSERT_LE(indexed.palette.size(), 256u) << c.what;
        ASSERT_EQ(indexed.pixels.size(),
                  static_cast<std::size_t>(c.image.width() * c.image.height()));
        // transparent is non-negative exactly when the image has pixels below alpha 128.
        EXPECT_EQ(indexed.transparent >= 0, c.transparent) << c.what;
        int worst = 0;
        for (int y = 0; y < c.image.height(); ++y)
            for (int x = 0; x < c.image.width(); ++x) {
                // pixels is row-major: index y * width + x.
                const int index = indexed.pixels[static_cast<std::size_t>(y) *
                                                     static_cast<std::size_t>(c.image.width()) +
                                                 static_cast<std::size_t>(x)];
                const QRgb want = c.image.pixel(x, y);
                // Alpha under 128 is this test's boundary between a dropped pixel and a kept one.
                if (qAlpha(want) < 128) {
                    EXPECT_EQ(index, indexed.transparent) << c.what;
                    continue;
                }
                // No opaque pixel may use the transparent index, or it would vanish when shown.
                ASSERT_NE(index, indexed.transparent) << c.what;
                const QRgb got = indexed.palette[static_cast<std::size_t>(index)];
                worst = std::max({worst, std::abs(qRed(got) - qRed(want)),
                                  std::abs(qGreen(got) - qGreen(want)),
                                  std::abs(qBlue(got) - qBlue(want))});
            }
        EXPECT_LE(worst, c.worst) << c.what;
    }
}

} // namespace
} // namespace lumikko
