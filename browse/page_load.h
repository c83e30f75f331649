#pragma once
// What became of loading one list page or album page: kept by the loaders for
// the window to tell the user.

#include "net/http.h"

namespace lumikko {

struct PageLoad {
    FetchFailure failure = FetchFailure::none;
    int status = 0; // HTTP status of the page; 0 when none arrived
    int items = 0;  // albums found on a list page, pictures on an album page
};

} // namespace lumikko
