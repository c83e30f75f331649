#pragma once
// The demo site's avatars, drawn in code: a face, an animal, a landscape, a
// flower, tiles or a night sky in one of a dozen palettes, every stroke picked
// by the seed, so that the same seed always gives the same pixels.

#include "tools/demo-site/catalogue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumikko::demo {

// The avatar, width x height: RGB, 8 bits a channel, row after row.
std::string draw_avatar(int width, int height, Style style, std::uint64_t seed);

// A photo that is not square: a landscape filling width x height, and the
// avatar of `style` in a round frame, three quarters of the shorter side, in
// the middle or (off_centre) towards the top-left corner, for cropping.
std::string draw_photo(int width, int height, Style style, std::uint64_t seed, bool off_centre);

// The same avatar with a bright disc going round it: animated_avatar_frames
// frames, each shown delay_ms (100 to 200 ms).
struct MovingAvatar {
    std::vector<std::string> frames; // RGB as draw_avatar's
    int delay_ms = 100;
};
inline constexpr int animated_avatar_frames = 8;
MovingAvatar draw_moving_avatar(int width, int height, Style style, std::uint64_t seed);

} // namespace lumikko::demo
