// The main window telling the user how loads go: the busy strip, a failed
// page's message, the albums' titles and where the user is.

#include "app/main_window.h"

#include "app/page_messages.h"
#include "app/ui_text.h"
#include "browse/album_loader.h"
#include "browse/list_loader.h"
#include "browse/navigation.h"
#include "browse/picture_saves.h"
#include "browse/state.h"
#include "net/origins.h"
#include "text/encoding.h"

#include <QApplication>
#include <QFontMetrics>

namespace lumikko {

namespace {

// The list on show in the user's words: 热门, the tag, 精选, 搜索 + the word.
QString list_name() {
    const Text path = list_base_url.starts_with(site_origin)
                          ? list_base_url.substr(site_origin.size())
                          : list_base_url;
    const QString word = from_text(url_decode_utf8(list_tag));
    if (path == good_path)
        return name("精选");
    if (path == tag_path)
        return word;
    if (path == search_path)
        return word.isEmpty() ? name("搜索") : name("搜索 ") + word;
    return name("热门");
}

const QString grid_keys =
    name("方向键选择相册，回车或空格打开；PageUp / PageDown 翻页；F5 重新载入");
const QString album_keys = name("方向键选择头像，回车或空格预览；Ctrl+D 收藏；PageUp / PageDown "
                                "翻页；F5 重新载入；Backspace 返回");
const QString favourite_keys =
    name("方向键选择头像，回车或空格预览；Ctrl+D 取消收藏；PageUp / PageDown 翻页");

} // namespace

void MainWindow::on_list_stage(LoadStage stage) {
    if (stage != LoadStage::finished)
        show_album_titles();
    show_stage(stage, 0, list_failure_, list_page_load(), PageKind::list);
}

void MainWindow::on_album_stage(LoadStage stage) {
    show_stage(stage, 1, album_failure_, album_page_load(), PageKind::album);
    show_album_stars();
}

void MainWindow::show_stage(LoadStage stage, int tab, MessagePanel* panel, const PageLoad& load,
                            PageKind kind) {
    switch (stage) {
    case LoadStage::started:
        loading_[static_cast<std::size_t>(tab)] = true;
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
        loading_[static_cast<std::size_t>(tab)] = false;
        show_busy(tab);
        break;
    }
    update_where();
}

void MainWindow::show_busy(int tab) {
    tabs_->set_busy(tab, loading_[static_cast<std::size_t>(tab)] || save_running() ||
                             (tab == 1 && fetching_avatar_));
}

void MainWindow::hide_panel(MessagePanel* panel) {
    // Its button may hold the focus; Qt would hand it on to the side bar.
    if (panel->isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
    panel->hide();
}

void MainWindow::show_album_titles() {
    for (int n = 1; n <= 18; ++n) {
        const QString title = from_text(list_album_title(n));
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
    if (tab == 3) {
        lines << name("收藏") << name("第 %1 / %2 页").arg(favourites_page_).arg(favourites_pages_);
        keys = favourite_keys;
    } else if (tab == 1) {
        lines << name("相册");
        if (!album_title.empty())
            lines << from_text(album_title);
        if (album_page >= 1)
            lines << (album_page_count >= 2
                          ? name("第 %1 / %2 页").arg(album_page).arg(album_page_count)
                          : name("第 %1 页").arg(album_page));
        keys = album_keys;
    } else {
        lines << list_name() << name("第 %1 页").arg(list_page);
        keys = grid_keys;
    }
    if (tab == 3 ? tabs_->busy(3) : loading_[tab == 1 ? 1 : 0])
        lines << (tab == 3 ? name("导出中…") : name("载入中…"));
    if (!save_status_.isEmpty())
        lines << save_status_;
    if (!told_.isEmpty())
        lines << told_;
    const QFontMetrics metrics(where_->font());
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, where_->width() - 4);
    where_->setText(lines.join(u'\n'));
    where_->setToolTip(keys);
    where_->setAccessibleDescription(keys);
}

} // namespace lumikko
