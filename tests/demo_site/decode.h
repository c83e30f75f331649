#pragma once
// Decoding pictures the demo site serves, with the real codecs.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumikko::demo::test {

struct Decoded {
    int width = 0;
    int height = 0;
    std::string rgb; // 3 bytes a pixel
};

std::optional<Decoded> decode_jpeg(std::string_view bytes);
std::optional<Decoded> decode_png(std::string_view bytes);

// A GIF as giflib reads it: its logical screen, every frame painted over the
// ones before (3 bytes a pixel), each frame's delay, and whether it plays for ever.
struct DecodedGif {
    int width = 0;
    int height = 0;
    std::vector<std::string> frames;
    std::vector<int> delays_ms;
    bool loops_for_ever = false;
};
std::optional<DecodedGif> decode_gif(std::string_view bytes);

// What a GIF claims, read without decoding a pixel: its logical screen, its
// frame count and its largest frame.
struct GifOutline {
    int width = 0;
    int height = 0;
    int frames = 0;
    int largest_frame_width = 0;
    int largest_frame_height = 0;
};
std::optional<GifOutline> outline_gif(std::string_view bytes);

} // namespace lumikko::demo::test
