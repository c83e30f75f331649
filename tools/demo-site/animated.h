#pragma once
// Animated GIF pictures of the demo site, written with giflib: avatars that
// move, and the hostile site's GIFs.

#include <string>
#include <vector>

namespace lumikko::demo {

struct PictureSpec;

// A GIF89a of frames of raw RGB pixels (8 bits a channel), each width x height
// and in a palette of its own (no global one); each frame shown for its delay
// (rounded to hundredths of a second). With `loop` it plays for ever.
std::string encode_gif(const std::vector<std::string>& rgb_frames, int width, int height,
                       const std::vector<int>& delays_ms, bool loop);

// The avatar of `spec` with a bright disc going round it: eight frames, each
// 100 to 200 ms, played for ever.
std::string animated_avatar(const PictureSpec& spec);
inline constexpr int animated_avatar_frames = 8;

} // namespace lumikko::demo
