#include "picture/animation.h"
#include "picture/decoder.h"
#include "tests/support/qt_support.h"
#include "tools/demo-site/avatar_drawing.h"
#include "tools/demo-site/encoders.h"
#include "tools/demo-site/hostile_makers.h"
#include "tools/demo-site/pictures.h"

#include <gtest/gtest.h>

#include <stop_token>
#include <string>
#include <vector>

namespace lumikko {
namespace {

// A GIF of `count` frames of w x h, frame k one flat grey of its own.
Bytes flat_gif(int w, int h, int count, std::vector<int> delays = {}, bool loop = true) {
    std::vector<std::string> frames;
    frames.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        frames.emplace_back(static_cast<std::size_t>(w) * h * 3,
                            static_cast<char>(40 + (k * 170 / std::max(1, count - 1))));
    if (delays.empty())
        delays.assign(static_cast<std::size_t>(count), 150);
    return demo::encode_gif(frames, w, h, delays, loop);
}

Bytes demo_avatar(int side) {
    demo::PictureSpec spec;
    spec.format = demo::PictureFormat::gif;
    spec.width = spec.height = side;
    spec.seed = 15;
    return demo::picture(spec);
}

TEST(DecodeAnimation, EveryFrameAtTheSizeShown) {
    const Bytes gif = demo_avatar(200);
    ASSERT_EQ(gif.substr(0, 6), "GIF89a");
    struct Case {
        PictureFit fit;
        QSize frame;
    };
    const std::vector<Case> cases = {
        {{}, {200, 200}},
        {PictureFit::clipped({150, 150}), {150, 150}},
        {PictureFit::fitted({120, 120}), {120, 120}},
        {PictureFit::fitted({300, 300}), {200, 200}}, // never enlarged
        {PictureFit::stretched({160, 100}), {160, 100}},
    };
    for (const Case& c : cases) {
        const Animation animation = decode_animation(gif, c.fit);
        ASSERT_EQ(animation.frames.size(), std::size_t{demo::animated_avatar_frames});
        ASSERT_EQ(animation.delays_ms.size(), animation.frames.size());
        EXPECT_EQ(animation.loops, -1);
        for (std::size_t k = 0; k < animation.frames.size(); ++k) {
            EXPECT_EQ(animation.frames[k].size(), c.frame);
            EXPECT_EQ(animation.frames[k].format(), QImage::Format_ARGB32_Premultiplied);
            EXPECT_GE(animation.delays_ms[k], 100);
            EXPECT_LE(animation.delays_ms[k], 200);
            // The disc moves: no frame is the one before it.
            EXPECT_NE(animation.frames[k], animation.frames[(k + 1) % animation.frames.size()]);
        }
        EXPECT_EQ(animation.bytes(),
                  animation.frames.size() * c.frame.width() * c.frame.height() * 4);
    }
}

TEST(DecodeAnimation, DelaysLoopsAndStills) {
    // Frames asking for no delay are shown as browsers show them.
    const Animation quick = decode_animation(flat_gif(8, 8, 3, {0, 10, 170}, false));
    EXPECT_EQ(quick.delays_ms,
              (std::vector<int>{default_frame_delay_ms, default_frame_delay_ms, 170}));
    EXPECT_EQ(quick.loops, 0); // played once
    // The palette's nearest greys.
    EXPECT_TRUE(test::near(quick.frames[0].pixel(1, 1), qRgb(40, 40, 40), 20));
    EXPECT_TRUE(test::near(quick.frames[2].pixel(1, 1), qRgb(210, 210, 210), 20));

    // Nothing to play: one frame, other formats, nothing at all.
    const QImage still = test::filled({8, 8}, Qt::red);
    for (const Bytes& bytes :
         {flat_gif(8, 8, 1), test::encode(still, "JPEG"), test::encode(still, "PNG"),
          test::encode(still, "BMP"), Bytes(), Bytes("GIF89a garbage")})
        EXPECT_TRUE(decode_animation(bytes).empty());
}

TEST(DecodeAnimation, BudgetsAndLimits) {
    struct Case {
        const char* what;
        Bytes bytes;
        PictureFit fit;
        bool plays;     // whether it animates
        bool has_still; // whether decode_picture gives its first frame
    };
    const std::vector<Case> cases = {
        {"small enough", flat_gif(200, 200, 60), PictureFit::clipped({150, 150}), true, true},
        // 60 frames at 200x200 are 9.6 MB.
        {"frames over 8 MiB", flat_gif(200, 200, 60), {}, false, true},
        {"too many frames", flat_gif(2, 2, max_animation_frames + 1), {}, false, true},
        {"many huge frames", demo::many_frame_gif(2048, 200), PictureFit::fitted({120, 120}), false,
         true},
        {"screen claims 65535 a side", demo::lying_gif(65535, 65535),
         PictureFit::fitted({120, 120}), false, false},
        {"screen over the side limit", demo::lying_gif(max_picture_side + 1, 10), {}, false, false},
        {"screen over the pixel limit", demo::lying_gif(8000, 8000), {}, false, false},
    };
    for (const Case& c : cases) {
        const Animation animation = decode_animation(c.bytes, c.fit);
        EXPECT_EQ(!animation.empty(), c.plays) << c.what;
        EXPECT_LE(animation.bytes(), max_animation_bytes) << c.what;
        const QImage still = decode_picture(c.bytes, c.fit);
        EXPECT_EQ(!still.isNull(), c.has_still) << c.what;
        if (!c.fit.box.isEmpty() && !still.isNull()) {
            EXPECT_LE(still.width(), c.fit.box.width()) << c.what;
            EXPECT_LE(still.height(), c.fit.box.height()) << c.what;
        }
    }
}

TEST(DecodeAnimation, CutShortOrStopped) {
    const Bytes gif = flat_gif(40, 40, 6);
    // A file cut short plays the frames it has, or none; it never crashes.
    for (std::size_t keep = 0; keep < gif.size(); keep += 37) {
        const Animation animation = decode_animation(gif.substr(0, keep));
        EXPECT_LE(animation.frames.size(), 6u);
        EXPECT_EQ(animation.frames.size(), animation.delays_ms.size());
    }
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(decode_animation(gif, {}, stop.get_token()).empty());
    EXPECT_TRUE(decode_frame(gif, 3, stop.get_token()).isNull());
}

TEST(DecodeFrame, TheFrameAtItsOwnSize) {
    const Bytes gif = demo_avatar(200);
    const Animation whole = decode_animation(gif);
    ASSERT_FALSE(whole.empty());
    for (int k : {0, 3, demo::animated_avatar_frames - 1}) {
        const QImage frame = decode_frame(gif, k);
        ASSERT_EQ(frame.size(), QSize(200, 200)) << k;
        EXPECT_EQ(frame.convertToFormat(QImage::Format_ARGB32),
                  whole.frames[static_cast<std::size_t>(k)].convertToFormat(QImage::Format_ARGB32))
            << k;
    }
    EXPECT_TRUE(decode_frame(gif, demo::animated_avatar_frames).isNull());
    // A still picture has its first frame only.
    const Bytes jpeg = test::encode(test::filled({9, 7}, Qt::blue), "JPEG");
    EXPECT_EQ(decode_frame(jpeg, 0).size(), QSize(9, 7));
    EXPECT_TRUE(decode_frame(jpeg, 1).isNull());
    EXPECT_TRUE(decode_frame(demo::lying_gif(65535, 65535), 1).isNull());
}

} // namespace
} // namespace lumikko
