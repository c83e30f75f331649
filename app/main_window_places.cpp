// The main window going places: every act that shows another place adds it
// to this run's places, and back and forward walk them, each place loaded
// again with the slot that had the focus.

#include "app/main_window.h"

#include "app/favourite_actions.h"
#include "app/ui_text.h"
#include "browse/picture_saves.h"
#include "toolkit/dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QKeyEvent>
#include <QMouseEvent>

namespace lumikko {

void MainWindow::go(View view, const Act& act, Text thumbnail) {
    remember_focus();
    const std::optional<Place> to = browser_.act(view, act);
    if (!to)
        return;
    history_.visit(*to);
    if (std::holds_alternative<OpenAlbum>(act))
        album_thumbnail_ = std::move(thumbnail);
}

void MainWindow::open_listed(int n) {
    go(View::album, browser_.listed_album(n), browser_.list_entry(n).thumbnail_url);
}

void MainWindow::remember_focus() {
    const int tab = tabs_->current_page();
    if (tab == tab_page::grid)
        history_.remember_focus(focused_slot(grid_) + 1);
    else if (tab == tab_page::album)
        history_.remember_focus(focused_slot(avatars_) + 1);
}

bool MainWindow::walk_history(bool back) {
    if (tabs_->current_page() == tab_page::grid || tabs_->current_page() == tab_page::album)
        remember_focus();
    const std::optional<Visit> visit = back ? history_.back() : history_.forward();
    if (!visit)
        return false;
    browser_.show(visit->place);
    const bool list = std::holds_alternative<ListPlace>(visit->place);
    tabs_->set_current_page(list ? tab_page::grid : tab_page::album);
    const int slot = visit->focused_slot;
    if (list && slot >= 1 && slot <= grid_slots)
        grid_[static_cast<std::size_t>(slot - 1)]->setFocus(Qt::OtherFocusReason);
    else if (!list && slot >= 1 && slot <= avatar_slots)
        avatars_[static_cast<std::size_t>(slot - 1)]->setFocus(Qt::OtherFocusReason);
    return true;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this && mask_->isHidden()) {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::BackButton || button == Qt::ForwardButton) {
            walk_history(button == Qt::BackButton);
            return true;
        }
    }
    // Delete in the search box's offers drops the highlighted search from those kept.
    if (event->type() == QEvent::KeyPress && search_completer_ &&
        watched == search_completer_->popup() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        const QModelIndex at = search_completer_->popup()->currentIndex();
        if (at.isValid()) {
            const QByteArray words = at.data().toString().toUtf8();
            user_history().remove_search(std::string_view(words.constData(), words.size()));
            refresh_searches();
            search_completer_->complete();
        }
        return true;
    }
    return Form::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A save still running: the user says whether to stop it, and by default it goes on.
    if (save_running() && !run_confirm_dialog(this, name("保存还没完成，要停止并退出吗？"))) {
        event->ignore();
        return;
    }
    if (save_running())
        stop_save();
    Form::closeEvent(event);
}

} // namespace lumikko
