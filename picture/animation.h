#pragma once
// Pictures that move (GIF, and animated WebP where Qt can read it): every frame
// decoded at the size shown, on the worker that decodes the still pictures, so
// that playing one is only painting. Bounded like a still picture, per frame,
// and in all: the frames of one animation stay under max_animation_bytes.

#include "picture/decoder.h"
#include "text/text.h"

#include <QImage>

#include <cstddef>
#include <memory>
#include <stop_token>
#include <vector>

namespace lumikko {

// Beyond these an animation shows its first frame, still.
inline constexpr std::size_t max_animation_bytes = 8u * 1024 * 1024;
inline constexpr int max_animation_frames = 256;
// Every frame of a GIF is decoded at the size of its logical screen before it is
// brought to the size shown: many huge frames are refused before that work.
inline constexpr long long max_animation_work_pixels = 100LL * 1000 * 1000;
// Frames asking for less are shown this long, as browsers do: a GIF written
// with no delay neither races nor keeps the UI thread busy.
inline constexpr int min_frame_delay_ms = 20;
inline constexpr int default_frame_delay_ms = 100;

struct Animation {
    std::vector<QImage> frames; // all of one size, ARGB32 premultiplied
    std::vector<int> delays_ms; // one for each frame
    int loops = -1;             // times it plays through; -1 for ever

    // Fewer than two frames: nothing to play.
    bool empty() const { return frames.size() < 2; }
    std::size_t bytes() const;
};

// The frames of the picture in `bytes` brought to `fit`; empty when it is a
// still picture, does not decode, is too large for the picture limits (checked
// on the declared size before any frame, and on every frame), passes one of the
// budgets above, or the stop was requested.
Animation decode_animation(const Bytes& bytes, PictureFit fit = {}, std::stop_token stop = {});

// The frames of a picture with more than one frame at its own size, read in
// order, each with the delay its file gives it: for work on every frame that
// keeps none of them whole. Bounded by the picture limits, max_animation_frames
// and max_animation_work_pixels (not by max_animation_bytes: the caller keeps
// what it makes of the frames, and bounds that).
class FrameReader {
public:
    // `bytes` must outlive the reader.
    explicit FrameReader(const Bytes& bytes);
    ~FrameReader();
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    // False for a still picture, bytes that do not decode, or an animation past
    // the limits by what it declares.
    bool ok() const;
    int count() const;
    // Times it plays through; -1 for ever.
    int loops() const;
    // The next frame (ARGB32 premultiplied) and its delay as written; null at the
    // end, or when a frame passes the limits.
    QImage next(int& delay_ms);

    // What it reads with (animation.cpp's decoders share it).
    struct Source;

private:
    std::unique_ptr<Source> source_;
};

// Frame `index` (from 0) of the picture at its own size, for the clipboard; for
// a still picture, index 0 is the picture. Null when it does not decode or
// there is no such frame.
QImage decode_frame(const Bytes& bytes, int index, std::stop_token stop = {});

} // namespace lumikko
