/*
 * Classifies a fetch in order: transfer failure, then status 400 or above, then unknown format.
 */
#include "browse/fetched_picture.h"

#include "picture/format.h"

namespace lumikko {

PictureFault picture_fault(const FetchResult& fetched) {
    if (!fetched.ok())
        return PictureFault::transfer;
    if (fetched.status >= 400)
        return PictureFault::status;
    if (sniff_format(fetched.body) == PictureFormat::unknown)
        return PictureFault::format;
    return PictureFault::none;
}

} // namespace lumikko
