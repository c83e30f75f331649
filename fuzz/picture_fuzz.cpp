// The picture decoder on any bytes: it returns an image or nothing, never an
// image past the size limits, and asked for a box no more than the box; the
// frames of a picture that moves are of one size within the box, each with its
// delay, and within the budget. Its memory is bounded by scripts/fuzz
// (-malloc_limit_mb).

#include "fuzz/fuzz_support.h"
#include "picture/animation.h"
#include "picture/decoder.h"

#include <cstdint>

using namespace lumikko;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes bytes(reinterpret_cast<const char*>(data), size);
    const QSize slot(150, 150);
    const Animation moving = decode_animation(bytes, PictureFit::clipped(slot));
    if (!moving.empty()) {
        FUZZ_CHECK(moving.delays_ms.size() == moving.frames.size());
        FUZZ_CHECK(moving.frames.size() <= static_cast<std::size_t>(max_animation_frames));
        FUZZ_CHECK(moving.bytes() <= max_animation_bytes);
        for (std::size_t k = 0; k < moving.frames.size(); ++k) {
            FUZZ_CHECK(moving.frames[k].size() == moving.frames.front().size());
            FUZZ_CHECK(moving.delays_ms[k] >= min_frame_delay_ms);
        }
        const QSize shown = moving.frames.front().size();
        FUZZ_CHECK(!shown.isEmpty() && shown.width() <= slot.width() &&
                   shown.height() <= slot.height());
    }
    const QImage image = decode_picture(bytes);
    if (image.isNull())
        return 0;
    FUZZ_CHECK(image.width() > 0 && image.height() > 0);
    FUZZ_CHECK(image.width() <= max_picture_side && image.height() <= max_picture_side);
    FUZZ_CHECK(static_cast<long long>(image.width()) * image.height() <= max_picture_pixels);

    // A grid slot's worth: what decodes whole also decodes small, within the box.
    // The one exception is by design: a picture that some decoders must hold
    // whole to shrink (an interlaced PNG, a GIF, a BMP) is refused small when
    // holding it would pass the decoder's budget.
    const bool held_whole_over_budget = static_cast<long long>(image.width()) * image.height() * 4 >
                                        static_cast<long long>(max_decoder_memory);
    const QSize box(120, 120);
    for (const PictureFit fit : {PictureFit::stretched(box), PictureFit::fitted(box)}) {
        const QImage small = decode_picture(bytes, fit);
        if (small.isNull()) {
            FUZZ_CHECK(held_whole_over_budget);
            continue;
        }
        FUZZ_CHECK(small.width() <= box.width() && small.height() <= box.height());
    }
    return 0;
}
