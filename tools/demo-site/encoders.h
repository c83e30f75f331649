#pragma once
// The demo site's picture files from raw RGB pixels (8 bits a channel, row
// after row): JPEG with libjpeg, PNG with libpng, GIF with giflib.

#include <string>
#include <vector>

namespace lumikko::demo {

// Baseline at quality 90, or with many_scans progressive in one scan per
// coefficient, component and bit.
std::string encode_jpeg(const std::string& rgb, int width, int height, bool many_scans = false);
std::string encode_png(const std::string& rgb, int width, int height);

// A GIF89a of frames, each width x height and in a palette of its own (no
// global one); each frame shown for its delay (rounded to hundredths of a
// second). With `loop` it plays for ever.
std::string encode_gif(const std::vector<std::string>& rgb_frames, int width, int height,
                       const std::vector<int>& delays_ms, bool loop);

} // namespace lumikko::demo
