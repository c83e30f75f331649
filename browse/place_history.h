#pragma once
// This run's places, as a browser keeps its history: every act that shows
// another place adds it, dropping the places ahead of the one on show; back
// and forward walk them in order. Each remembers the slot that had the focus.

#include "browse/places.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace lumikko {

struct Visit {
    Place place;
    int focused_slot = 0; // 1-based; 0: none
};

class PlaceHistory {
public:
    // The oldest places go beyond this many.
    static constexpr std::size_t max_visits = 1000;

    // A place the user went to. The same place as the one on show adds nothing.
    void visit(const Place& place);
    // What became known of the place on show since (an album's page count,
    // the slotful its page was shown at): it replaces that place.
    void update(const Place& place);
    // The slot that has the focus at the place on show.
    void remember_focus(int slot);

    bool can_go_back() const { return at_ > 0; }
    bool can_go_forward() const { return at_ + 1 < visits_.size(); }
    // The place before (after) the one on show, which becomes the one on show;
    // nothing at either end.
    std::optional<Visit> back();
    std::optional<Visit> forward();
    // The place on show; nothing before the first visit.
    std::optional<Visit> current() const;
    std::size_t size() const { return visits_.size(); }

private:
    std::vector<Visit> visits_;
    std::size_t at_ = 0; // index of the place on show, when there is one
};

} // namespace lumikko
