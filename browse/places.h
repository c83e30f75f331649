#pragma once
// Where the user is, as values: a page of an album list, or a page of an
// album. The page URL a place loads and the name the side bar gives it are
// made here, and only here.

#include "text/text.h"

#include <string_view>
#include <variant>

namespace lumikko {

inline constexpr std::string_view hot_path = "/qqtouxiang/hot30/";
inline constexpr std::string_view tag_path = "/qqtouxiang/t/";
inline constexpr std::string_view search_path = "/qqtouxiang/s/";
inline constexpr std::string_view good_path = "/qqtouxiang/good/";

// Which album list: the hot list, a tag's, the good list or a search's.
enum class ListKind { hot, tag, good, search };

struct ListPlace {
    ListKind kind = ListKind::hot;
    Text word; // the tag or the search word as typed (UTF-8); empty for hot and good
    int list_page = 1;

    bool operator==(const ListPlace&) const = default;
};

struct AlbumPlace {
    Text album_url;   // without its ".html"
    Text album_title; // as the list gave it; may be empty
    int album_page = 1;
    int album_page_count = 0; // as its pager says, once its first page is read; 0 before
    // A page may list more avatars than the slots hold: which slotful of them
    // is on show (0: avatars 1-12, 1: 13-24, ...; last_part: the page's last),
    // and how many there are once the page is read (0 before).
    int album_part = 0;
    int album_part_count = 0;

    bool operator==(const AlbumPlace&) const = default;
};
inline constexpr int last_part = -1;

using Place = std::variant<ListPlace, AlbumPlace>;

// site_origin + the list's path.
Text list_base_url(const ListPlace& place);
// The word percent-encoded, every byte.
Text list_tag(const ListPlace& place);
// list_base_url + list_tag + "/" + list_page.
Text list_url(const ListPlace& place);
// The list in the user's words: 热门, the tag, 精选, 搜索 and the word.
Text list_name(const ListPlace& place);

// The album's URL as it is kept: without its ".html".
Text album_base_url(std::string_view album_url);
// album_url + "_" + album_page + ".html".
Text album_page_url(const AlbumPlace& place);
// Whether paging from this place is possible: back to the first slotful of
// page 1, on to the last slotful of the pager's last page.
bool album_has_previous(const AlbumPlace& place);
bool album_has_next(const AlbumPlace& place);

} // namespace lumikko
