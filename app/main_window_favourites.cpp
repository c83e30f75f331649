// The main window's favourites: the 收藏 page (read from the store, never
// from the site), the stars on kept avatars, keeping and dropping, the page's
// menu and exporting every favourite.

#include "app/main_window.h"

#include "app/ui_text.h"
#include "browse/picture_files.h"
#include "browse/picture_saves.h"
#include "picture/decoder.h"
#include "res/palette.h"
#include "toolkit/dialogs.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>

namespace lumikko {

namespace {

// Side of the square each favourite is decoded to fit, the same 150 by 150 that
// avatar_slot_geometry gives every slot.
constexpr int favourite_side = 150;

// Worker: writes every favourite into `folder` through its own connection,
// one after another as a save writes an album's pictures.
SaveSummary export_all(const QString& database, const QString& folder, std::stop_token stop) {
    // The folder rides in the summary so that export_message can name it and build full paths for
    // failed files.
    SaveSummary summary;
    summary.folder = folder;
    Favourites store;
    // If the store cannot be opened, nothing is written: the summary carries one failure holding
    // only a message, which export_message then shows on its own.
    if (!store.open_for_reading(database, stop)) {
        summary.write_stopped = true;
        summary.failures.push_back({{}, FetchFailure::none, 0, false, name("收藏夹无法读取")});
        return summary;
    }
    // Counts favourites from 1 in the order the store walks them; the pre-increment below makes
    // the first one 1.
    int place = 0;
    // The walk continues while the callback returns true, so a false from save_one_picture or a
    // stop request ends it after the current favourite.
    store.for_each([&](const Favourite& favourite) {
        // Named as the page save names them; the place only names a URL without a file name.
        const FetchResult kept{favourite.bytes, 200, FetchFailure::none};
        return save_one_picture(summary, favourite.picture_url, kept,
                                album_number(favourite.album_url), ++place) &&
               !stop.stop_requested();
    });
    return summary;
}

// Builds the report line by line: the saved count and folder, then the skipped count if any, then
// the failure count with the first failure as an example. For instance, 8 saved, 2 skipped and 1
// failure give three parts.
QString export_message(const SaveSummary& summary) {
    QString text = name("已导出 %1 张收藏到“%2”。")
                       .arg(summary.saved)
                       .arg(QDir::toNativeSeparators(summary.folder));
    if (summary.skipped > 0)
        text += name("%1 张已经在那里。").arg(summary.skipped);
    if (summary.failures.empty())
        return text;
    // Only the first failure is described: one without a name shows its write error alone, a named
    // one with a write error shows its full path in the folder, and any other named one was not a
    // picture that could be recognised.
    const SaveFailure& first = summary.failures.front();
    QString example;
    if (first.name.empty())
        example = first.write_error;
    else if (!first.write_error.isEmpty())
        example = name("%1：%2").arg(
            QDir::toNativeSeparators(QDir(summary.folder).filePath(from_text(first.name))),
            first.write_error);
    else
        example = name("%1：不是能识别的图片").arg(from_text(first.name));
    return text + name("\n%1 张没有导出，例如 %2")
                      .arg(static_cast<int>(summary.failures.size()))
                      .arg(example);
}

} // namespace

// Lays out twelve slots at the album page's avatar positions; slot k is stored at index k - 1, and
// its press and context menu both act on favourite k of the page on show.
void MainWindow::build_favourites_page(QWidget* page) {
    for (int k = 1; k <= 12; ++k) {
        auto* slot = new Canvas(page, Canvas::Layout::TopLeftClip, palette::page);
        slot->setObjectName(name("收藏头像") + QString::number(k));
        slot->setGeometry(avatar_slot_geometry(k));
        slot->setFocusPolicy(Qt::TabFocus);
        slot->setContextMenuPolicy(Qt::CustomContextMenu);
        describe(slot, name("收藏 %1").arg(k), name("回车或空格预览；Ctrl+D 取消收藏"));
        connect(slot, &Canvas::pressed, this, [this, k] { open_favourite(k); });
        // favourite_menu gives no menu for a slot with no favourite; the unique_ptr deletes the
        // menu once exec returns.
        connect(slot, &QWidget::customContextMenuRequested, this, [this, k, slot](QPoint at) {
            if (std::unique_ptr<QMenu> menu = favourite_menu(k))
                menu->exec(slot->mapToGlobal(at));
        });
        favourite_slots_[k - 1] = slot;
    }
    // Both paging buttons only move favourites_page_; show_favourites then keeps the page in range
    // and sets which of the buttons are visible.
    favourites_previous_ = make_paging_button(page, name("收藏上一页"), false, name("收藏"));
    connect(favourites_previous_, &QAbstractButton::clicked, this, [this] {
        --favourites_page_;
        show_favourites();
    });
    favourites_next_ = make_paging_button(page, name("收藏下一页"), true, name("收藏"));
    connect(favourites_next_, &QAbstractButton::clicked, this, [this] {
        ++favourites_page_;
        show_favourites();
    });

    // Shown by show_favourites only when the page on show has no rows.
    favourites_hint_ =
        place(new Label(page, name("还没有收藏的头像。\n在相册或预览中选中喜欢的头像，"
                                   "按 Ctrl+D 收藏，它就会出现在这里。")),
              name("收藏提示"), 120, 200, 440, 80);
    favourites_hint_->setAlignment(Qt::AlignCenter);
    favourites_hint_->setWordWrap(true);
    favourites_hint_->setStyleSheet(QStringLiteral("color: rgb(90, 90, 90);"));
    favourites_hint_->hide();
}

void MainWindow::show_favourites() {
    // The count is read afresh each time, since favourites may have been kept or dropped since the
    // last showing.
    favourites_pages_ = favourites().page_count();
    favourites_page_ = std::clamp(favourites_page_, 1, favourites_pages_);
    // The pictures stay in the store: a worker reads and decodes them one by one.
    const std::vector<Favourite> rows = favourites().page(favourites_page_, false);

    // Every slot is emptied before the worker starts, so no picture from the previous page lingers
    // while the new ones decode.
    shown_favourites_.clear();
    std::vector<Text> urls;
    for (std::size_t i = 0; i < favourite_slots_.size(); ++i) {
        Canvas* slot = favourite_slots_[i];
        slot->set_picture({}, {});
        // A slot has its star only when it holds a favourite on this page.
        slot->set_starred(i < rows.size());
        if (i >= rows.size()) {
            slot->setToolTip({});
            slot->setAccessibleName(name("收藏 %1").arg(i + 1));
            continue;
        }
        const Favourite& row = rows[i];
        const QString title = from_text(row.album_title);
        // A title that looks like markup is converted to plain text so the tooltip shows it as
        // typed.
        slot->setToolTip(Qt::mightBeRichText(title) ? Qt::convertFromPlainText(title) : title);
        slot->setAccessibleName(name("收藏 %1：%2").arg(i + 1).arg(title));
        // shown_favourites_ matches the filled slots one to one; open_favourite, drop_favourite
        // and favourite_menu index it by k - 1.
        shown_favourites_.push_back(
            {row.picture_url, row.album_url, row.album_page, row.album_title});
        urls.push_back(row.picture_url);
    }
    favourites_hint_->setVisible(rows.empty());
    favourites_previous_->setVisible(favourites_page_ > 1);
    // The next button hides on the last page; when there is a single page both buttons stay
    // hidden.
    favourites_next_->setVisible(favourites_page_ < favourites_pages_);
    update_where();

    // The worker gets copies of the URLs and the store's path and opens its own connection, so it
    // does not touch the window's store; index i of urls is also the slot index.
    favourite_decodes_.start(
        "show favourites", [this, urls = std::move(urls),
                            database = favourites().path()](std::stop_token stop, const Job& job) {
            Favourites store;
            if (!store.open_for_reading(database, stop))
                return;
            for (std::size_t i = 0; i < urls.size() && !stop.stop_requested(); ++i) {
                // A favourite dropped since the page was read is not found and its slot stays
                // empty.
                std::optional<Favourite> kept = store.find(urls[i]);
                if (!kept)
                    continue;
                QImage image = decode_picture(
                    kept->bytes, PictureFit::clipped(QSize(favourite_side, favourite_side)), stop);
                // A stop during decoding drops the result instead of posting a picture for a page
                // that is no longer wanted.
                if (stop.stop_requested())
                    return;
                // Only pictures up to max_kept_picture_bytes keep their bytes in the slot; larger
                // ones leave it empty, and open_favourite and the menu read them from the store
                // again.
                Bytes bytes =
                    kept->bytes.size() <= max_kept_picture_bytes ? std::move(kept->bytes) : Bytes();
                // The result is handed back through the job and applied to slot i; a picture that
                // failed to decode marks the slot as broken.
                job.post([this, i, bytes = std::move(bytes), image = std::move(image)] {
                    Canvas* slot = favourite_slots_[i];
                    slot->set_picture(bytes, image);
                    if (image.isNull())
                        slot->mark_broken();
                });
            }
        });
}

void MainWindow::open_favourite(int k) {
    // A press on an empty slot beyond the page's favourites does nothing.
    if (k > static_cast<int>(shown_favourites_.size()))
        return;
    const AvatarSource& source = shown_favourites_[static_cast<std::size_t>(k - 1)];
    // Bytes held by the slot are used first; the store is read only when the slot kept none, as
    // happens for large pictures.
    Bytes bytes = favourite_slots_[k - 1]->picture();
    if (bytes.empty())
        if (const std::optional<Favourite> kept = favourites().find(source.picture_url))
            bytes = kept->bytes;
    // Zero means the preview is not tied to an album slot, so it gets no stepping or album menu
    // below.
    preview_slot_ = 0;
    open_preview_of(bytes, source);
}

void MainWindow::open_preview_of(Bytes bytes, const AvatarSource& source, const QImage& shown) {
    // With no bytes no preview opens and the mask stays hidden.
    if (bytes.empty())
        return;
    // The mask goes over the main window while the preview is open and is hidden again when the
    // preview is destroyed.
    mask_->show();
    mask_->raise();
    preview_ = new PreviewWindow(this);
    if (shown.isNull())
        preview_->set_picture(bytes);
    else
        preview_->set_picture(std::move(bytes), shown);
    // preview_source_ is what the favourite action and picture_saved use, so it must be set before
    // either can fire.
    preview_source_ = source;
    preview_->set_starred(favourites().contains(source.picture_url));
    // The favourite action may run after the preview is gone; the QPointer turns that case into
    // nothing.
    QPointer<PreviewWindow> preview(preview_);
    preview_->set_favourite_action([this, preview] {
        if (!preview)
            return;
        // Toggles using the preview's large picture bytes; afterwards favourites_changed updates
        // every star, this preview's included.
        toggle_favourite(preview, preview_source_, preview->large()->picture(),
                         [this](bool) { favourites_changed(); });
    });
    connect(preview_, &PreviewWindow::told, this, &MainWindow::tell);
    connect(preview_, &PreviewWindow::picture_saved, this,
            [this](std::shared_ptr<const Bytes> bytes) {
                record_saved_picture(preview_source_.picture_url, std::move(bytes));
            });
    // Left and Right and the menu go by the album page; a kept avatar's preview
    // shows that one avatar.
    if (preview_slot_ > 0) {
        // Stepping moves by album slot from preview_slot_, which show_in_preview works out.
        connect(preview_, &PreviewWindow::step_requested, this,
                [this](int step) { show_in_preview(preview_slot_ + step); });
        connect(preview_, &PreviewWindow::menu_requested, this,
                [this](QPoint where) { open_avatar_menu(0, where); });
    }
    // The mask may already be deleted when the preview goes, hence the guarded pointer.
    QPointer<TransparentLabel> mask(mask_);
    connect(preview_, &Form::destroying, this, [mask] {
        if (mask)
            mask->hide();
    });
    preview_->show();
}

void MainWindow::toggle_album_favourite(int k) {
    // k counts from 1; a slot past the album's URLs or with an empty URL cannot be kept.
    const std::size_t i = static_cast<std::size_t>(k - 1);
    const TextArray& urls = browser_.album_picture_urls();
    if (i >= urls.size() || urls[i].empty())
        return;
    const AlbumPlace& album = browser_.album_place();
    // The favourite records where it came from: the album, its page and its title, so that its
    // menu can open that album again.
    toggle_favourite(this, {urls[i], album.album_url, album.album_page, album.album_title},
                     avatars_[i]->picture(), [this](bool) { favourites_changed(); });
}

void MainWindow::drop_favourite(int k) {
    if (k > static_cast<int>(shown_favourites_.size()))
        return;
    // The URL is taken from the page on show, and k beyond the page's favourites is ignored.
    const StoreFailure failure =
        favourites().drop(shown_favourites_[static_cast<std::size_t>(k - 1)].picture_url);
    // A failed drop is reported, yet the views are refreshed anyway so they match what the store
    // now says.
    if (failure != StoreFailure::none)
        run_message_dialog(this, store_failure_message(failure));
    favourites_changed();
}

void MainWindow::favourites_changed() {
    // Album stars are refreshed every time; the favourites page is redrawn only while it is on
    // show, since switching to that tab reads it afresh.
    show_album_stars();
    if (preview_)
        preview_->set_starred(favourites().contains(preview_source_.picture_url));
    if (tabs_->current_page() == tab_page::favourites)
        show_favourites();
}

void MainWindow::show_album_stars() {
    const TextArray& urls = browser_.album_picture_urls();
    // Saved before, by this program, one at a time or many: a tick beside the star.
    const std::vector<bool> saved = user_history().saved_before(urls);
    for (std::size_t i = 0; i < avatars_.size(); ++i) {
        // Slots past the album's URLs, or with an empty URL, get neither a star nor a tick.
        const bool here = i < urls.size() && !urls[i].empty();
        avatars_[i]->set_starred(here && favourites().contains(urls[i]));
        avatars_[i]->set_saved(here && i < saved.size() && saved[i]);
    }
}

std::unique_ptr<QMenu> MainWindow::favourite_menu(int k) {
    // No menu for a slot outside the page's favourites.
    if (k < 1 || k > static_cast<int>(shown_favourites_.size()))
        return nullptr;
    // A copy, because show_favourites clears shown_favourites_, for instance after a drop, while
    // actions holding this source can still run.
    const AvatarSource source = shown_favourites_[static_cast<std::size_t>(k - 1)];
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(name("收藏菜单"));
    // The bytes are looked up when an action runs, not when the menu is built, falling back to the
    // store as open_favourite does.
    const auto bytes = [this, k, url = source.picture_url] {
        Bytes held = favourite_slots_[k - 1]->picture();
        if (held.empty())
            if (const std::optional<Favourite> kept = favourites().find(url))
                held = kept->bytes;
        return held;
    };
    menu->addAction(name("预览(&V)"), this, [this, k] { open_favourite(k); });
    menu->addAction(name("保存图片(&S)…"), this, [this, bytes] {
        save_picture_as(this, bytes(),
                        [this](const QString& saved) { tell(name("已保存 %1").arg(saved)); });
    });
    menu->addAction(name("复制图片(&C)"), this, [this, bytes] {
        if (copy_picture_bytes(this, bytes()))
            tell(name("已复制"));
    });
    menu->addAction(name("复制图片地址(&L)"), this, [url = source.picture_url] {
        QGuiApplication::clipboard()->setText(from_text(url));
    });
    menu->addSeparator();
    QAction* drop = menu->addAction(name("取消收藏(&F)"), this, [this, k] { drop_favourite(k); });
    // With WidgetShortcut, Ctrl+D is shown in the menu and acts only while the menu has the focus.
    drop->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    drop->setShortcutContext(Qt::WidgetShortcut);
    QAction* album = menu->addAction(name("打开所在相册(&O)"), this, [this, source] {
        go(View::album, OpenAlbum{source.album_url, source.album_title, source.album_page});
    });
    // A favourite recorded without an album URL cannot open its album.
    album->setEnabled(!source.album_url.empty());
    menu->addSeparator();
    menu->addAction(name("导出全部收藏(&E)…"), this, [this] { export_favourites(); });
    return menu;
}

void MainWindow::export_favourites() {
    const std::optional<QString> folder = run_folder_dialog(this, desktop_folder());
    // A cancelled dialog or an empty folder starts nothing.
    if (!folder || folder->isEmpty())
        return;
    // Marking the tab busy makes update_where show the exporting line until the result comes back.
    tabs_->set_busy(tab_page::favourites, true);
    update_where();
    // The first function does the work with copies of the store's path and the folder; the second
    // gets its summary, clears the busy mark and reports.
    exports_.run<SaveSummary>(
        "export favourites",
        [database = favourites().path(), folder = *folder](std::stop_token stop) {
            return export_all(database, folder, stop);
        },
        [this](const SaveSummary& summary) {
            tabs_->set_busy(tab_page::favourites, false);
            update_where();
            // A success is information; a shortfall is a warning.
            if (summary.failures.empty())
                run_notice_dialog(this, export_message(summary));
            else
                run_message_dialog(this, export_message(summary));
        });
}

} // namespace lumikko
