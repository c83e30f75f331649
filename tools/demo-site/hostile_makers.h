#pragma once
// The hostile site's bytes, one maker for each way an answer can hurt: pictures
// that claim more than they hold or cost far more to decode than to send, and
// bodies that are no page, nest without end or break their text encoding.
// hostile.h places them under the addresses the program asks for; tests and
// benchmarks make them here directly.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumikko::demo {

// A few hundred bytes of JPEG whose frame header claims width x height; the
// data covers a few blocks, a decoder fills in the rest.
std::string bomb_jpeg(int width, int height);
// A PNG that really is width x height, in bands that deflate squeezes to a few
// hundred kilobytes at most.
std::string bomb_png(int width, int height);
// A progressive JPEG of width x height written in many scans: one per
// coefficient, component and bit of successive approximation.
std::string many_scan_jpeg(int width, int height);
// A real JPEG of noise, made up with comment segments to exactly `size` bytes.
std::string heavy_jpeg(std::size_t size);

// A GIF of `frames` frames of side x side pixels, played for ever: little to
// send, a great deal to decode.
std::string many_frame_gif(int side, int frames);
// A small GIF of two frames whose logical screen claims width x height.
std::string lying_gif(int width, int height);

// Every byte a body may have: the heavy pictures are this large.
inline constexpr std::size_t heavy_picture_bytes = 16u * 1024 * 1024;

// Bytes that are no picture and no page: every value, zero bytes and broken
// UTF-8 included, with the markers the program cuts pages with strewn among them.
std::string garbage(std::uint64_t seed, std::size_t size);
// Tags opened and never closed, `depth` deep: deeper than any parser's stack should go.
std::string nested_tags(int depth);
// Advertising lines for a side bar, as many bytes as asked (whole lines).
std::string filler(std::size_t size);
// Where to cut a page that holds filler of at least 200 kB: inside a character
// of its text, well after what comes before it.
std::size_t cut_inside_filler(std::string_view html);
// The update notice in broken GBK: a lead byte with no trail, bytes GBK never
// uses, a lead byte taking the address's closing bracket, a zero byte, a
// character cut off at the end.
std::string broken_gbk_notice(std::string_view announce, std::string_view origin);

} // namespace lumikko::demo
