#pragma once
// Animated GIF files written with giflib. Safe on any thread: each frame gets a
// palette of its own from our median cut (giflib's own quantizer keeps state
// between calls and cannot run on two threads at once).

#include "text/text.h"

#include <QImage>

#include <vector>

namespace lumikko {

// The file for `frames` (all of one size, any format Qt converts), frame k shown
// `delays_ms[k]` (kept to the GIF's hundredths of a second), played `loops`
// times through (-1 for ever, as FrameReader::loops gives it). Pixels less than
// half opaque come out transparent. Empty when there are no frames, they differ
// in size, a delay is missing, or giflib fails.
Bytes write_gif(const std::vector<QImage>& frames, const std::vector<int>& delays_ms, int loops);

// An image's colours cut to at most `colours` (2..256) by median cut: the palette
// (opaque RGB) and, per pixel, its index. Pixels less than half opaque, when
// there are any, take an index of their own after the opaque colours.
struct IndexedImage {
    std::vector<QRgb> palette;
    std::vector<unsigned char> pixels; // row by row, width x height
    int width = 0;
    int height = 0;
    int transparent = -1; // the index of the transparent pixels; -1 when none
};
IndexedImage quantize(const QImage& image, int colours = 256);

} // namespace lumikko
