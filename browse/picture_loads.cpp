#include "browse/picture_loads.h"

#include "browse/fetched_picture.h"
#include "net/http.h"

#include <utility>

namespace lumikko {

void load_pictures(const Job& job, const TextArray& urls, PictureFit fit, EmptyUrl empty,
                   KeepBytes keep, CacheUse cache_use, std::stop_token stop,
                   const std::function<void(LoadedPicture)>& place) {
    for (std::size_t k = 0; k < urls.size(); ++k) {
        if (urls[k].empty() && empty == EmptyUrl::no_picture)
            continue;
        FetchResult fetched = fetch_picture(urls[k], stop, cache_use);
        if (stop.stop_requested())
            return;
        LoadedPicture picture{static_cast<int>(k), {}, {}, {}, {}};
        // Half a picture, or an error page that happens to decode, is no picture.
        if (is_whole_picture(fetched)) {
            picture.bytes = std::move(fetched.body);
            // Every frame at the size shown, here rather than on the UI thread: a
            // hostile frame can take far longer to decode than a paint may.
            picture.frames = decode_animation(picture.bytes, fit, stop);
            picture.image = picture.frames.empty() ? decode_picture(picture.bytes, fit, stop)
                                                   : picture.frames.frames.front();
            if (stop.stop_requested())
                return;
        }
        // Sixteen megabytes a slot would add up: what is not kept goes here, on the worker.
        if (keep == KeepBytes::for_save && !picture.bytes.empty() &&
            (picture.image.isNull() || picture.bytes.size() > max_kept_picture_bytes))
            picture.source = urls[k];
        if (keep == KeepBytes::none || !picture.source.empty())
            Bytes().swap(picture.bytes);
        else
            picture.bytes.shrink_to_fit();
        job.post([place, picture = std::move(picture)]() mutable { place(std::move(picture)); });
    }
}

} // namespace lumikko
