#pragma once
// What the user is told when a page shows nothing, in their words.

#include "browse/page_load.h"
#include "net/http.h"

#include <QString>

namespace lumikko {

enum class PageKind { list, album };

// The short message for a page that failed (page_load_failed); the empty
// string for one that did not.
QString page_failure_message(const PageLoad& load, PageKind kind);

// What the site did when a fetch gave no whole picture ("网站回答 503",
// "连接中断，图片不完整"); the empty string for a whole picture.
QString picture_fault_message(const FetchResult& fetched);

} // namespace lumikko
