#pragma once
// The pictures of the demo site: which address names which picture, and its
// file (drawn in avatar_drawing.h, encoded as JPEG, PNG or, for a few avatars
// that move, GIF), the same bytes every time for the same address.

#include "tools/demo-site/catalogue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumikko::demo {

enum class PictureFormat { jpeg, png, gif };

// How an avatar is framed: most are square; the photos of some albums are not,
// and some of those have their subject off-centre.
enum class Framing { square, landscape, portrait, off_centre };

struct PictureSpec {
    PictureFormat format = PictureFormat::jpeg;
    int width = 0;
    int height = 0;
    Style style = Style::face;
    Framing framing = Framing::square;
    std::uint64_t seed = 0; // what is drawn; the thumbnail shares its album's first avatar's seed
};

// "/pic/thumb/<album>.jpg|png|gif": 120x120 mostly, some 150 to 180 a side; half the
// albums with avatars that move have a thumbnail that moves.
std::string thumbnail_path(int album_id);
// "/pic/<album>/<page>_<index>.jpg|png|gif" (index from 1): 200x200 mostly, some 100 or
// 150. In a third of the albums every fourth avatar (from the second) is an animated GIF.
// In a quarter of the albums the stills are photos: 320x240, 240x320, or 360x240 with the
// subject off-centre.
std::string avatar_path(int album_id, int page, int index);

PictureSpec thumbnail_spec(int album_id);
PictureSpec avatar_spec(int album_id, int page, int index);
// The PictureSpec behind a path; nothing for a path that names no picture of the site
// (unknown album page or index, wrong extension).
std::optional<PictureSpec> picture_spec(std::string_view path);

// The encoded file.
std::string picture(const PictureSpec& spec);

} // namespace lumikko::demo
