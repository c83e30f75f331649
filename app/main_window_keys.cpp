// The main window's keys, one table for the whole window, and its focus order.

#include "app/main_window.h"

#include <QKeyEvent>

namespace lumikko {

// Moves the focus among one page's slots, laid out `columns` to a row, and always reports the key
// as handled, so an arrow never reaches Form, even at an edge.
template <std::size_t N>
bool MainWindow::move_slot_focus(const std::array<Canvas*, N>& slots, int columns, int dx, int dy) {
    // focused_slot gives a 0-based index, or a negative one when none of these slots has the
    // focus; in that case the first slot takes the focus.
    const int at = focused_slot(slots);
    int to = 0;
    if (at >= 0) {
        // Left and right follow reading order across rows; up and down keep the column.
        to = at + dx + dy * columns;
        // A step off either end leaves the focus where it is. With five columns, Up from index 2
        // gives -3 and stays at 2, and Left from 5 gives 4, the end of the row above.
        if (to < 0 || to >= static_cast<int>(N))
            to = at;
    }
    slots[static_cast<std::size_t>(to)]->setFocus(Qt::OtherFocusReason);
    return true;
}

// Opens the avatar or grid menu of the focused slot on the current page, centred on that slot in
// screen coordinates. It returns false when the page has no focused slot of its kind, so the key
// goes on to Form.
bool MainWindow::open_focused_slot_menu() {
    const int tab = tabs_->current_page();
    if (const int at = focused_slot(avatars_); tab == tab_page::album && at >= 0) {
        Canvas* slot = avatars_[static_cast<std::size_t>(at)];
        // Menus number slots from 1, so index 0 is slot 1.
        return open_avatar_menu(at + 1, slot->mapToGlobal(slot->rect().center())) != nullptr;
    }
    if (const int at = focused_slot(grid_); tab == tab_page::grid && at >= 0) {
        Canvas* slot = grid_[static_cast<std::size_t>(at)];
        return open_grid_menu(at + 1, slot->mapToGlobal(slot->rect().center())) != nullptr;
    }
    return false;
}

// Fills keys_, which keyPressEvent walks in order. The first entry whose keys and page match and
// whose action returns true takes the key, so a false return lets a later entry or Form have it. A
// page of -1 matches every page.
void MainWindow::build_keys() {
    // click_when wraps a button in an action that clicks it only when `usable` accepts it, so a
    // disabled or hidden 上一页/下一页 leaves the key unused.
    const auto click_when = [](QAbstractButton* button, auto usable) {
        return [button, usable] {
            if (!usable(button))
                return false;
            button->click();
            return true;
        };
    };
    // The grid's paging buttons are judged by isEnabled; those of the other pages by visibility.
    const auto enabled = [](QAbstractButton* b) { return b->isEnabled(); };
    // show_recent, for instance, shows 最近's paging buttons only where there is a page to go to.
    const auto shown = [](QAbstractButton* b) { return !b->isHidden(); };
    // What a key does to the focused slot of `slots` (k from 1); nothing when
    // none has the focus.
    const auto on_focused = [this](const auto& slots, auto action) {
        // `slots` is bound to a member array, so the reference kept by the action stays valid as
        // long as the window.
        return [this, &slots, action] {
            const int at = focused_slot(slots);
            if (at < 0)
                return false;
            // The action gets k counted from 1.
            action(at + 1);
            return true;
        };
    };
    // show_page switches the tab and always takes the key.
    const auto show_page = [this](int page) {
        return [this, page] {
            tabs_->set_current_page(page);
            return true;
        };
    };
    const auto open_album = on_focused(grid_, [this](int k) { open_listed(k); });
    const auto open_avatar = on_focused(avatars_, [this](int k) { open_preview(k); });
    const auto open_kept = on_focused(favourite_slots_, [this](int k) { open_favourite(k); });
    const auto open_seen = on_focused(recent_slots_, [this](int n) { open_recent(n); });
    // 最近 moves five slots to a row, like the grid; the favourites move four to a row.
    const auto recent_move = [this](int dx, int dy) {
        return [this, dx, dy] { return move_slot_focus(recent_slots_, 5, dx, dy); };
    };
    const auto kept_move = [this](int dx, int dy) {
        return [this, dx, dy] { return move_slot_focus(favourite_slots_, 4, dx, dy); };
    };
    // Return or Enter on the tags page searches only from the search box; from anywhere else on
    // that page the key goes on to Form.
    const auto search = [this] {
        if (!search_box_->hasFocus())
            return false;
        choose_list(search_button);
        return true;
    };
    // The grid's cells run on across rows (上一页 and 下一页 take the corners);
    // the avatars sit in rows of four.
    const auto grid_move = [this](int dx, int dy) {
        return [this, dx, dy] { return move_slot_focus(grid_, 5, dx, dy); };
    };
    const auto avatar_move = [this](int dx, int dy) {
        return [this, dx, dy] { return move_slot_focus(avatars_, 4, dx, dy); };
    };
    // Works like on_focused but only for avatars, taking a member function such as save_avatar or
    // copy_avatar.
    const auto on_focused_avatar = [this](void (MainWindow::*action)(int)) {
        return [this, action] {
            const int at = focused_slot(avatars_);
            if (at < 0)
                return false;
            (this->*action)(at + 1);
            return true;
        };
    };
    // Where a page entry and a -1 entry share keys, as Shift+F10 does on the favourites page, the
    // page entry comes first. It wins when a favourite has the focus; otherwise it returns false
    // and the -1 entry is tried.
    keys_ = {
        {Qt::Key_PageDown, tab_page::grid, click_when(list_next_, enabled)},
        {Qt::Key_PageUp, tab_page::grid, click_when(list_previous_, enabled)},
        {Qt::Key_Left, tab_page::grid, grid_move(-1, 0)},
        {Qt::Key_Right, tab_page::grid, grid_move(1, 0)},
        {Qt::Key_Up, tab_page::grid, grid_move(0, -1)},
        {Qt::Key_Down, tab_page::grid, grid_move(0, 1)},
        {Qt::Key_Return, tab_page::grid, open_album},
        {Qt::Key_Enter, tab_page::grid, open_album},
        {Qt::Key_Space, tab_page::grid, open_album},
        {Qt::Key_F5, tab_page::grid,
         [this] {
             // F5 on the grid always reloads the list and revalidates the cached copy.
             browser_.reload(View::list, CacheUse::revalidate);
             return true;
         }},
        {Qt::Key_PageDown, tab_page::album, click_when(album_next_, shown)},
        {Qt::Key_PageUp, tab_page::album, click_when(album_previous_, shown)},
        {Qt::Key_Left, tab_page::album, avatar_move(-1, 0)},
        {Qt::Key_Right, tab_page::album, avatar_move(1, 0)},
        {Qt::Key_Up, tab_page::album, avatar_move(0, -1)},
        {Qt::Key_Down, tab_page::album, avatar_move(0, 1)},
        {Qt::Key_Return, tab_page::album, open_avatar},
        {Qt::Key_Enter, tab_page::album, open_avatar},
        {Qt::Key_Space, tab_page::album, open_avatar},
        {Qt::Key_F5, tab_page::album,
         [this] {
             // Only once an album has been opened.
             if (!browser_.album_open())
                 return false;
             browser_.reload(View::album, CacheUse::revalidate);
             return true;
         }},
        {Qt::Key_Backspace, tab_page::album, show_page(tab_page::grid)},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_D), tab_page::album,
         on_focused(avatars_, [this](int k) { toggle_album_favourite(k); })},
        {Qt::Key_PageDown, tab_page::favourites, click_when(favourites_next_, shown)},
        {Qt::Key_PageUp, tab_page::favourites, click_when(favourites_previous_, shown)},
        {Qt::Key_Left, tab_page::favourites, kept_move(-1, 0)},
        {Qt::Key_Right, tab_page::favourites, kept_move(1, 0)},
        {Qt::Key_Up, tab_page::favourites, kept_move(0, -1)},
        {Qt::Key_Down, tab_page::favourites, kept_move(0, 1)},
        {Qt::Key_Return, tab_page::favourites, open_kept},
        {Qt::Key_Enter, tab_page::favourites, open_kept},
        {Qt::Key_Space, tab_page::favourites, open_kept},
        {Qt::Key_F5, tab_page::favourites,
         [this] {
             // F5 on the favourites page, like F5 on 最近, redraws the page with no condition and
             // always takes the key.
             show_favourites();
             return true;
         }},
        {Qt::Key_Backspace, tab_page::favourites, show_page(tab_page::grid)},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_D), tab_page::favourites,
         on_focused(favourite_slots_, [this](int k) { drop_favourite(k); })},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_F10), tab_page::favourites,
         on_focused(favourite_slots_,
                    [this](int k) {
                        // k counts from 1, so slot k sits at index k-1.
                        Canvas* slot = favourite_slots_[static_cast<std::size_t>(k - 1)];
                        // Emitting the slot's own customContextMenuRequested, with a point in slot
                        // coordinates, runs whatever is connected to that signal, as a right click
                        // would.
                        Q_EMIT slot->customContextMenuRequested(slot->rect().center());
                    })},
        {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_O), -1,
         show_page(tab_page::favourites)},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_H), -1, show_page(tab_page::recent)},
        {Qt::Key_PageDown, tab_page::recent, click_when(recent_next_, shown)},
        {Qt::Key_PageUp, tab_page::recent, click_when(recent_previous_, shown)},
        {Qt::Key_Left, tab_page::recent, recent_move(-1, 0)},
        {Qt::Key_Right, tab_page::recent, recent_move(1, 0)},
        {Qt::Key_Up, tab_page::recent, recent_move(0, -1)},
        {Qt::Key_Down, tab_page::recent, recent_move(0, 1)},
        {Qt::Key_Return, tab_page::recent, open_seen},
        {Qt::Key_Enter, tab_page::recent, open_seen},
        {Qt::Key_Space, tab_page::recent, open_seen},
        {Qt::Key_Backspace, tab_page::recent, show_page(tab_page::grid)},
        {Qt::Key_F5, tab_page::recent,
         [this] {
             show_recent();
             return true;
         }},
        {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S), tab_page::album,
         [this] {
             // Ctrl+Shift+S saves the album page only when an album is open; otherwise the key is
             // left unused.
             if (!browser_.album_open())
                 return false;
             save_album_page();
             return true;
         }},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_S), tab_page::album,
         on_focused_avatar(&MainWindow::save_avatar)},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_C), tab_page::album,
         on_focused_avatar(&MainWindow::copy_avatar)},
        {QKeyCombination(Qt::AltModifier, Qt::Key_Left), -1, [this] { return walk_history(true); }},
        {QKeyCombination(Qt::AltModifier, Qt::Key_Right), -1,
         [this] { return walk_history(false); }},
        // Page 1 of the hot list from anywhere: the side bar's 热门 searches the word.
        {QKeyCombination(Qt::AltModifier, Qt::Key_Home), -1,
         [this] {
             go(View::list, ChooseList{ListKind::hot, {}});
             return true;
         }},
        {Qt::Key_Menu, -1, [this] { return open_focused_slot_menu(); }},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_F10), -1,
         [this] { return open_focused_slot_menu(); }},
        {Qt::Key_Return, tab_page::tags, search},
        {Qt::Key_Enter, tab_page::tags, search},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_F), -1,
         [this] {
             // Ctrl+F works from any page: it switches to the tags page, focuses the search box
             // and selects its text, so typing replaces it.
             tabs_->set_current_page(tab_page::tags);
             search_box_->setFocus(Qt::ShortcutFocusReason);
             search_box_->selectAll();
             return true;
         }},
    };
}

