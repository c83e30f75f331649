// The main window telling the user how loads go: the busy strip, a failed
// page's message, the albums' titles and where the user is.

#include "app/main_window.h"

#include "app/page_messages.h"
#include "app/ui_text.h"
#include "browse/picture_saves.h"
#include "picture/decoder.h"
#include "res/resources.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>

namespace lumikko {

namespace {

const QString grid_keys =
    name("方向键选择相册，回车或空格打开；PageUp / PageDown 翻页；F5 重新载入");
const QString album_keys = name("方向键选择头像，回车或空格预览；Ctrl+D 收藏；PageUp / PageDown "
                                "翻页；F5 重新载入；Backspace 返回");
const QString recent_keys =
    name("方向键选择相册，回车或空格打开，回到上次看到的那一页；PageUp / PageDown 翻页");
const QString favourite_keys =
    name("方向键选择头像，回车或空格预览；Ctrl+D 取消收藏；PageUp / PageDown 翻页");

} // namespace

const QImage& placeholder_image() {
    // A 120x120 white bitmap with a small picture symbol.
    static const QImage image =
        decode_picture(resource_bytes(QStringLiteral(":/res/placeholder.bmp")));
    return image;
}

void MainWindow::on_list_stage(LoadStage stage) {
    switch (stage) {
    case LoadStage::started:
        reset_grid();
        // Until the grid is full, the paging buttons wait: a second press would
        // only start the same load again.
        list_previous_->setEnabled(false);
        list_next_->setEnabled(false);
        tabs_->set_current_page(tab_page::grid);
        break;
    case LoadStage::page_read:
        break;
    case LoadStage::finished:
        // A short page or a failed one: the user can still go back, but there is
        // nothing after it.
        if (std::min<std::size_t>(grid_slots, browser_.list_entries().size()) < grid_slots) {
            list_previous_->setEnabled(browser_.list_place().list_page > 1);
            list_next_->setEnabled(false);
        }
        break;
    }
    if (stage != LoadStage::finished)
        show_album_titles();
    if (stage == LoadStage::page_read)
        show_grid_marks();
    show_stage(stage, tab_page::grid, list_failure_, browser_.list_page_load(), PageKind::list);
}

void MainWindow::on_album_stage(LoadStage stage) {
    if (stage == LoadStage::started) {
        // What it would fetch is for avatars about to go.
        avatar_fetches_.cancel();
        for (Canvas* slot : avatars_)
            slot->set_picture({}, {});
        tabs_->set_current_page(tab_page::album);
    }
    // What the page said of the place (its page count, the slotful shown) stays with it.
    if (stage == LoadStage::page_read) {
        if (const std::optional<Visit> on_show = history_.current();
            on_show && std::holds_alternative<AlbumPlace>(on_show->place))
            history_.update(browser_.album_place());
        record_album();
    }
    // A page that reads its pager sets the buttons once it is read; paging sets them at once.
    if (stage == LoadStage::page_read ||
        (stage == LoadStage::started && browser_.album_place().album_page_count > 0))
        show_album_paging();
    show_stage(stage, tab_page::album, album_failure_, browser_.album_page_load(), PageKind::album);
    show_album_stars();
}

void MainWindow::show_album_paging() {
    album_previous_->setVisible(album_has_previous(browser_.album_place()));
    album_next_->setVisible(album_has_next(browser_.album_place()));
}

void MainWindow::reset_grid() {
    for (Canvas* slot : grid_)
        slot->set_picture({}, placeholder_image());
}

void MainWindow::on_loaded_picture(View view, LoadedPicture picture) {
    const auto slot_index = static_cast<std::size_t>(picture.slot);
    if (view == View::list) {
        Canvas* slot = grid_[slot_index];
        slot->set_picture({}, picture.image, picture.frames);
        if (picture.image.isNull())
            slot->mark_broken();
        if (picture.slot == grid_slots - 1) {
            list_previous_->setEnabled(true);
            list_next_->setEnabled(true);
        }
        return;
    }
    Canvas* slot = avatars_[slot_index];
    const bool none = picture.image.isNull();
    slot->set_picture(std::move(picture.bytes), picture.image, picture.frames);
    slot->set_source(std::move(picture.source));
    if (none)
        slot->mark_broken();
}

void MainWindow::show_stage(LoadStage stage, int tab, MessagePanel* panel, const PageLoad& load,
                            PageKind kind) {
    switch (stage) {
    case LoadStage::started:
        show_busy(tab);
        hide_panel(panel);
        break;
    case LoadStage::page_read: {
        const QString failure = page_failure_message(load, kind);
        panel->set_message(failure);
        panel->setVisible(!failure.isEmpty());
        if (!failure.isEmpty())
            panel->raise();
        break;
    }
    case LoadStage::finished:
        show_busy(tab);
        break;
    }
    update_where();
}

void MainWindow::show_busy(int tab) {
    const View view = tab == tab_page::album ? View::album : View::list;
    tabs_->set_busy(tab, browser_.loading(view) || save_running() ||
                             (tab == tab_page::album && avatar_fetches_.running()));
}

void MainWindow::hide_panel(MessagePanel* panel) {
    // Its button may hold the focus; Qt would hand it on to the side bar.
    if (panel->isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
    panel->hide();
}

void MainWindow::show_album_titles() {
    for (int n = 1; n <= 18; ++n) {
        const QString title = from_text(browser_.list_entry(n).title);
        Canvas* slot = grid_[static_cast<std::size_t>(n - 1)];
        // A title from the site is never read as markup.
        slot->setToolTip(Qt::mightBeRichText(title) ? Qt::convertFromPlainText(title) : title);
        slot->setAccessibleName(title.isEmpty() ? name("相册 %1").arg(n)
                                                : name("相册 %1：%2").arg(n).arg(title));
    }
}

void MainWindow::update_where() {
    QStringList lines;
    QString keys;
    const int tab = tabs_->current_page();
    if (tab == tab_page::favourites) {
        lines << name("收藏") << name("第 %1 / %2 页").arg(favourites_page_).arg(favourites_pages_);
        keys = favourite_keys;
    } else if (tab == tab_page::recent) {
        lines << name("最近") << name("第 %1 / %2 页").arg(recent_page_).arg(recent_pages_);
        keys = recent_keys;
    } else if (tab == tab_page::album) {
        const AlbumPlace& album = browser_.album_place();
        lines << name("相册");
        if (!album.album_title.empty())
            lines << from_text(album.album_title);
        if (browser_.album_open()) {
            QString page =
                album.album_page_count >= 2
                    ? name("第 %1 / %2 页").arg(album.album_page).arg(album.album_page_count)
                    : name("第 %1 页").arg(album.album_page);
            // A page of more avatars than the slots hold says which of them are on show.
            if (album.album_part_count > 1) {
                const int first = album.album_part * avatar_slots + 1;
                const int last = first + static_cast<int>(browser_.album_picture_urls().size()) - 1;
                page += name(" %1–%2").arg(first).arg(last);
            }
            lines << page;
        }
        keys = album_keys;
    } else {
        lines << from_text(list_name(browser_.list_place()))
              << name("第 %1 页").arg(browser_.list_place().list_page);
        keys = grid_keys;
    }
    if (tab == tab_page::favourites
            ? tabs_->busy(tab_page::favourites)
            : browser_.loading(tab == tab_page::album ? View::album : View::list))
        lines << (tab == tab_page::favourites ? name("导出中…") : name("载入中…"));
    if (!save_status_.isEmpty())
        lines << save_status_;
    if (!told_.isEmpty())
        lines << told_;
    // What does not fit shows whole in the tooltip, above the keys.
    const QString whole = lines.join(u'\n');
    const QFontMetrics metrics(where_->font());
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, where_->width() - 4);
    where_->setText(lines.join(u'\n'));
    where_->setToolTip(whole + QStringLiteral("\n\n") + keys);
    where_->setAccessibleDescription(keys);
}

} // namespace lumikko
