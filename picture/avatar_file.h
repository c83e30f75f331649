#pragma once
// The avatar the studio makes: a square cut of a picture at one size, round or
// square, as the file it saves (PNG for a still, GIF for a picture that moves)
// and as the image it copies.

#include "text/text.h"

#include <QImage>
#include <QRect>

#include <stop_token>
#include <string_view>

namespace lumikko {

// What to make: the square in the source's pixels, the side of the result, and
// whether its corners are transparent.
struct AvatarCut {
    QRect crop;
    int size = 160;
    bool round = false;

    bool operator==(const AvatarCut&) const = default;
};

// `source` cut, brought to size and rounded as `cut` says; null for a null source.
QImage avatar_image(const QImage& source, const AvatarCut& cut);

// An image as PNG bytes; empty when it is null.
Bytes png_bytes(const QImage& image);

struct AvatarFile {
    enum class Kind {
        png,         // a still picture
        gif,         // every frame of a picture that moves
        over_budget, // a picture that moves, past the animations' budgets: nothing made
        failed,      // the bytes do not decode, or the stop was requested
    };
    Kind kind = Kind::failed;
    Bytes bytes;    // the file
    QImage first;   // the result, or its first frame
    int frames = 0; // in the file

    // "png" or "gif"; empty when there is no file.
    std::string_view extension() const;
};

// The result's frames of a picture of `frames` frames kept within the
// animations' budgets (max_animation_frames, max_animation_bytes)?
bool within_animation_budget(int frames, int size);

// The file for `cut` of the picture in `bytes`. Work for a worker: a picture
// that moves is decoded frame by frame at its own size, each frame cut and
// scaled before the next is read.
AvatarFile make_avatar_file(const Bytes& bytes, const AvatarCut& cut, std::stop_token stop = {});

} // namespace lumikko
