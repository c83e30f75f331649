/*
 * Builds the URLs and side-bar names of list and album places from their fields, and tells whether
 * an album place can page back or on.
 */
#include "browse/places.h"

#include "net/origins.h"
#include "text/encoding.h"

#include <string>

namespace lumikko {

Text list_base_url(const ListPlace& place) {
    switch (place.kind) {
    case ListKind::tag:
        return site_origin + Text(tag_path);
    case ListKind::good:
        return site_origin + Text(good_path);
    case ListKind::search:
        return site_origin + Text(search_path);
    case ListKind::hot:
        // Hot leaves the switch, so it and any other value get the hot path below.
        break;
    }
    return site_origin + Text(hot_path);
}

Text list_tag(const ListPlace& place) {
    return place.word.empty() ? Text() : url_encode_utf8(place.word);
}

Text list_url(const ListPlace& place) {
    // For a tag "a" on page 2: site_origin + "/qqtouxiang/t/" + "%61" + "/2".
    return list_base_url(place) + list_tag(place) + "/" + std::to_string(place.list_page);
}

Text list_name(const ListPlace& place) {
    switch (place.kind) {
    case ListKind::good:
        return "精选";
    case ListKind::tag:
        return place.word;
    case ListKind::search:
        return place.word.empty() ? Text("搜索") : "搜索 " + place.word;
    case ListKind::hot:
        break;
    }
    return "热门";
}

Text album_base_url(std::string_view album_url) {
    // Every ".html" in the URL is removed, not only a trailing one.
    return text_replace_all(album_url, ".html", "");
}

Text album_page_url(const AlbumPlace& place) {
    // For "x/123" on page 3, this gives "x/123_3.html".
    return album_base_url(place.album_url) + "_" + std::to_string(place.album_page) + ".html";
}

bool album_has_previous(const AlbumPlace& place) {
    // Any slotful but the first, last_part included, can go back even on page 1.
    return place.album_page > 1 || place.album_part != 0;
}

bool album_has_next(const AlbumPlace& place) {
    // On part 1 of 3 the next slotful is still on this page; otherwise only a later page of the
    // pager allows paging on.
    if (place.album_part != last_part && place.album_part + 1 < place.album_part_count)
        return true;
    // A pager naming fewer than two pages has nowhere to go.
    return place.album_page_count >= 2 && place.album_page < place.album_page_count;
}

} // namespace lumikko
