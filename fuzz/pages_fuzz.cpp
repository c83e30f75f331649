// The list-page and album-page parsers on any page: albums come in pairs, no
// more of them than the page has markers for, and an album's page count is
// read on its first page only.

#include "browse/site_pages.h"
#include "fuzz/fuzz_support.h"

#include <cstdint>

using namespace lumikko;

namespace {

// Occurrences that do not overlap: each separator ends a piece.
std::size_t occurrences(std::string_view text, std::string_view marker) {
    std::size_t count = 0;
    for (std::size_t x = text.find(marker); x != std::string_view::npos;
         x = text.find(marker, x + marker.size()))
        ++count;
    return count;
}

bool has_quote(const TextArray& values) {
    for (const Text& v : values)
        if (v.find('"') != Text::npos)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);

    const ListPage list = parse_list_page(page);
    FUZZ_CHECK(list.thumbnails.size() == list.links.size());
    FUZZ_CHECK(list.thumbnails.size() <= occurrences(page, thumbnail_separator));
    FUZZ_CHECK(list.links.size() <= occurrences(page, album_link_separator));
    FUZZ_CHECK(!has_quote(list.thumbnails) && !has_quote(list.links));

    const AlbumPage later = parse_album_page(page, false);
    FUZZ_CHECK(!later.paged && later.page_count == 1);
    FUZZ_CHECK(later.picture_urls.size() <= occurrences(page, album_image_marker));
    FUZZ_CHECK(!has_quote(later.picture_urls));

    const AlbumPage first = parse_album_page(page, true);
    FUZZ_CHECK(first.page_count >= 0);
    if (!first.paged) {
        // Without a pager the first page reads exactly like any other.
        FUZZ_CHECK(first.page_count == 1);
        FUZZ_CHECK(first.picture_urls == later.picture_urls);
    }
    FUZZ_CHECK(!has_quote(first.picture_urls));
    return 0;
}
