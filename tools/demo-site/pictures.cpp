/*
 * Maps the demo site's picture addresses to PictureSpec records and renders them, so the same
 * address yields the same bytes on every run. Each choice (format, size, framing, whether an album
 * animates or holds photos) comes from a seed mixed from a fixed label and the album, page and
 * index, so the path builders and picture_spec agree without stored state. thumbnail_path and
 * avatar_path build URLs from the specs. picture_spec parses a URL back, rebuilds its spec and
 * accepts it only when the extension is the one the path builders would write. picture draws and
 * encodes a spec.
 */
#include "tools/demo-site/pictures.h"

#include "tools/demo-site/avatar_drawing.h"
#include "tools/demo-site/encoders.h"
#include "tools/demo-site/seed.h"

#include <array>
#include <charconv>
#include <vector>

namespace lumikko::demo {

using detail::fnv1a;
using detail::mix;
using detail::Rng;

namespace {

// Anything that is neither png nor gif leaves the switch and ends at the "jpg" return.
const char* extension(PictureFormat f) {
    switch (f) {
    case PictureFormat::png:
        return "png";
    case PictureFormat::gif:
        return "gif";
    case PictureFormat::jpeg:
        break;
    }
    return "jpg";
}

// Albums with avatars that move, a few among their stills; half of them show a
// thumbnail that moves too.
bool moving_album(int album_id) {
    // Albums whose mixed hash of the label and id is divisible by 3 are the moving ones.
    return mix(fnv1a("animated"), static_cast<std::uint64_t>(album_id)) % 3 == 0;
}

bool moving_avatar(int album_id, int index) {
    // In a moving album only indices 2, 6, 10 and so on animate; index 1 never does, so the avatar
    // a thumbnail is built from is always a still.
    return moving_album(album_id) && index % 4 == 2;
}

// Albums of photos that are not square, to be cropped: their stills take
// turns at a landscape, a portrait and a landscape with its subject aside.
bool photo_album(int album_id) {
    // This uses a different label from moving_album, so it is not the same test on the same hash.
    return mix(fnv1a("photos"), static_cast<std::uint64_t>(album_id)) % 4 == 1;
}

bool moving_thumbnail(int album_id) {
    // Among the moving albums, only those with an even id get a moving thumbnail.
    return moving_album(album_id) && album_id % 2 == 0;
}

bool parse_int(std::string_view s, int& value) {
    // Rejecting a leading '0' refuses "0" and padded forms such as "007", so each number has one
    // spelling; the nine-digit cap keeps every accepted value below 1,000,000,000, inside int.
    if (s.empty() || s.size() > 9 || s.front() == '0')
        return false;
    const auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be consumed: "12x" parses as 12 but end stops short, so it fails.
    return err == std::errc{} && end == s.data() + s.size();
}

bool album_exists(int id) {
    return id >= first_album_id && id <= last_album_id;
}

// Some PNG avatars are served under ".jpg", as on the real site: only their
// bytes say what they are.
const char* avatar_extension(int album_id, int page, int index, const PictureSpec& spec) {
    // Only PNGs are relabelled, and only when album + page + index is a multiple of 3: album 4,
    // page 1, index 1 sums to 6, so that PNG is served as ".jpg".
    const bool labelled_jpeg =
        spec.format == PictureFormat::png && (album_id + page + index) % 3 == 0;
    return labelled_jpeg ? "jpg" : extension(spec.format);
}

} // namespace

std::string thumbnail_path(int album_id) {
    // The extension comes from the thumbnail's own spec, so it matches what picture_spec expects.
    return "/pic/thumb/" + std::to_string(album_id) + "." +
           extension(thumbnail_spec(album_id).format);
}

std::string avatar_path(int album_id, int page, int index) {
    return "/pic/" + std::to_string(album_id) + "/" + std::to_string(page) + "_" +
           std::to_string(index) + "." +
           avatar_extension(album_id, page, index, avatar_spec(album_id, page, index));
}

PictureSpec avatar_spec(int album_id, int page, int index) {
    // Page and index fold into one number as page*1000 + index before mixing: page 2, index 5
    // gives 2005.
    const std::uint64_t seed =
        mix(mix(fnv1a("avatar"), static_cast<std::uint64_t>(album_id)),
            static_cast<std::uint64_t>(page) * 1000 + static_cast<std::uint64_t>(index));
    Rng rng(seed);
    PictureSpec spec;
    // The order of the draws (format, then size roll) is part of the output: moving or adding a
    // draw changes every avatar.
    spec.format = rng.below(4) == 0 ? PictureFormat::png : PictureFormat::jpeg;
    const int roll = rng.below(100);
    // A roll of 0 to 69 gives 200, 70 to 84 gives 150, and 85 and up gives 100.
    spec.width = spec.height = roll < 70 ? 200 : roll < 85 ? 150 : 100;
    spec.style = album(album_id).style;
    spec.seed = seed;
    // Decided apart from the draws above, so the still avatars stay as they were.
    if (moving_avatar(album_id, index))
        spec.format = PictureFormat::gif;
    else if (photo_album(album_id)) {
        constexpr std::array<Framing, 3> framings{Framing::landscape, Framing::portrait,
                                                  Framing::off_centre};
        // index % 3 picks the framing: index 3 gives landscape 320x240, index 4 portrait 240x320,
        // index 5 off-centre 360x240.
        spec.framing = framings[static_cast<std::size_t>(index % 3)];
        spec.width = spec.framing == Framing::portrait    ? 240
                     : spec.framing == Framing::landscape ? 320
                                                          : 360;
        spec.height = spec.framing == Framing::portrait ? 320 : 240;
    }
    return spec;
}

PictureSpec thumbnail_spec(int album_id) {
    // The seed is separate from avatar_spec's, so the thumbnail's format and size are drawn apart
    // from its first avatar's.
    Rng rng(mix(fnv1a("thumb"), static_cast<std::uint64_t>(album_id)));
    constexpr std::array sizes{120, 120, 120, 120, 150, 160, 180};
    // Starting from avatar 1 of page 1 takes its style and seed, so the thumbnail shows the same
    // subject. Framing is then forced to square, so even in a photo album the thumbnail is drawn
    // as a square avatar.
    PictureSpec spec = avatar_spec(album_id, 1, 1);
    spec.framing = Framing::square;
    spec.format = rng.below(4) == 0 ? PictureFormat::png : PictureFormat::jpeg;
    // Four of the seven entries are 120, so 120 is the most common side.
    spec.width = spec.height = sizes[rng.below(sizes.size())];
    if (moving_thumbnail(album_id))
        spec.format = PictureFormat::gif;
    return spec;
}

std::optional<PictureSpec> picture_spec(std::string_view path) {
    constexpr std::string_view root = "/pic/";
    if (!path.starts_with(root))
        return std::nullopt;
    // From here on, path is relative to "/pic/".
    path.remove_prefix(root.size());
    // The last dot splits off the extension, so "3_4.x.jpg" leaves "3_4.x", whose index then fails
    // to parse.
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    const std::string_view ext = path.substr(dot + 1);
    path = path.substr(0, dot);
    std::optional<PictureSpec> spec;
    std::string_view expected;
    int id = 0;
    if (path.starts_with("thumb/")) {
        // "thumb/" is six characters; what follows must be a bare album number such as "12".
        if (parse_int(path.substr(6), id) && album_exists(id)) {
            spec = thumbnail_spec(id);
            expected = extension(spec->format);
        }
    } else {
        const auto slash = path.find('/');
        const auto underscore = path.find('_');
        int page = 0, index = 0;
        // Both separators must be present, with the underscore after the slash: "12/3_4" gives
        // album 12, page 3, index 4.
        if (slash != std::string_view::npos && underscore != std::string_view::npos &&
            underscore > slash && parse_int(path.substr(0, slash), id) && album_exists(id) &&
            parse_int(path.substr(slash + 1, underscore - slash - 1), page) &&
            parse_int(path.substr(underscore + 1), index)) {
            const Album a = album(id);
            // The page must be within the album's page count and the index within that page's
            // image count, both taken from the catalogue's Album.
            if (page <= a.page_count() && index <= a.images_per_page[page - 1]) {
                spec = avatar_spec(id, page, index);
                expected = avatar_extension(id, page, index, *spec);
            }
        }
    }
    // A real picture asked for under another extension yields nothing; a relabelled PNG requested
    // as ".png" is one example.
    if (!spec || ext != expected)
        return std::nullopt;
    return spec;
}

std::string picture(const PictureSpec& spec) {
    if (spec.format == PictureFormat::gif) {
        const MovingAvatar moving =
            draw_moving_avatar(spec.width, spec.height, spec.style, spec.seed);
        // Every frame gets the single delay that the drawing returns.
        return encode_gif(moving.frames, spec.width, spec.height,
                          std::vector<int>(moving.frames.size(), moving.delay_ms), true);
    }
    // Thumbnails are always square, so only photo-album avatars reach draw_photo, with off_centre
    // selecting the shifted subject.
    const std::string rgb = spec.framing == Framing::square
                                ? draw_avatar(spec.width, spec.height, spec.style, spec.seed)
                                : draw_photo(spec.width, spec.height, spec.style, spec.seed,
                                             spec.framing == Framing::off_centre);
    return spec.format == PictureFormat::png ? encode_png(rgb, spec.width, spec.height)
                                             : encode_jpeg(rgb, spec.width, spec.height);
}

} // namespace lumikko::demo
