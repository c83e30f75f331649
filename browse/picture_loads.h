#pragma once
// Fetching and decoding the pictures of a page, one after another on the
// page's worker, each handed to the UI thread as it is decoded.

#include "net/http.h"
#include "picture/animation.h"
#include "picture/decoder.h"
#include "text/text.h"
#include "work/jobs.h"

#include <QImage>

#include <cstddef>
#include <functional>
#include <stop_token>

namespace lumikko {

// What a slot keeps of a picture's bytes beside the image it shows.
enum class KeepBytes {
    none,     // nothing: nobody saves a thumbnail
    for_save, // the bytes while they decode and are at most max_kept_picture_bytes,
              // else nothing and the picture's URL to fetch them again
};
inline constexpr std::size_t max_kept_picture_bytes = 4u * 1024 * 1024;

// One picture of a load as a worker hands it over: its slot (0-based), the
// bytes kept of it, their decoded image (null when they gave no picture), the
// URL of a picture that arrived whole and was not kept; for a picture that
// moves, its frames too, and the image is the first of them.
struct LoadedPicture {
    int slot = 0;
    Bytes bytes;
    QImage image;
    Animation frames;
    Text source;
};

// What an empty picture URL means to a load.
enum class EmptyUrl {
    broken,    // a picture that cannot come: its slot is placed with nothing
    no_picture // the slot stays empty and nothing is placed
};

// Worker: fetches the pictures at `urls` one after another (as `cache_use`
// says), decodes each whole one to `fit`, and posts each to `place` through
// `job`. Returns early on a stop.
void load_pictures(const Job& job, const TextArray& urls, PictureFit fit, EmptyUrl empty,
                   KeepBytes keep, CacheUse cache_use, std::stop_token stop,
                   const std::function<void(LoadedPicture)>& place);

} // namespace lumikko
