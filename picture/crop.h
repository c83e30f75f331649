#pragma once
// A square cut from a picture, as a chat shows an avatar: where the square lies
// in the picture's own pixels, the square brought to one of the sizes a chat
// keeps, and the round form for programs that do not round pictures themselves.
// Pure values and QImage work: safe on any thread.

#include <QImage>
#include <QRect>
#include <QSize>

#include <array>

namespace lumikko {

// No square smaller than this many source pixels a side (a picture smaller than
// that gives its shorter side).
inline constexpr int min_crop_side = 40;

// The sizes of the result, largest first.
inline constexpr std::array<int, 3> avatar_sizes = {640, 160, 100};

// A square inside a picture of a given size, in the picture's pixels. Every
// change keeps it whole inside the picture and no smaller than min_crop_side.
class CropFrame {
public:
    CropFrame() = default;
    // The largest centred square.
    explicit CropFrame(QSize picture);

    QRect rect() const { return rect_; }
    QSize picture() const { return picture_; }
    bool empty() const { return rect_.isEmpty(); }
    int side() const { return rect_.width(); }
    // The smallest and largest side the square can have in this picture.
    int min_side() const;
    int max_side() const;

    // Back to the largest centred square.
    void reset();
    // Moves it by (dx, dy) pixels, stopping at the picture's edges.
    void move_by(int dx, int dy);
    // Puts its top-left corner at `top_left`, or as near as the edges allow.
    void move_to(QPoint top_left);
    // Makes its side `side` (within the limits) around the same centre, shifted
    // back inside the picture where the larger square would pass an edge.
    void set_side(int side);
    // Scales its side by `factor` (above 1 grows), at least one pixel either way.
    void scale_by(double factor);

private:
    QSize picture_;
    QRect rect_;
};

// The size of the result offered first for a crop of `crop_side` source pixels:
// the largest of avatar_sizes not above twice that, else the smallest.
int default_avatar_size(int crop_side);

// The square `crop` of `source` at `size` x `size` pixels, ARGB32 premultiplied:
// averaged over the source pixels each result pixel covers when it shrinks,
// smoothly interpolated when it grows. Null for a null source or an empty crop.
QImage crop_scaled(const QImage& source, QRect crop, int size);

// `square` with everything outside its inscribed circle transparent (the edge
// antialiased), ARGB32 premultiplied.
QImage round_masked(const QImage& square);

} // namespace lumikko
