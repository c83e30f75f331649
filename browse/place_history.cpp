/*
 * Keeps visits_ as browser history, with at_ marking the place on show: visit cuts off the places
 * ahead before appending, back and forward only move at_, and update and remember_focus rewrite
 * the entry at at_.
 */
#include "browse/place_history.h"

namespace lumikko {

void PlaceHistory::visit(const Place& place) {
    if (!visits_.empty()) {
        if (visits_[at_].place == place)
            return;
        // At entry 2 of 5, resize(3) keeps entries 0 to 2, then the new place goes after them.
        visits_.resize(at_ + 1);
    }
    visits_.push_back({place, 0});
    if (visits_.size() > max_visits)
        visits_.erase(visits_.begin());
    // When the oldest entry was just erased, the size has shrunk, so the last index is taken
    // afresh.
    at_ = visits_.size() - 1;
}

void PlaceHistory::update(const Place& place) {
    if (!visits_.empty())
        visits_[at_].place = place;
}

void PlaceHistory::remember_focus(int slot) {
    if (!visits_.empty())
        visits_[at_].focused_slot = slot;
}

std::optional<Visit> PlaceHistory::back() {
    if (!can_go_back())
        return std::nullopt;
    return visits_[--at_];
}

std::optional<Visit> PlaceHistory::forward() {
    if (!can_go_forward())
        return std::nullopt;
    return visits_[++at_];
}

std::optional<Visit> PlaceHistory::current() const {
    if (visits_.empty())
        return std::nullopt;
    return visits_[at_];
}

} // namespace lumikko
