/*
 * Builds animated GIFs in memory with giflib. encode_gif opens an encoder whose output function
 * appends to a string, writes the screen descriptor and, if asked, a looping extension, then hands
 * each RGB frame to put_frame. put_frame quantizes the frame to a colour map of its own and writes
 * its delay and rows. animated_avatar renders a still, copies it once per frame, paints an
 * orbiting disc on each copy and passes the frames to encode_gif. Any giflib failure along the way
 * makes encode_gif return an empty string instead of a partial file.
 */
#include "tools/demo-site/animated.h"

#include "tools/demo-site/pictures.h"
#include "tools/demo-site/seed.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>

namespace lumikko::demo {

namespace {

// giflib output callback. UserData is the std::string handed to EGifOpen in encode_gif, so every
// encoded byte is appended to `out`. Returning `length` tells giflib the whole block was accepted.
int write_to_string(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    return length;
}

// Deleter for the encoder in encode_gif: every early return there still closes and frees the
// encoder, and the close result is discarded.
struct GifCloser {
    void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
};

struct MapFreer {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// Writes the application extension that asks players to repeat the animation. The three-byte
// sub-block is id 1 followed by a little-endian loop count of 0, which means no limit. Each put
// must succeed in turn, and && stops at the first failure.
bool put_loop_forever(GifFileType* gif) {
    static constexpr GifByteType name[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static constexpr GifByteType forever[] = {1, 0, 0};
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof name, name) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof forever, forever) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

// A frame in a palette of its own, the 256 colours that suit it best.
bool put_frame(GifFileType* gif, const std::string& rgb, int width, int height, int delay_ms) {
    // rgb must hold at least 3 × width × height bytes, packed R, G, B per pixel in row order. The
    // quantizer takes separate channel planes, hence the split below.
    const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<GifByteType> red(pixels), green(pixels), blue(pixels), indices(pixels);
    for (std::size_t k = 0; k < pixels; ++k) {
        red[k] = static_cast<GifByteType>(rgb[3 * k]);
        green[k] = static_cast<GifByteType>(rgb[3 * k + 1]);
        blue[k] = static_cast<GifByteType>(rgb[3 * k + 2]);
    }
    // In/out argument: it asks for 256 colours and the quantizer may report fewer. The map below
    // is still built with 256 entries, and any unused ones stay zeroed from the {} initialiser.
    int colours = 256;
    std::array<GifColorType, 256> palette{};
    {
        // giflib's quantizer sorts through a file-level variable: two frames
        // quantized at once, on two of the site's threads, come out mixed, and
        // the same address would serve different bytes.
        static std::mutex quantizer;
        const std::lock_guard lock(quantizer);
        if (GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height), &colours,
                              red.data(), green.data(), blue.data(), indices.data(),
                              palette.data()) != GIF_OK)
            return false;
    }
    // Freed by MapFreer on every return. A null map is caught in the same test as the extension
    // and descriptor writes.
    const std::unique_ptr<ColorMapObject, MapFreer> map(GifMakeMapObject(256, palette.data()));

    GraphicsControlBlock control{};
    // Leaves each frame in place. Every frame covers the full screen from (0,0), so nothing of the
    // previous one shows through.
    control.DisposalMode = DISPOSE_DO_NOT;
    // GIF delays count hundredths of a second, rounded to the nearest: 120 ms gives 12, 125 ms
    // gives 13 and 4 ms gives 0.
    control.DelayTime = (delay_ms + 5) / 10;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const auto size = EGifGCBToExtension(&control, extension);
    if (!map ||
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(size), extension) !=
            GIF_OK ||
        EGifPutImageDesc(gif, 0, 0, width, height, false, map.get()) != GIF_OK)
        return false;
    // Rows are written top to bottom, `width` indices each, because the image descriptor above is
    // not interlaced.
    for (int y = 0; y < height; ++y)
        if (EGifPutLine(gif, indices.data() + static_cast<std::size_t>(y) * width, width) != GIF_OK)
            return false;
    return true;
}

