/*
 * Maps a place and a user act to the next place, with no side effects. navigate picks a branch per
 * kind of act: a chosen list opens at its page 1, an opened album at its requested page, and a
 * page turn goes to the overload of turn for the kind of place on show. Paging on a list only
 * moves the page number. Paging on an album first steps through the parts of the current page
 * before it changes page.
 */
#include "browse/navigation.h"

#include <algorithm>

namespace lumikko {

namespace {

// Gathers the lambdas below into one visitor, so each alternative of Act picks its own call
// operator.
template <class... F> struct Overloaded : F... { using F::operator()...; };
template <class... F> Overloaded(F...) -> Overloaded<F...>;

// Only the lower bound is checked here: going back from page 1 gives nothing, while forward paging
// has no upper limit.
std::optional<Place> turn(const ListPlace& at, int step) {
    if (at.list_page + step < 1)
        return std::nullopt;
    ListPlace to = at;
    to.list_page += step;
    return to;
}

// Paging runs through the slotfuls of a page before it turns to the next page.
std::optional<Place> turn(const AlbumPlace& at, int step) {
    AlbumPlace to = at;
    if (step > 0) {
        // Example: on page 2 of 3 at part 1, with a part count of 2, part 1 + 1 is not below 2, so
        // the turn goes to page 3 at part 0.
        if (at.album_part != last_part && at.album_part + 1 < at.album_part_count) {
            ++to.album_part;
            return to;
        }
        if (at.album_page + 1 > at.album_page_count)
            return std::nullopt;
        ++to.album_page;
        to.album_part = 0;
    } else {
        if (at.album_part > 0) {
            --to.album_part;
            return to;
        }
        // Going back from part 0 of page 1 leads nowhere.
        if (at.album_page <= 1)
            return std::nullopt;
        --to.album_page;
        to.album_part = last_part;
    }
    // The part count belongs to the page just left, so it is cleared whenever the page changes.
    to.album_part_count = 0;
    return to;
}

} // namespace

std::optional<ListButton> list_button(std::string_view control) {
    const auto it = std::find_if(list_buttons.begin(), list_buttons.end(),
                                 [control](const ListButton& b) { return b.control == control; });
    if (it == list_buttons.end())
        return std::nullopt;
    return *it;
}

ChooseList choose_list(const ListButton& button, std::string_view typed) {
    // For the search button the typed text is used as it is; every other button gives its own
    // fixed word.
    return {button.kind, Text(button.control == search_button ? typed : button.word)};
}

std::optional<Place> navigate(const Place& at, const Act& act) {
    return std::visit(Overloaded{
                          [](const ChooseList& choose) -> std::optional<Place> {
                              return ListPlace{choose.kind, choose.word, 1};
                          },
                          [](const OpenAlbum& open) -> std::optional<Place> {
                              // A page below 1 is raised to 1.
                              return AlbumPlace{album_base_url(open.album_url), open.album_title,
                                                std::max(1, open.album_page), 0};
                          },
                          [&at](const TurnPage& page) -> std::optional<Place> {
                              return std::visit(
                                  [&page](const auto& place) { return turn(place, page.step); },
                                  at);
                          },
                      },
                      act);
}

} // namespace lumikko
