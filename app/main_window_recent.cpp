// The main window's 最近 page: the albums opened before, newest first, laid
// out as the list grid, each opening at the page it was left at; and the
// marks the history puts on the grid (看过) and the avatars (✓).

#include "app/main_window.h"

#include "app/button_looks.h"
#include "app/favourite_actions.h"
#include "app/ui_text.h"
#include "picture/format.h"
#include "toolkit/dialogs.h"
#include "work/jobs.h"

#include <QMenu>

#include <algorithm>
#include <cmath>

namespace lumikko {

// Builds 最近 in the grid's layout: cells of 136 by 128 pixels, five to a row, with cell 0 holding
// 上一页, so slot n sits at column n % 5 and row n / 5.
void MainWindow::build_recent_page(QWidget* page) {
    recent_previous_ = make_button(
        page, name("最近上一页"), {8, 11, 120, 120}, plain_look(QStringLiteral("list_prev")),
        Qt::TabFocus, {name("上一页 (PageUp)"), name("上一页"), name("看过的相册的上一页")});
    recent_previous_->set_hand_cursor(true);
    // The page number may leave its range here; show_recent clamps it before using it.
    connect(recent_previous_, &QAbstractButton::clicked, this, [this] {
        --recent_page_;
        show_recent();
    });
    for (int n = 1; n <= grid_slots; ++n) {
        // For example, slot 4 is at (552, 11) and slot 5 wraps to (8, 139); 下一页 at (552, 395)
        // takes column 4 of row 3.
        const int x = 8 + 136 * (n % 5);
        const int y = 11 + 128 * (n / 5);
        auto* slot = place(new Canvas(page, Canvas::Layout::CentreFit, Qt::white),
                           name("最近") + QString::number(n), x, y, 120, 120);
        slot->set_hand_cursor(true);
        slot->setFocusPolicy(Qt::TabFocus);
        describe(slot, name("看过的相册 %1").arg(n), name("回车或空格打开相册"));
        // open_recent checks n against the albums shown, so pressing a slot past them does
        // nothing.
        connect(slot, &Canvas::pressed, this, [this, n] { open_recent(n); });
        recent_slots_[static_cast<std::size_t>(n - 1)] = slot;
    }
    recent_next_ = make_button(
        page, name("最近下一页"), {552, 395, 120, 120}, plain_look(QStringLiteral("list_next")),
        Qt::TabFocus, {name("下一页 (PageDown)"), name("下一页"), name("看过的相册的下一页")});
    recent_next_->set_hand_cursor(true);
    connect(recent_next_, &QAbstractButton::clicked, this, [this] {
        ++recent_page_;
        show_recent();
    });
    recent_hint_ = place(new Label(page, name("还没有看过的相册。\n打开的相册会记在这里，"
                                              "最新的在前。")),
                         name("最近提示"), 120, 200, 440, 80);
    recent_hint_->setAlignment(Qt::AlignCenter);
    recent_hint_->setWordWrap(true);
    recent_hint_->hide();
}

// Fills the slots from page recent_page_ of the history, hides the slots past its albums, sets the
// paging buttons and starts loading the thumbnails.
void MainWindow::show_recent() {
    History& history = user_history();
    recent_pages_ = history.recent_page_count();
    recent_page_ = std::clamp(recent_page_, 1, recent_pages_);
    // shown_recent_ is kept so that open_recent can find slot n's album after the page is drawn.
    shown_recent_ = history.recent_page(recent_page_);
    TextArray thumbnails;
    for (std::size_t i = 0; i < recent_slots_.size(); ++i) {
        Canvas* slot = recent_slots_[i];
        // Each slot's old picture is cleared first, so a thumbnail from the previous page never
        // shows while the new one loads.
        slot->set_picture({}, {});
        if (i >= shown_recent_.size()) {
            slot->setToolTip({});
            slot->setAccessibleName(name("看过的相册 %1").arg(i + 1));
            slot->hide();
            continue;
        }
        const RecentAlbum& album = shown_recent_[i];
        // A title from the site is never read as markup.
        const QString title = from_text(album.title);
        const QString tip = name("%1\n上次看到第 %2 页").arg(title).arg(album.page);
        // Text that could be read as rich text is converted to escaped plain text, so a title such
        // as <b>x</b> shows as typed.
        slot->setToolTip(Qt::mightBeRichText(tip) ? Qt::convertFromPlainText(tip) : tip);
        slot->setAccessibleName(name("看过的相册 %1：%2").arg(i + 1).arg(title));
        slot->show();
        // Albums fill the slots from the first one, so thumbnail i belongs to slot i.
        thumbnails.push_back(album.thumbnail_url);
    }
    recent_hint_->setVisible(shown_recent_.empty());
    // The paging buttons are visible only where there is a page to go to, and the PageUp and
    // PageDown entries test that visibility.
    recent_previous_->setVisible(recent_page_ > 1);
    recent_next_->setVisible(recent_page_ < recent_pages_);
    update_where();

    // The thumbnails come as the grid's do: one after another, from the cache when seen before.
    const int side = static_cast<int>(std::ceil(grid_slot_side * devicePixelRatioF()));
    // Thumbnails are asked for in device pixels: for example, a side of 120 at a ratio of 1.5
    // gives 180.
    recent_thumbnails_.start(
        "load recent thumbnails",
        [this, thumbnails = std::move(thumbnails), side](std::stop_token stop, const Job& job) {
            load_pictures(job, thumbnails, PictureFit::fitted(QSize(side, side)), EmptyUrl::broken,
                          KeepBytes::none, CacheUse::normal, stop,
                          [this](const LoadedPicture& picture) {
                              // picture.slot indexes `thumbnails`, which is also the slot's index.
                              Canvas* slot = recent_slots_[static_cast<std::size_t>(picture.slot)];
                              // A null image leaves the slot marked broken rather than blank.
                              slot->set_picture({}, picture.image, picture.frames);
                              if (picture.image.isNull())
                                  slot->mark_broken();
                          });
        });
}

// n counts from 1, and an n outside the page's albums is ignored. The album opens at album.page,
// the page it was left at.
void MainWindow::open_recent(int n) {
    if (n < 1 || n > static_cast<int>(shown_recent_.size()))
        return;
    const RecentAlbum album = shown_recent_[static_cast<std::size_t>(n - 1)];
    go(View::album, OpenAlbum{album.album_url, album.title, album.page}, album.thumbnail_url);
}

QMenu* MainWindow::open_recent_menu(QPoint where) {
    auto* menu = new QMenu(this);
    menu->setObjectName(name("最近菜单"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* clear = menu->addAction(name("清除历史(&H)…"), this, [this] {
        if (!run_confirm_dialog(this, name("要清除看过的相册、搜索过的词和保存过的记号吗？")))
            return;
        History& history = user_history();
        // All three clears run before the loop reads their results, so a failure in one does not
        // skip the others; only the first failure is reported.
        for (const StoreFailure failure :
             {history.clear_recent(), history.clear_searches(), history.clear_saved()})
            if (failure != StoreFailure::none) {
                run_message_dialog(this,
                                   name("历史没能清除：%1").arg(store_failure_message(failure)));
                break;
            }
        // The views are refreshed even after a failure, so they show whatever was cleared.
        refresh_searches();
        show_recent();
        show_grid_marks();
        show_album_stars();
    });
    // The action is enabled only when there is something of any of the three kinds to clear.
    clear->setEnabled(user_history().recent_count() > 0 || !user_history().searches().empty() ||
                      user_history().saved_count() > 0);
    menu->popup(where);
    return menu;
}

// Adds the open album to the history once its page has loaded, with the thumbnail that go kept
// when it was opened, then marks the grid again.
void MainWindow::record_album() {
    const AlbumPlace& album = browser_.album_place();
    if (page_load_failed(browser_.album_page_load()))
        return;
    user_history().record_album(
        {album.album_url, album.album_title, album_thumbnail_, album.album_page, 0});
    show_grid_marks();
}

void MainWindow::show_grid_marks() {
    // One url per grid slot, passed through album_base_url, so opened_before answers slot by slot.
    TextArray urls;
    for (int n = 1; n <= grid_slots; ++n)
        urls.push_back(album_base_url(browser_.list_entry(n).album_url));
    const std::vector<bool> seen = user_history().opened_before(urls);
    // A slot is marked only if the answer covers it, it was seen and it holds an album; an empty
    // slot is never marked.
    for (std::size_t i = 0; i < grid_.size(); ++i)
        grid_[i]->set_seen(i < seen.size() && seen[i] && !urls[i].empty());
}

// Records a saved picture's digest, but not in private mode and not without a url or bytes. The
// digest is worked out on a worker and stored when it returns, and then the avatars' stars are
// redrawn.
void MainWindow::record_saved_picture(Text url, std::shared_ptr<const Bytes> bytes) {
    if (url.empty() || !bytes || user_history().is_private())
        return;
    run_job<std::string>(
        this, "digest a saved picture",
        [bytes = std::move(bytes)](std::stop_token) { return picture_digest(*bytes); },
        [this, url = std::move(url)](std::string digest) {
            user_history().record_saved_digests({{url, std::move(digest)}});
            show_album_stars();
        });
}

} // namespace lumikko