// Paints a disc of `colour` at (cx, cy) with radius r, softly edged.
void disc(std::string& rgb, int width, int height, float cx, float cy, float r,
          std::array<unsigned char, 3> colour) {
    // Visits only the disc's bounding square plus a pixel of margin, clipped to the image,
    // measuring from pixel centres at +0.5.
    for (int y = std::max(0, static_cast<int>(cy - r - 1));
         y < std::min(height, static_cast<int>(cy + r + 2)); ++y)
        for (int x = std::max(0, static_cast<int>(cx - r - 1));
             x < std::min(width, static_cast<int>(cx + r + 2)); ++x) {
            const float d =
                std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
            // Coverage ramps over one pixel at the rim. With r = 7, a pixel at d = 7 gets 0.5, d ≤
            // 6.5 gets the full colour and d ≥ 7.5 is left unchanged.
            const float cover = std::clamp(r - d + 0.5f, 0.f, 1.f);
            auto* p = reinterpret_cast<unsigned char*>(rgb.data()) +
                      (static_cast<std::size_t>(y) * width + x) * 3;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<unsigned char>(p[c] + (colour[c] - p[c]) * cover);
        }
}

} // namespace

std::string encode_gif(const std::vector<std::string>& rgb_frames, int width, int height,
                       const std::vector<int>& delays_ms, bool loop) {
    std::string out;
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&out, write_to_string, &error));
    if (!gif)
        return {};
    // Marks the stream as GIF89a, which the graphics-control and application extensions need.
    EGifSetGifVersion(gif.get(), true);
    // No global palette: each frame brings its own.
    if (EGifPutScreenDesc(gif.get(), width, height, 8, 0, nullptr) != GIF_OK ||
        (loop && !put_loop_forever(gif.get())))
        return {};
    // Frames beyond the end of delays_ms are shown for 100 ms.
    for (std::size_t k = 0; k < rgb_frames.size(); ++k)
        if (!put_frame(gif.get(), rgb_frames[k], width, height,
                       k < delays_ms.size() ? delays_ms[k] : 100))
            return {};
    // Closing writes the trailer.
    if (EGifCloseFile(gif.release(), &error) != GIF_OK)
        return {};
    return out;
}

std::string animated_avatar(const PictureSpec& spec) {
    const std::string still = render_rgb(spec);
    detail::Rng rng(detail::mix(spec.seed, detail::fnv1a("moving")));
    // Draws from a stream of its own, seeded from the picture's seed mixed with a fixed tag, so
    // the draws behind the still are not disturbed. The delay is 100 ms plus a multiple of 20.
    const int delay_ms = 100 + 20 * rng.below(6);
    constexpr std::array<std::array<unsigned char, 3>, 4> colours{
        {{255, 255, 255}, {255, 214, 0}, {255, 64, 129}, {0, 200, 255}}};
    const auto colour = colours[static_cast<std::size_t>(rng.below(colours.size()))];
    const float side = static_cast<float>(std::min(spec.width, spec.height));
    std::vector<std::string> frames;
    for (int k = 0; k < animated_avatar_frames; ++k) {
        std::string frame = still;
        // Frame k sits k eighths of a turn round. The disc orbits at 0.32 of the shorter side from
        // the centre, with a radius of 0.11 of it; for a 64×64 picture, frame 0's disc is centred
        // at (52.48, 32) with radius 7.04.
        const double turn = 2 * std::numbers::pi * k / animated_avatar_frames;
        disc(frame, spec.width, spec.height,
             static_cast<float>(spec.width / 2.0 + std::cos(turn) * side * 0.32),
             static_cast<float>(spec.height / 2.0 + std::sin(turn) * side * 0.32), side * 0.11f,
             colour);
        frames.push_back(std::move(frame));
    }
    return encode_gif(frames, spec.width, spec.height,
                      std::vector<int>(animated_avatar_frames, delay_ms), true);
}

} // namespace lumikko::demo
