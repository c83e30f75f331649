#pragma once
// Navigation: from where the user is and what they do to where they go. Pure
// functions over places; loading the place reached is the browser's.

#include "browse/places.h"
#include "text/text.h"

#include <array>
#include <optional>
#include <string_view>
#include <variant>

namespace lumikko {

// The nineteen buttons that choose which album list the grid shows: sixteen
// tags, the good list, the search box and the fixed search word.
struct ListButton {
    std::string_view control; // object name of the button
    std::string_view word;    // empty for the good list and the search box
    ListKind kind;
};

inline constexpr std::string_view search_button = "按钮13";

inline constexpr std::array<ListButton, 19> list_buttons{{
    {"按钮1", "小清新", ListKind::tag},      {"按钮2", "伤感", ListKind::tag},
    {"按钮3", "唯美", ListKind::tag},        {"按钮4", "霸气", ListKind::tag},
    {"按钮5", "卡西欧", ListKind::tag},      {"按钮6", "姐妹", ListKind::tag},
    {"按钮7", "黑白", ListKind::tag},        {"按钮8", "森系", ListKind::tag},
    {"按钮9", "长发", ListKind::tag},        {"按钮10", "非主流", ListKind::tag},
    {"按钮11", "", ListKind::good},          {"按钮12", "女神", ListKind::tag},
    {search_button, "", ListKind::search},   {"漫画按钮1", "男生", ListKind::tag},
    {"漫画按钮2", "女生", ListKind::tag},    {"漫画按钮3", "情侣", ListKind::tag},
    {"漫画按钮4", "动漫", ListKind::tag},    {"漫画按钮5", "欧美", ListKind::tag},
    {"漫画按钮6", "热门", ListKind::search},
}};

// The button with that object name; none for another name.
std::optional<ListButton> list_button(std::string_view control);

// What the user does.
struct ChooseList { // a list button, or a search with the word typed
    ListKind kind = ListKind::hot;
    Text word;
};
struct OpenAlbum { // an album from the grid (page 1), or one opened at a page
    Text album_url;
    Text album_title;
    int album_page = 1;
};
// 上一页 (-1) or 下一页 (1) of the place on show; on an album, the page's next
// slotful of avatars before the next page.
struct TurnPage {
    int step = 1;
};
using Act = std::variant<ChooseList, OpenAlbum, TurnPage>;

// The list a button shows: its word, or for the search button the box's text
// exactly as typed; page 1.
ChooseList choose_list(const ListButton& button, std::string_view typed);

// Where `act` leads from `at`; nothing when it leads nowhere (paging before
// the first page or past an album's last). Paging back into an album's
// previous page lands on its last slotful (last_part).
std::optional<Place> navigate(const Place& at, const Act& act);

} // namespace lumikko
