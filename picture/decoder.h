#pragma once
// Turns downloaded picture bytes into an image. Safe on any thread. JPEG goes
// through libjpeg-turbo, PNG through libpng, anything else through QImageReader.
//
// The bytes come from a site we do not control, so every decode is bounded:
// pictures over max_picture_side pixels a side or max_picture_pixels in all are
// refused before their pixels are decoded; a decoder's own working memory stays
// under max_decoder_memory; a stop ends a decode in progress; and a caller that
// shows the picture small asks for no more than it shows.

#include "text/text.h"

#include <QImage>
#include <QSize>

#include <cstddef>
#include <stop_token>

namespace lumikko {

inline constexpr int max_picture_side = 8192;
inline constexpr long long max_picture_pixels = 32LL * 1000 * 1000;
inline constexpr std::size_t max_decoder_memory = 64u * 1024 * 1024;

// How much of a picture is needed.
struct PictureFit {
    enum class Mode {
        whole,    // the picture at its own size
        fit,      // fitted into `box` keeping its proportions, never enlarged
        stretch,  // no wider and no taller than `box` (it will be stretched over it)
        top_left, // the part of `box` size from the top-left corner, at its own size
    };
    Mode mode = Mode::whole;
    QSize box;

    static PictureFit fitted(QSize box) { return {Mode::fit, box}; }
    static PictureFit stretched(QSize box) { return {Mode::stretch, box}; }
    static PictureFit clipped(QSize box) { return {Mode::top_left, box}; }
};

// A null image when the bytes are empty, do not decode, are too large for the
// limits above, or the stop was requested before the decode ended.
QImage decode_picture(const Bytes& bytes, PictureFit fit = {}, std::stop_token stop = {});

} // namespace lumikko