// Keys go through the table only while the preview mask is hidden; any key the table does not take
// goes on to Form.
void MainWindow::keyPressEvent(QKeyEvent* event) {
    // While the preview is open the mask takes the mouse; it takes the keys too.
    if (mask_->isHidden()) {
        // The keypad modifier is stripped so that keypad Enter and keypad arrows match the plain
        // entries. Other modifiers must match exactly, so Ctrl+S never matches the Ctrl+Shift+S
        // entry.
        const QKeyCombination keys(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key()));
        const int tab = tabs_->current_page();
        for (const KeyBinding& binding : keys_) {
            // The action runs only after the keys and the page match, and its result decides
            // whether the search stops here.
            if (binding.keys == keys && (binding.tab == -1 || binding.tab == tab) &&
                binding.action()) {
                event->accept();
                return;
            }
        }
    }
    Form::keyPressEvent(event);
}

// Each widget is linked to the next one in `order` with setTabOrder.
void MainWindow::set_focus_order() {
    // Reading order: the side bar from the top, then each page left to right,
    // top to bottom. Hidden pages are skipped by Qt.
    std::vector<QWidget*> order{logo_press_};
    order.insert(order.end(), side_buttons_.begin(), side_buttons_.end());
    order.push_back(list_previous_);
    order.insert(order.end(), grid_.begin(), grid_.end());
    order.push_back(list_next_);
    order.push_back(list_failure_->button());
    order.insert(order.end(), avatars_.begin(), avatars_.end());
    order.push_back(album_previous_);
    order.push_back(album_next_);
    order.push_back(album_failure_->button());
    order.push_back(save_panel_->button());
    // The tag buttons go in without their last one, then the search box, then that last button, so
    // Tab reaches the search box just before it. This needs tag_buttons_ to be non-empty.
    order.insert(order.end(), tag_buttons_.begin(), tag_buttons_.end() - 1);
    order.push_back(search_box_);
    order.push_back(tag_buttons_.back());
    // On the favourites page the slots come before both paging buttons; on 最近 the previous button
    // leads and the next one follows, as build_recent_page places them.
    order.insert(order.end(), favourite_slots_.begin(), favourite_slots_.end());
    order.push_back(favourites_previous_);
    order.push_back(favourites_next_);
    order.push_back(recent_previous_);
    order.insert(order.end(), recent_slots_.begin(), recent_slots_.end());
    order.push_back(recent_next_);
    // The pairs (0,1), (1,2) and so on chain the whole list; a list of one widget sets nothing.
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

} // namespace lumikko
