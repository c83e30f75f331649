#pragma once
// What became of loading one list page or album page: kept by the loaders for
// the window to tell the user.

#include "net/http.h"

#include <functional>

namespace lumikko {

struct PageLoad {
    FetchFailure failure = FetchFailure::none;
    int status = 0; // HTTP status of the page; 0 when none arrived
    int items = 0;  // albums found on a list page, pictures on an album page
};

// Nothing to show: the page could not be read, or it held no item. A page that
// arrived in part but still gave items is shown for what it has.
inline bool page_load_failed(const PageLoad& load) {
    return load.items == 0;
}

// The steps of the newest load, told on the UI thread: started (the view is
// reset), page_read (its PageLoad is set), finished (every picture has arrived
// or failed). A superseded load tells nothing more.
enum class LoadStage { started, page_read, finished };
using LoadWatcher = std::function<void(LoadStage)>;

} // namespace lumikko
