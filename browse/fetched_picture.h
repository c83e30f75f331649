#pragma once
// The one check of whether a fetch gave a picture. A picture counts only when
// whole: no transport failure (a transfer cut short included, so the length the
// answer promised arrived), a status below 400, and bytes in a format we know.
// What fails it is never shown, saved or kept.

#include "net/http.h"

namespace lumikko {

// Why a fetch gave no picture.
enum class PictureFault {
    none,     // a picture
    transfer, // the transfer failed; FetchResult::failure says how
    status,   // the site answered 400 or above; FetchResult::status says which
    format,   // the bytes are no picture format we know
};

PictureFault picture_fault(const FetchResult& fetched);

inline bool is_whole_picture(const FetchResult& fetched) {
    return picture_fault(fetched) == PictureFault::none;
}

} // namespace lumikko
