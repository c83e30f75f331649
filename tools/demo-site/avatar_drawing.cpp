/*
 * Paints seeded decorative pictures as raw 8-bit RGB. draw_avatar picks a palette with the first
 * draw of a seeded Rng, then hands the Canvas and the rest of the stream to one painter per style.
 * Each painter sets a background and layers shapes back to front; shapes are signed distance
 * functions over the unit square, which Canvas::fill turns into anti-aliased coverage. draw_photo
 * pastes one avatar as a soft-edged disc onto a landscape, and draw_moving_avatar copies one
 * avatar into frames with a disc circling it. Every picture depends on the exact order of Rng
 * calls, so inserting, removing or reordering a draw changes all later pictures for the same seed.
 */
#include "tools/demo-site/avatar_drawing.h"

#include "tools/demo-site/seed.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace lumikko::demo {

using detail::fnv1a;
using detail::mix;
using detail::Rng;

namespace {

// ---- colours and the canvas ------------------------------------------------

struct Color {
    float r, g, b;
};

// Unpacks 0xRRGGBB into channels from 0 to 1. For example, 0xFF8FA3 gives r = 1, g = 143/255 ≈
// 0.56 and b = 163/255 ≈ 0.64.
constexpr Color hex(std::uint32_t v) {
    return {static_cast<float>((v >> 16) & 255) / 255.f, static_cast<float>((v >> 8) & 255) / 255.f,
            static_cast<float>(v & 255) / 255.f};
}

constexpr Color white = hex(0xFFFFFF);
constexpr Color ink = hex(0x2B2530);

// Linear mix: t = 0 gives a, t = 1 gives b. t is not clamped, so values outside 0..1 extrapolate;
// fill passes a clamped coverage.
Color blend(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Five colours from light to dark that go together.
using Palette = std::array<Color, 5>;

// Built once, on the first call, as a function-local static. draw_avatar picks an entry by index,
// so adding or reordering palettes changes which palette each seed gets. The painters rely on each
// palette running from light p[0] to dark p[4].
const std::vector<Palette>& palettes() {
    static const std::vector<Palette> all{
        {hex(0xFFF0F3), hex(0xFFCCD5), hex(0xFF8FA3), hex(0xC9184A), hex(0x590D22)}, // sakura
        {hex(0xF1FAEE), hex(0xD8F3DC), hex(0x95D5B2), hex(0x52B788), hex(0x1B4332)}, // mint
        {hex(0xE0FBFC), hex(0xC2DFE3), hex(0x9DB4C0), hex(0x5C6B73), hex(0x253237)}, // mist
        {hex(0xFFE5D9), hex(0xFFCAD4), hex(0xF4ACB7), hex(0x9D8189), hex(0x4A3B45)}, // blush
        {hex(0xF3E8FF), hex(0xDCC6F5), hex(0xB69CE0), hex(0x7B61A8), hex(0x3C2A5C)}, // lavender
        {hex(0xE3F2FD), hex(0xBBDEFB), hex(0x90CAF9), hex(0x42A5F5), hex(0x0D47A1)}, // sky
        {hex(0xFFF4E6), hex(0xFFD8A8), hex(0xFFA94D), hex(0xE8590C), hex(0x5C2B0B)}, // apricot
        {hex(0xE9F5DB), hex(0xCFE1B9), hex(0x97A97C), hex(0x718355), hex(0x3A4A2B)}, // moss
        {hex(0xF8EDEB), hex(0xF9DCC4), hex(0xF4A261), hex(0xE76F51), hex(0x264653)}, // dusk
        {hex(0xE6FFFA), hex(0xB2F5EA), hex(0x4FD1C5), hex(0x319795), hex(0x234E52)}, // lagoon
        {hex(0xFFFBE6), hex(0xFFF3B0), hex(0xE9C46A), hex(0x2A9D8F), hex(0x264653)}, // lemon
        {hex(0xFCE4EC), hex(0xF8BBD0), hex(0xCE93D8), hex(0x8E24AA), hex(0x311B45)}, // berry
    };
    return all;
}

float clamp01(float x) {
    return std::clamp(x, 0.f, 1.f);
}
float len(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// Shapes are signed distance functions over the unit square (0..1 both ways),
// negative inside; the canvas turns the distance into anti-aliased coverage.
class Canvas {
public:
    // Starts all white, row-major, one Color per pixel.
    Canvas(int width, int height)
        : w_(width)
        , h_(height)
        , px_(static_cast<std::size_t>(width) * height, white) {}

    // Overwrites every pixel with colour_at(u, v), so it must come before any fill.
    template <class F> void background(F colour_at) {
        for (int j = 0; j < h_; ++j)
            for (int i = 0; i < w_; ++i)
                px_[static_cast<std::size_t>(j) * w_ + i] = colour_at(u(i), v(j));
    }

    // soft widens the edge (in unit lengths) for glows and blush.
    template <class Sdf> void fill(Sdf sdf, Color c, float alpha = 1.f, float soft = 0.f) {
        // The anti-aliasing band is one pixel wide, measured in unit lengths from the width only,
        // plus `soft`. For a 64-pixel width it is 1/64 ≈ 0.0156: pixels with d ≥ 0.0078 are
        // skipped, d = 0 gets half cover and d ≤ −0.0078 gets full cover.
        const float edge = 1.f / static_cast<float>(w_) + soft;
        for (int j = 0; j < h_; ++j) {
            for (int i = 0; i < w_; ++i) {
                const float d = sdf(u(i), v(j));
                if (d >= edge * 0.5f)
                    continue;
                // Coverage falls from 1 to 0 across the band, and alpha scales it for translucent
                // shapes.
                const float cover = clamp01(0.5f - d / edge) * alpha;
                Color& p = px_[static_cast<std::size_t>(j) * w_ + i];
                p = blend(p, c, cover);
            }
        }
    }

    // Clamps each channel to 0..1 and rounds it to 0..255, three bytes per pixel in R, G, B order
    // and row-major, which is the layout the GIF and photo code index into.
    std::string rgb() const {
        std::string out(px_.size() * 3, '\0');
        for (std::size_t k = 0; k < px_.size(); ++k) {
            out[k * 3] = static_cast<char>(std::lround(clamp01(px_[k].r) * 255.f));
            out[k * 3 + 1] = static_cast<char>(std::lround(clamp01(px_[k].g) * 255.f));
            out[k * 3 + 2] = static_cast<char>(std::lround(clamp01(px_[k].b) * 255.f));
        }
        return out;
    }

private:
    // Pixel centres in unit coordinates: column 0 of 64 is at 0.0078. v grows downward, so larger
    // y is lower in the picture. A non-square canvas stretches shapes, because x and y scale
    // separately.
    float u(int i) const { return (static_cast<float>(i) + 0.5f) / static_cast<float>(w_); }
    float v(int j) const { return (static_cast<float>(j) + 0.5f) / static_cast<float>(h_); }

    int w_, h_;
    std::vector<Color> px_;
};

// ---- shapes -----------------------------------------------------------------

auto circle(float cx, float cy, float r) {
    // Exact distance: negative inside, zero on the rim.
    return [=](float x, float y) { return len(x - cx, y - cy) - r; };
}

// Rotated ellipse with an approximate distance k(k − 1)/g, good near the rim, where the coverage
// is decided.
auto ellipse(float cx, float cy, float rx, float ry, float angle = 0.f) {
    const float c = std::cos(angle), s = std::sin(angle);
    return [=](float x, float y) {
        const float dx = (x - cx) * c + (y - cy) * s;
        const float dy = -(x - cx) * s + (y - cy) * c;
        const float k = len(dx / rx, dy / ry);
        const float g = len(dx / (rx * rx), dy / (ry * ry));
        // At the very centre g is near zero; returning minus the smaller radius avoids the
        // division and still counts the point as deep inside.
        if (g < 1e-6f)
            return -std::min(rx, ry);
        return (k - 1.f) * k / g;
    };
}

// Rounded rectangle with half sizes hw and hh and corner radius r. Adding r before the distance
// and subtracting it after keeps the outer extent at hw by hh.
auto box(float cx, float cy, float hw, float hh, float r = 0.f) {
    return [=](float x, float y) {
        const float qx = std::abs(x - cx) - hw + r, qy = std::abs(y - cy) - hh + r;
        return len(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - r;
    };
}

// Capsule round the segment from a to b: h clamps the projection to the segment, so the ends are
// rounded caps of radius r.
auto segment(float ax, float ay, float bx, float by, float r) {
    return [=](float x, float y) {
        const float px = x - ax, py = y - ay, ex = bx - ax, ey = by - ay;
        const float h = clamp01((px * ex + py * ey) / (ex * ex + ey * ey));
        return len(px - ex * h, py - ey * h) - r;
    };
}

// Distance to the nearest edge, signed by whether the point lies inside; `round` grows the
// triangle outward by that amount, softening its corners.
auto triangle(float x0, float y0, float x1, float y1, float x2, float y2, float round = 0.f) {
    return [=](float x, float y) {
        const float e0x = x1 - x0, e0y = y1 - y0, e1x = x2 - x1, e1y = y2 - y1, e2x = x0 - x2,
                    e2y = y0 - y2;
        const float v0x = x - x0, v0y = y - y0, v1x = x - x1, v1y = y - y1, v2x = x - x2,
                    v2y = y - y2;
        auto edge = [](float vx, float vy, float ex, float ey) {
            const float h = clamp01((vx * ex + vy * ey) / (ex * ex + ey * ey));
            const float qx = vx - ex * h, qy = vy - ey * h;
            return qx * qx + qy * qy;
        };
        // Orientation of the corners. Multiplying by it makes the inside test work for either
        // winding.
        const float s = (e0x * e2y - e0y * e2x) < 0.f ? -1.f : 1.f;
        const float d = std::min(
            {edge(v0x, v0y, e0x, e0y), edge(v1x, v1y, e1x, e1y), edge(v2x, v2y, e2x, e2y)});
        // The smallest of the three edge cross products is non-negative only when the point is on
        // the inner side of every edge.
        const float inside = std::min({s * (v0x * e0y - v0y * e0x), s * (v1x * e1y - v1y * e1x),
                                       s * (v2x * e2y - v2y * e2x)});
        // Outside points get +distance and inside points get −distance; `round` then grows the
        // shape.
        return -std::sqrt(d) * (inside < 0.f ? -1.f : 1.f) - round;
    };
}

// Part of a ring: the stroke of a circle, kept below (lower) or above the centre.
auto arc(float cx, float cy, float r, float thickness, bool lower) {
    // Stroke of half-width `thickness` along the circle, intersected with a half-plane through the
    // centre. Since y grows downward, `lower` keeps the part below the centre, which is the smile
    // curve used for mouths.
    return [=](float x, float y) {
        const float ring = std::abs(len(x - cx, y - cy) - r) - thickness;
        return std::max(ring, lower ? cy - y : y - cy);
    };
}

// ---- styles -----------------------------------------------------------------

constexpr std::array skins{hex(0xFFE3D0), hex(0xFCD5B5), hex(0xF5C9A8), hex(0xEBB998),
                           hex(0xFFE8D6)};
// Hair colours, indexed by the Rng in draw_face; their count sets the range of that draw.
constexpr std::array hairs{hex(0x3B2A2A), hex(0x5A3E36), hex(0x2E2A35), hex(0x8C5A3C),
                           hex(0xD98BA8), hex(0x6C7FA8), hex(0xE0B36A)};
constexpr Color blush_pink = hex(0xFF8FA3);

// `count` faint circles scattered over the top fraction `top` of the picture, each 0.03 to 0.09 in
// radius, drawn in white or `tint` with alpha 0.15 to 0.3 and a slightly softened edge.
void scatter_bokeh(Canvas& c, Rng& rng, Color tint, int count, float top) {
    for (int k = 0; k < count; ++k) {
        const float x = static_cast<float>(rng.unit()), y = static_cast<float>(rng.unit()) * top;
        const float r = static_cast<float>(rng.uniform(0.03, 0.09));
        c.fill(circle(x, y, r), rng.chance(0.5) ? white : tint,
               static_cast<float>(rng.uniform(0.15, 0.3)), 0.01f);
    }
}

// Draws back to front: back hair, shoulders, neck, collar, ear accessories or bun, ears, face,
// fringe, side locks, front accessories, eyes, blush, mouth and sometimes glasses. All random
// choices are drawn before any shape except the bokeh, so later draws keep their order whichever
// branches are taken.
void draw_face(Canvas& c, Rng& rng, const Palette& p) {
    const Color top = p[0], bottom = p[1];
    c.background([&](float x, float y) {
        // A soft white glow centred just above the middle, fading to nothing 0.6 away and squared
        // for a gentler falloff.
        const float glow = std::max(0.f, 1.f - len(x - 0.5f, y - 0.45f) / 0.6f);
        return blend(blend(top, bottom, y), white, 0.3f * glow * glow);
    });
    scatter_bokeh(c, rng, p[2], 6, 0.7f);

    const Color skin = skins[rng.below(skins.size())];
    const Color hair = hairs[rng.below(hairs.size())];
    const Color cloth = rng.chance(0.5) ? p[2] : p[3];
    const bool long_hair = rng.chance(0.55);
    const int accessory = rng.below(5);
    // Vertical jitter of ±0.02 for the head; every head part is placed relative to hy.
    const float hy = 0.5f + static_cast<float>(rng.uniform(-0.02, 0.02));
    const float phase = static_cast<float>(rng.uniform(0, 6.28));

    // The long-hair panel comes first so the face and shoulders cover it.
    if (long_hair)
        c.fill(box(0.5f, hy + 0.17f, 0.25f, 0.25f, 0.12f), blend(hair, ink, 0.12f));
    // Centred below the canvas at y = 1.06, so only its top shows, as shoulders.
    c.fill(ellipse(0.5f, 1.06f, 0.36f, 0.28f), cloth);
    c.fill(box(0.5f, hy + 0.23f, 0.045f, 0.07f, 0.02f), blend(skin, hex(0xB07050), 0.12f));
    c.fill(triangle(0.44f, 0.79f, 0.56f, 0.79f, 0.5f, 0.87f, 0.005f),
           blend(skin, hex(0xB07050), 0.08f));
    // Accessory values without a branch here or below draw nothing.
    if (accessory == 1) { // cat ears
        for (float s : {-1.f, 1.f}) {
            c.fill(triangle(0.5f + s * 0.17f, hy - 0.12f, 0.5f + s * 0.13f, hy - 0.3f,
                            0.5f + s * 0.05f, hy - 0.19f, 0.01f),
                   hair);
            c.fill(triangle(0.5f + s * 0.15f, hy - 0.15f, 0.5f + s * 0.13f, hy - 0.25f,
                            0.5f + s * 0.08f, hy - 0.19f),
                   blush_pink, 0.8f);
        }
    } else if (accessory == 2) { // bun
        c.fill(circle(0.5f, hy - 0.25f, 0.075f), hair);
    }
    for (float s : {-1.f, 1.f})
        c.fill(circle(0.5f + s * 0.2f, hy + 0.03f, 0.035f), skin);
    c.fill(ellipse(0.5f, hy, 0.2f, 0.215f), skin);
    // Fringe: the part of a circle slightly larger than the face that lies above a wavy line.
    // Beyond 0.12 from the middle the line drops with slope 2.5, so the hair comes down at the
    // temples; `phase` shifts the waves.
    c.fill(
        [&](float x, float y) {
            const float edge = hy - 0.065f +
                               0.028f * std::abs(std::sin((x - 0.5f) * 22.f + phase)) +
                               std::max(0.f, std::abs(x - 0.5f) - 0.12f) * 2.5f;
            return std::max(circle(0.5f, hy - 0.02f, 0.228f)(x, y), y - edge);
        },
        hair);
    if (long_hair)
        for (float s : {-1.f, 1.f})
            c.fill(box(0.5f + s * 0.195f, hy + 0.1f, 0.03f, 0.13f, 0.03f), hair);
    // Five white petals at 72° steps around the clip's centre, with a yellow heart drawn over
    // them.
    if (accessory == 3) { // flower clip
        const float fx = 0.35f, fy = hy - 0.13f;
        for (int k = 0; k < 5; ++k) {
            const float a = static_cast<float>(k) * 2.f * std::numbers::pi_v<float> / 5.f;
            c.fill(circle(fx + std::cos(a) * 0.025f, fy + std::sin(a) * 0.025f, 0.02f), white);
        }
        c.fill(circle(fx, fy, 0.016f), hex(0xF6C453));
    } else if (accessory == 4) { // bow
        // Two triangles meeting at (bx, by) form the bow, and a darker knot is drawn over the
        // join.
        const float bx = 0.64f, by = hy - 0.16f;
        c.fill(triangle(bx, by, bx - 0.07f, by - 0.04f, bx - 0.07f, by + 0.04f, 0.008f), p[3]);
        c.fill(triangle(bx, by, bx + 0.07f, by - 0.04f, bx + 0.07f, by + 0.04f, 0.008f), p[3]);
        c.fill(circle(bx, by, 0.018f), blend(p[3], ink, 0.2f));
    }

    // Eye colour mixes the palette's darkest entry with ink.
    const Color eye = blend(p[4], ink, 0.5f);
    const bool open = rng.chance(0.7);
    const float ey = hy + 0.045f;
    // Per side: a brow, an eye open with two highlights or closed as an upper arc, and a soft
    // blush under it.
    for (float s : {-1.f, 1.f}) {
        const float ex = 0.5f + s * 0.085f;
        c.fill(segment(ex - 0.025f, ey - 0.06f, ex + 0.025f, ey - 0.063f, 0.005f),
               blend(hair, ink, 0.3f), 0.8f);
        if (open) {
            c.fill(ellipse(ex, ey, 0.024f, 0.032f), eye);
            c.fill(circle(ex + 0.009f, ey - 0.012f, 0.009f), white);
            c.fill(circle(ex - 0.007f, ey + 0.013f, 0.004f), white, 0.7f);
        } else {
            c.fill(arc(ex, ey + 0.012f, 0.026f, 0.0055f, false), eye);
        }
        c.fill(ellipse(0.5f + s * 0.125f, hy + 0.1f, 0.035f, 0.018f), blush_pink, 0.4f, 0.02f);
    }
    // A small arc below its centre reads as a smile.
    c.fill(arc(0.5f, hy + 0.095f, 0.028f, 0.005f, true), hex(0xC0504D));
    if (rng.chance(0.15)) { // glasses
        for (float s : {-1.f, 1.f})
            c.fill(
                [=](float x, float y) {
                    return std::abs(len(x - 0.5f - s * 0.085f, y - ey) - 0.052f) - 0.005f;
                },
                ink, 0.85f);
        c.fill(segment(0.467f, ey, 0.533f, ey, 0.005f), ink, 0.85f);
    }
}

void draw_animal(Canvas& c, Rng& rng, const Palette& p) {
    // Gradient direction from 0.2 to 1.2 radians: t mixes x and y by that angle and is clamped, so
    // the far corner stays at p[1].
    const float angle = static_cast<float>(rng.uniform(0.2, 1.2));
    c.background([&](float x, float y) {
        const float t = clamp01(x * std::sin(angle) + y * std::cos(angle));
        return blend(p[0], p[1], t);
    });
    // A 9×9 dot grid at a 0.14 step, with every other row shifted half a step. It runs past the
    // canvas edge, and fill skips what lies outside.
    const float step = 0.14f;
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 9; ++i)
            c.fill(circle(static_cast<float>(i) * step + (j % 2 ? step / 2 : 0.f),
                          static_cast<float>(j) * step, 0.022f),
                   white, 0.35f);

    constexpr std::array furs{hex(0xF4A261), hex(0xB8B8C2), hex(0xF3E3C8),
                              hex(0x8D6E63), hex(0xFAFAFA), hex(0xE9C46A)};
    const Color fur = furs[rng.below(furs.size())];
    const Color inner = blend(fur, blush_pink, 0.6f);
    const int kind = rng.below(3); // cat, bear, bunny
    const float cy = 0.58f;
    // Each part is drawn twice: a slightly larger shape in this darker colour, then the fur shape
    // over it, leaving a rim; 0.31 against 0.3 for the head gives a rim of 0.01.
    const Color outline = blend(fur, ink, 0.25f);

    if (kind == 0) {
        for (float s : {-1.f, 1.f}) {
            c.fill(triangle(0.5f + s * 0.25f, cy - 0.08f, 0.5f + s * 0.22f, cy - 0.36f,
                            0.5f + s * 0.04f, cy - 0.22f, 0.015f),
                   outline);
            c.fill(triangle(0.5f + s * 0.24f, cy - 0.09f, 0.5f + s * 0.22f, cy - 0.34f,
                            0.5f + s * 0.06f, cy - 0.22f, 0.01f),
                   fur);
            c.fill(triangle(0.5f + s * 0.21f, cy - 0.15f, 0.5f + s * 0.2f, cy - 0.29f,
                            0.5f + s * 0.11f, cy - 0.21f),
                   inner);
        }
    } else if (kind == 1) {
        for (float s : {-1.f, 1.f}) {
            c.fill(circle(0.5f + s * 0.21f, cy - 0.21f, 0.105f), outline);
            c.fill(circle(0.5f + s * 0.21f, cy - 0.21f, 0.095f), fur);
            c.fill(circle(0.5f + s * 0.21f, cy - 0.21f, 0.055f), inner);
        }
    } else {
        for (float s : {-1.f, 1.f}) {
            // Bunny ears tilt outward by ±0.15 radians, mirrored through s.
            c.fill(ellipse(0.5f + s * 0.11f, cy - 0.34f, 0.065f, 0.19f, s * 0.15f), outline);
            c.fill(ellipse(0.5f + s * 0.11f, cy - 0.34f, 0.057f, 0.18f, s * 0.15f), fur);
            c.fill(ellipse(0.5f + s * 0.11f, cy - 0.33f, 0.028f, 0.13f, s * 0.15f), inner);
        }
    }
    c.fill(ellipse(0.5f, cy, 0.31f, 0.28f), outline);
    c.fill(ellipse(0.5f, cy, 0.3f, 0.27f), fur);
    // A lighter muzzle just below the head's centre.
    c.fill(ellipse(0.5f, cy + 0.1f, 0.12f, 0.085f), blend(fur, white, 0.6f));
    for (float s : {-1.f, 1.f}) {
        const float ex = 0.5f + s * 0.115f, ey = cy - 0.02f;
        c.fill(circle(ex, ey, 0.034f), ink);
        c.fill(circle(ex + 0.011f, ey - 0.012f, 0.012f), white);
        c.fill(ellipse(0.5f + s * 0.19f, cy + 0.08f, 0.04f, 0.02f), blush_pink, 0.45f, 0.02f);
        // Two small smile arcs either side of the middle make a w-shaped mouth.
        c.fill(arc(0.5f + s * 0.024f, cy + 0.085f, 0.024f, 0.0045f, true), ink, 0.9f);
        // Cats only: two whiskers per side fanning outward.
        if (kind == 0)
            for (int k = 0; k < 2; ++k)
                c.fill(segment(0.5f + s * 0.15f, cy + 0.07f + static_cast<float>(k) * 0.03f,
                               0.5f + s * 0.32f, cy + 0.045f + static_cast<float>(k) * 0.055f,
                               0.003f),
                       blend(fur, ink, 0.55f), 0.7f);
    }
    // Dark nose for the bear, pink for the others.
    c.fill(ellipse(0.5f, cy + 0.062f, 0.03f, 0.02f), kind == 1 ? ink : hex(0xE5989B));
}

void draw_landscape(Canvas& c, Rng& rng, const Palette& p) {
    const Color sky_top = blend(p[1], p[2], 0.35f);
    // The sky reaches p[0] at y = 0.7 and stays there below.
    c.background([&](float, float y) { return blend(sky_top, p[0], clamp01(y / 0.7f)); });
    const float sx = static_cast<float>(rng.uniform(0.25, 0.75));
    const float sy = static_cast<float>(rng.uniform(0.22, 0.4));
    const float sr = static_cast<float>(rng.uniform(0.08, 0.12));
    const Color sun = blend(p[2], hex(0xFFF1C9), 0.4f);
    // A wide translucent halo with a broad soft edge behind the sun.
    c.fill(circle(sx, sy, sr * 2.4f), blend(sun, white, 0.5f), 0.35f, 0.16f);
    c.fill(circle(sx, sy, sr), sun);

    // Ridges are drawn far to near, so each later layer covers the foot of the ones before it.
    const int layers = rng.between(3, 4);
    for (int i = 0; i < layers; ++i) {
        // Depth fraction: for 3 layers t is 0, 0.5 and 1. Nearer layers sit 0.11 lower, wave less
        // and shift from p[2] toward p[4], with less sky mixed in.
        const float t = static_cast<float>(i) / static_cast<float>(layers - 1);
        const float base = 0.5f + static_cast<float>(i) * 0.11f;
        const float amp = 0.08f - static_cast<float>(i) * 0.012f;
        const float f1 = static_cast<float>(rng.uniform(4, 8)),
                    f2 = static_cast<float>(rng.uniform(9, 15));
        const float p1 = static_cast<float>(rng.uniform(0, 6.28)),
                    p2 = static_cast<float>(rng.uniform(0, 6.28));
        const Color colour = blend(blend(p[2], p[4], t), sky_top, (1.f - t) * 0.35f);
        c.fill(
            [=](float x, float y) {
                const float ridge =
                    base - amp * (0.7f * std::sin(x * f1 + p1) + 0.3f * std::sin(x * f2 + p2));
                // Everything below a sum of two sine waves is filled. The height gap stands in for
                // a distance, and 0.7 narrows it a little.
                return (ridge - y) * 0.7f;
            },
            colour);
    }
    // Three birds, each two short strokes meeting at a point in a shallow V.
    if (rng.chance(0.6)) {
        for (int k = 0; k < 3; ++k) {
            const float bx = static_cast<float>(rng.uniform(0.15, 0.85));
            const float by = static_cast<float>(rng.uniform(0.12, 0.3));
            const float w = static_cast<float>(rng.uniform(0.018, 0.03));
            c.fill(segment(bx - w, by - w * 0.5f, bx, by, 0.004f), p[4], 0.75f);
            c.fill(segment(bx, by, bx + w, by - w * 0.5f, 0.004f), p[4], 0.75f);
        }
    }
    if (rng.chance(0.4)) {
        // Water across the bottom, with five sun reflections that narrow by 0.012 per row and
        // wobble around the sun's x.
        c.fill(box(0.5f, 0.93f, 0.6f, 0.09f), blend(p[1], p[3], 0.45f));
        for (int k = 0; k < 5; ++k) {
            const float y = 0.87f + static_cast<float>(k) * 0.025f;
            const float x = sx + static_cast<float>(rng.uniform(-0.05, 0.05));
            c.fill(box(x, y, 0.09f - static_cast<float>(k) * 0.012f, 0.004f, 0.004f), sun, 0.6f);
        }
    }
}

void draw_flower(Canvas& c, Rng& rng, const Palette& p) {
    // Radial gradient from p[0] at the centre to p[1] at a distance of 0.7.
    c.background([&](float x, float y) {
        return blend(p[0], p[1], clamp01(len(x - 0.5f, y - 0.5f) / 0.7f));
    });
    for (int k = 0; k < 14; ++k)
        c.fill(circle(static_cast<float>(rng.unit()), static_cast<float>(rng.unit()),
                      static_cast<float>(rng.uniform(0.006, 0.018))),
               white, 0.55f);
    // Two leaves peeking out from behind the petals, each along its own angle a.
    const Color leaf = rng.chance(0.5) ? hex(0x74C69D) : hex(0x52B788);
    for (int k = 0; k < 2; ++k) {
        const float a = static_cast<float>(rng.uniform(0.3, 2.8));
        c.fill(ellipse(0.5f + std::cos(a) * 0.3f, 0.5f + std::sin(a) * 0.3f, 0.16f, 0.06f, a),
               leaf);
    }
    const int n = rng.between(5, 8);
    const float a0 = static_cast<float>(rng.uniform(0, 6.28));
    // Petal half-width narrows as n grows: 5 petals give 0.14 and 8 give about 0.099.
    const float width = 0.55f / static_cast<float>(n) + 0.03f;
    const Color petal = p[2];
    for (int k = 0; k < n; ++k) {
        const float a =
            a0 + static_cast<float>(k) * 2.f * std::numbers::pi_v<float> / static_cast<float>(n);
        // A larger, soft, translucent shadow petal under each petal.
        c.fill(
            ellipse(0.5f + std::cos(a) * 0.2f, 0.5f + std::sin(a) * 0.2f, 0.21f, width + 0.01f, a),
            blend(petal, p[3], 0.5f), 0.45f, 0.02f);
        c.fill(ellipse(0.5f + std::cos(a) * 0.19f, 0.5f + std::sin(a) * 0.19f, 0.2f, width, a),
               petal);
    }
    // Inner petals are turned half a step so they sit between the outer ones.
    for (int k = 0; k < n; ++k) {
        const float a = a0 + (static_cast<float>(k) + 0.5f) * 2.f * std::numbers::pi_v<float> /
                                 static_cast<float>(n);
        c.fill(
            ellipse(0.5f + std::cos(a) * 0.11f, 0.5f + std::sin(a) * 0.11f, 0.12f, width * 0.6f, a),
            blend(petal, white, 0.45f));
    }
    const Color heart = rng.chance(0.5) ? hex(0xF6C453) : p[3];
    c.fill(circle(0.5f, 0.5f, 0.075f), heart);
    // Nine darker dots circling the flower's heart.
    for (int k = 0; k < 9; ++k) {
        const float a = static_cast<float>(k) * 2.f * std::numbers::pi_v<float> / 9.f;
        c.fill(circle(0.5f + std::cos(a) * 0.045f, 0.5f + std::sin(a) * 0.045f, 0.009f),
               blend(heart, ink, 0.3f));
    }
}

void draw_tiles(Canvas& c, Rng& rng, const Palette& p) {
    // n × n tiles. The fixed arrays of 9 hold up to a 3×3 grid.
    const int n = rng.between(2, 3);
    const float t = 1.f / static_cast<float>(n);
    const std::array<Color, 5> colours{hex(0xFFF8EE), p[1], p[2], p[3], p[4]};
    std::array<int, 9> bg{}, fg{}, motif{}, corner{};
    for (int k = 0; k < n * n; ++k) {
        bg[k] = rng.below(5);
        // Adding 1 to 4 before the modulo keeps the motif colour off the tile's own background
        // when below(4) stays in 0..3: bg 4 with a draw of 2 gives (4 + 3) % 5 = 2.
        fg[k] = (bg[k] + 1 + rng.below(4)) % 5;
        motif[k] = rng.below(4);
        corner[k] = rng.below(4);
    }
    // Clamps to n − 1 so that x or y at 1 still falls in the last tile; e.g. n = 3, x = 0.7 gives
    // column 2.
    auto tile_of = [=](float x, float y) {
        const int i = std::min(n - 1, static_cast<int>(x * static_cast<float>(n)));
        const int j = std::min(n - 1, static_cast<int>(y * static_cast<float>(n)));
        return j * n + i;
    };
    c.background([&](float x, float y) { return colours[bg[tile_of(x, y)]]; });
    for (int k = 0; k < n * n; ++k) {
        const int column = k % n, row = k / n;
        const float x0 = static_cast<float>(column) * t, y0 = static_cast<float>(row) * t;
        // Bit 0 of corner picks the tile's right edge and bit 1 its bottom edge as the motif's
        // anchor.
        const float cx = x0 + ((corner[k] & 1) ? t : 0.f), cy = y0 + ((corner[k] & 2) ? t : 0.f);
        const int m = motif[k];
        c.fill(
            [=](float x, float y) {
                // Outside its own tile the motif reports a far distance, which clips it to the
                // tile.
                if (tile_of(x, y) != k)
                    return 1.f;
                switch (m) {
                case 0: // quarter circle from a corner
                    return circle(cx, cy, t * 0.95f)(x, y);
                case 1: // half circle on an edge
                    return circle(x0 + t / 2, cy, t / 2)(x, y);
                case 2: { // ring with a dot
                    const float d = len(x - x0 - t / 2, y - y0 - t / 2);
                    return std::min(std::abs(d - t * 0.3f) - t * 0.08f, d - t * 0.08f);
                }
                default: // half the tile along a diagonal
                    // Half-plane across the tile's main diagonal; bit 0 of corner chooses which
                    // half is filled.
                    return ((corner[k] & 1) ? 1.f : -1.f) * ((x - x0) - (y - y0)) * 0.7f;
                }
            },
            colours[fg[k]]);
    }
}

void draw_night(Canvas& c, Rng& rng, const Palette& p) {
    const Color top = blend(p[4], ink, 0.3f), bottom = blend(p[3], p[2], 0.3f);
    // Squaring y keeps the dark top longer before the lighter bottom.
    c.background([&](float, float y) { return blend(top, bottom, y * y); });
    // 45 stars in the upper three quarters; about 15 % get a faint halo, and each gets a random
    // brightness.
    for (int k = 0; k < 45; ++k) {
        const float x = static_cast<float>(rng.unit()), y = static_cast<float>(rng.unit()) * 0.75f;
        const float r = static_cast<float>(rng.uniform(0.002, 0.006));
        if (rng.chance(0.15))
            c.fill(circle(x, y, r * 3.f), white, 0.2f, 0.01f);
        c.fill(circle(x, y, r), white, static_cast<float>(rng.uniform(0.4, 1.0)));
    }
    const Color moon = hex(0xFFF3C4);
    const float mx = static_cast<float>(rng.uniform(0.3, 0.7)),
                my = static_cast<float>(rng.uniform(0.25, 0.4));
    const float mr = static_cast<float>(rng.uniform(0.1, 0.15));
    // Faint glow 1.9 times the moon's radius, with a wide soft edge.
    c.fill(circle(mx, my, mr * 1.9f), moon, 0.16f, 0.12f);
    if (rng.chance(0.6)) {
        c.fill(
            [=](float x, float y) {
                // Crescent: the moon's disc minus an offset, slightly smaller disc, since max with
                // a negated distance cuts one shape out of another.
                return std::max(circle(mx, my, mr)(x, y),
                                -circle(mx + mr * 0.45f, my - mr * 0.25f, mr * 0.9f)(x, y));
            },
            moon);
    } else {
        c.fill(circle(mx, my, mr), moon);
        // Full moon with three faint craters within half a radius of its centre.
        for (int k = 0; k < 3; ++k)
            c.fill(circle(mx + static_cast<float>(rng.uniform(-0.5, 0.5)) * mr,
                          my + static_cast<float>(rng.uniform(-0.5, 0.5)) * mr, mr * 0.18f),
                   hex(0xD9C98F), 0.35f);
    }
    const Color far_cloud = blend(p[2], white, 0.25f), near_cloud = blend(p[1], white, 0.5f);
    // Far band first, then near, so the near clouds overlap the far ones.
    for (const auto& cloud : {std::pair{0.82f, far_cloud}, std::pair{0.92f, near_cloud}}) {
        // Named copies: a lambda may not capture a structured binding before C++20's fix
        // reached every compiler (clang 14).
        const float base = cloud.first;
        const Color colour = cloud.second;
        std::array<std::array<float, 3>, 6> puffs{};
        for (auto& puff : puffs)
            puff = {static_cast<float>(rng.uniform(0.0, 1.0)),
                    base + static_cast<float>(rng.uniform(-0.03, 0.03)),
                    static_cast<float>(rng.uniform(0.09, 0.16))};
        c.fill(
            [=](float x, float y) {
                // Solid below base + 0.02. Each puff is merged in with min, giving a bumpy top
                // edge.
                float d = y < base + 0.02f ? 1.f : base + 0.02f - y;
                for (const auto& q : puffs)
                    d = std::min(d, len(x - q[0], y - q[1]) - q[2]);
                return d;
            },
            colour, 0.95f);
    }
}

// Paints a disc of `colour` at (cx, cy) with radius r, softly edged.
void disc(std::string& rgb, int width, int height, float cx, float cy, float r,
          std::array<unsigned char, 3> colour) {
    // Works in pixel units like the one in animated.cpp: only the disc's bounding square plus a
    // pixel is visited, clipped to the image.
    for (int y = std::max(0, static_cast<int>(cy - r - 1));
         y < std::min(height, static_cast<int>(cy + r + 2)); ++y)
        for (int x = std::max(0, static_cast<int>(cx - r - 1));
             x < std::min(width, static_cast<int>(cx + r + 2)); ++x) {
            const float d =
                std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
            // One-pixel soft rim: a pixel centre exactly on the radius gets half the colour.
            const float cover = std::clamp(r - d + 0.5f, 0.f, 1.f);
            auto* p = reinterpret_cast<unsigned char*>(rgb.data()) +
                      (static_cast<std::size_t>(y) * width + x) * 3;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<unsigned char>(p[c] + (colour[c] - p[c]) * cover);
        }
}

} // namespace

// The palette is the first Rng draw and is chosen before the style, so one seed gets the same
// palette in every style. A Style value without a case leaves the canvas white.
std::string draw_avatar(int width, int height, Style style, std::uint64_t seed) {
    Canvas canvas(width, height);
    Rng rng(seed);
    const Palette& palette = palettes()[rng.below(static_cast<int>(palettes().size()))];
    switch (style) {
    case Style::face:
        draw_face(canvas, rng, palette);
        break;
    case Style::animal:
        draw_animal(canvas, rng, palette);
        break;
    case Style::landscape:
        draw_landscape(canvas, rng, palette);
        break;
    case Style::flower:
        draw_flower(canvas, rng, palette);
        break;
    case Style::tiles:
        draw_tiles(canvas, rng, palette);
        break;
    case Style::night:
        draw_night(canvas, rng, palette);
        break;
    }
    return canvas.rgb();
}

std::string draw_photo(int width, int height, Style style, std::uint64_t seed, bool off_centre) {
    // The background is a landscape seeded from the seed mixed with a fixed tag, so it does not
    // repeat the subject's stream.
    std::string rgb = draw_avatar(width, height, Style::landscape, mix(seed, fnv1a("scene")));
    // The subject is a square, three quarters of the shorter side. For 640×480 it is 360 pixels,
    // placed at (140, 60) centred or at (53, 40) off centre, inside the picture either way.
    const int side = std::min(width, height) * 3 / 4;
    const std::string subject = draw_avatar(side, side, style, seed);
    const int left = off_centre ? width / 12 : (width - side) / 2;
    const int top = off_centre ? height / 12 : (height - side) / 2;
    const float radius = static_cast<float>(side) / 2;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // A soft edge of about a pixel round the subject's disc.
            const float d = std::hypot(static_cast<float>(x) + 0.5f - radius,
                                       static_cast<float>(y) + 0.5f - radius);
            // Full cover inside the disc, fading over about one pixel at its radius; corners
            // outside the disc are skipped.
            const float cover = clamp01(radius - d);
            if (cover <= 0)
                continue;
            const std::size_t from = (static_cast<std::size_t>(y) * side + x) * 3;
            const std::size_t to = (static_cast<std::size_t>(top + y) * width + left + x) * 3;
            for (int c = 0; c < 3; ++c) {
                // Reading through unsigned char gives 0..255 whether or not char is signed.
                const float a = static_cast<unsigned char>(rgb[to + c]);
                const float b = static_cast<unsigned char>(subject[from + c]);
                rgb[to + c] = static_cast<char>(std::lround(a + (b - a) * cover));
            }
        }
    return rgb;
}

MovingAvatar draw_moving_avatar(int width, int height, Style style, std::uint64_t seed) {
    const std::string still = draw_avatar(width, height, style, seed);
    // Same tagged seed, delay steps, colours and orbit as animated_avatar, but the frames and
    // delay are returned raw rather than encoded.
    Rng rng(mix(seed, fnv1a("moving")));
    MovingAvatar moving;
    moving.delay_ms = 100 + 20 * rng.below(6);
    constexpr std::array<std::array<unsigned char, 3>, 4> colours{
        {{255, 255, 255}, {255, 214, 0}, {255, 64, 129}, {0, 200, 255}}};
    const auto colour = colours[static_cast<std::size_t>(rng.below(colours.size()))];
    const float side = static_cast<float>(std::min(width, height));
    for (int k = 0; k < animated_avatar_frames; ++k) {
        std::string frame = still;
        const double turn = 2 * std::numbers::pi * k / animated_avatar_frames;
        disc(frame, width, height, static_cast<float>(width / 2.0 + std::cos(turn) * side * 0.32),
             static_cast<float>(height / 2.0 + std::sin(turn) * side * 0.32), side * 0.11f, colour);
        moving.frames.push_back(std::move(frame));
    }
    return moving;
}

} // namespace lumikko::demo
