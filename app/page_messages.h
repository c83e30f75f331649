#pragma once
// What the user is told when a page shows nothing, in their words.

#include "browse/page_load.h"

#include <QString>

namespace lumikko {

enum class PageKind { list, album };

// The short message for a page that failed (page_load_failed); the empty
// string for one that did not.
QString page_failure_message(const PageLoad& load, PageKind kind);

} // namespace lumikko
