// The main window's favourites: the 收藏 page (read from the store, never
// from the site), the stars on kept avatars, keeping and dropping, the page's
// menu and exporting every favourite.

#include "app/main_window.h"

#include "app/ui_text.h"
#include "browse/album_loader.h"
#include "browse/browse_controls.h"
#include "browse/load_series.h"
#include "browse/picture_files.h"
#include "browse/state.h"
#include "picture/decoder.h"
#include "toolkit/dialogs.h"
#include "work/ui_thread.h"
#include "work/workers.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>

namespace lumikko {

namespace {

constexpr int favourite_side = 150;
// A slot keeps a picture's bytes for save and copy up to this size; larger
// ones are read from the store again when wanted.
constexpr std::size_t slot_bytes_cap = 4 * 1024 * 1024;

WorkerHandle favourite_decoder_thread = 0;
// Decoding the page on show; a newer showing supersedes an older one.
LoadSeries favourite_decodes(favourite_decoder_thread);

struct ExportCounts {
    int written = 0;
    int already_there = 0;
    int failed = 0;
    QString first_error;
};

// Worker: writes every favourite into `folder` through its own connection.
ExportCounts export_all(const QString& database, const QString& folder, std::stop_token stop) {
    ExportCounts counts;
    Favourites store;
    if (!store.open_for_reading(database, stop)) {
        counts.failed = 1;
        counts.first_error = name("收藏夹无法读取");
        return counts;
    }
    int place = 0;
    store.for_each([&](const Favourite& favourite) {
        // Named as the page save names them; the place only names a URL without a file name.
        const Text file = picture_file_name(favourite.picture_url, favourite.bytes,
                                            album_number(favourite.album_url), ++place);
        if (file.empty()) {
            if (counts.failed++ == 0)
                counts.first_error =
                    name("%1：不是能识别的图片").arg(from_text(favourite.picture_url));
            return !stop.stop_requested();
        }
        const SavedFile written = save_picture_file(folder, file, favourite.bytes);
        switch (written.outcome) {
        case SavedFile::Outcome::written:
            ++counts.written;
            break;
        case SavedFile::Outcome::already_saved:
            ++counts.already_there;
            break;
        case SavedFile::Outcome::failed:
            if (counts.failed++ == 0)
                counts.first_error =
                    name("%1：%2").arg(QDir::toNativeSeparators(written.path), written.error);
            break;
        }
        return !stop.stop_requested();
    });
    return counts;
}

QString export_message(const ExportCounts& counts, const QString& folder) {
    QString text =
        name("已导出 %1 张收藏到“%2”。").arg(counts.written).arg(QDir::toNativeSeparators(folder));
    if (counts.already_there > 0)
        text += name("%1 张已经在那里。").arg(counts.already_there);
    if (counts.failed > 0)
        text += name("\n%1 张没有导出，例如 %2").arg(counts.failed).arg(counts.first_error);
    return text;
}

} // namespace

void MainWindow::build_favourites_page(QWidget* page) {
    for (int k = 1; k <= 12; ++k) {
        auto* slot = new Canvas(page, Canvas::Layout::TopLeftClip, QColor(243, 243, 243));
        slot->setObjectName(name("收藏头像") + QString::number(k));
        slot->setGeometry(avatar_slot_geometry(k));
        slot->setFocusPolicy(Qt::TabFocus);
        slot->setContextMenuPolicy(Qt::CustomContextMenu);
        describe(slot, name("收藏 %1").arg(k), name("回车或空格预览；Ctrl+D 取消收藏"));
        connect(slot, &Canvas::pressed, this, [this, k] { open_favourite(k); });
        connect(slot, &QWidget::customContextMenuRequested, this, [this, k, slot](QPoint at) {
            if (std::unique_ptr<QMenu> menu = favourite_menu(k))
                menu->exec(slot->mapToGlobal(at));
        });
        favourite_slots_[k - 1] = slot;
    }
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
    favourites_pages_ = favourites().page_count();
    favourites_page_ = std::clamp(favourites_page_, 1, favourites_pages_);
    // The pictures stay in the store: a worker reads and decodes them one by one.
    const std::vector<Favourite> rows = favourites().page(favourites_page_, false);

    shown_favourites_.clear();
    std::vector<Text> urls;
    for (std::size_t i = 0; i < favourite_slots_.size(); ++i) {
        Canvas* slot = favourite_slots_[i];
        slot->set_picture({}, {});
        slot->set_starred(i < rows.size());
        if (i >= rows.size()) {
            slot->setToolTip({});
            slot->setAccessibleName(name("收藏 %1").arg(i + 1));
            continue;
        }
        const Favourite& row = rows[i];
        const QString title = from_text(row.album_title);
        slot->setToolTip(Qt::mightBeRichText(title) ? Qt::convertFromPlainText(title) : title);
        slot->setAccessibleName(name("收藏 %1：%2").arg(i + 1).arg(title));
        shown_favourites_.push_back(
            {row.picture_url, row.album_url, row.album_page, row.album_title});
        urls.push_back(row.picture_url);
    }
    favourites_hint_->setVisible(rows.empty());
    favourites_previous_->setVisible(favourites_page_ > 1);
    favourites_next_->setVisible(favourites_page_ < favourites_pages_);
    update_where();

    favourite_decodes.start("show favourites", [urls = std::move(urls),
                                                database = favourites().path()](
                                                   std::stop_token stop, int load) {
        Favourites store;
        if (!store.open_for_reading(database, stop))
            return;
        for (std::size_t i = 0; i < urls.size() && !stop.stop_requested(); ++i) {
            std::optional<Favourite> kept = store.find(urls[i]);
            if (!kept)
                continue;
            QImage image = decode_picture(
                kept->bytes, PictureFit::clipped(QSize(favourite_side, favourite_side)), stop);
            if (stop.stop_requested())
                return;
            Bytes bytes = kept->bytes.size() <= slot_bytes_cap ? std::move(kept->bytes) : Bytes();
            favourite_decodes.post(load, [i, bytes = std::move(bytes), image = std::move(image)] {
                auto* window = qobject_cast<MainWindow*>(browse_controls.window.data());
                if (!window)
                    return;
                Canvas* slot = window->favourite_slot(static_cast<int>(i) + 1);
                slot->set_picture(bytes, image);
                if (image.isNull())
                    slot->mark_broken();
            });
        }
    });
}

void MainWindow::open_favourite(int k) {
    if (k > static_cast<int>(shown_favourites_.size()))
        return;
    const AvatarSource& source = shown_favourites_[static_cast<std::size_t>(k - 1)];
    Bytes bytes = favourite_slots_[k - 1]->picture();
    if (bytes.empty())
        if (const std::optional<Favourite> kept = favourites().find(source.picture_url))
            bytes = kept->bytes;
    preview_slot_ = 0;
    open_preview_of(bytes, source);
}

void MainWindow::open_preview_of(Bytes bytes, const AvatarSource& source, const QImage& shown) {
    if (bytes.empty())
        return;
    mask_->show();
    mask_->raise();
    preview_ = new PreviewWindow(this);
    if (shown.isNull())
        preview_->set_picture(bytes);
    else
        preview_->set_picture(std::move(bytes), shown);
    preview_source_ = source;
    preview_->set_starred(favourites().contains(source.picture_url));
    QPointer<PreviewWindow> preview(preview_);
    preview_->set_favourite_action([this, preview] {
        if (!preview)
            return;
        toggle_favourite(preview, preview_source_, preview->large()->picture(),
                         [this](bool) { favourites_changed(); });
    });
    connect(preview_, &PreviewWindow::told, this, &MainWindow::tell);
    // Left and Right and the menu go by the album page; a kept avatar's preview
    // shows that one avatar.
    if (preview_slot_ > 0) {
        connect(preview_, &PreviewWindow::step_requested, this,
                [this](int step) { show_in_preview(preview_slot_ + step); });
        connect(preview_, &PreviewWindow::menu_requested, this,
                [this](QPoint where) { open_avatar_menu(0, where); });
    }
    QPointer<TransparentLabel> mask(mask_);
    connect(preview_, &Form::destroying, this, [mask] {
        if (mask)
            mask->hide();
    });
    preview_->show();
}

void MainWindow::toggle_album_favourite(int k) {
    const std::size_t i = static_cast<std::size_t>(k - 1);
    if (i >= album_picture_urls.size() || album_picture_urls[i].empty())
        return;
    toggle_favourite(this, {album_picture_urls[i], album_url, album_page, album_title},
                     avatars_[i]->picture(), [this](bool) { favourites_changed(); });
}

void MainWindow::drop_favourite(int k) {
    if (k > static_cast<int>(shown_favourites_.size()))
        return;
    const StoreFailure failure =
        favourites().drop(shown_favourites_[static_cast<std::size_t>(k - 1)].picture_url);
    if (failure != StoreFailure::none)
        run_message_dialog(this, store_failure_message(failure));
    favourites_changed();
}

void MainWindow::favourites_changed() {
    show_album_stars();
    if (preview_)
        preview_->set_starred(favourites().contains(preview_source_.picture_url));
    if (tabs_->current_page() == 3)
        show_favourites();
}

void MainWindow::show_album_stars() {
    for (std::size_t i = 0; i < avatars_.size(); ++i)
        avatars_[i]->set_starred(i < album_picture_urls.size() &&
                                 favourites().contains(album_picture_urls[i]));
}

std::unique_ptr<QMenu> MainWindow::favourite_menu(int k) {
    if (k < 1 || k > static_cast<int>(shown_favourites_.size()))
        return nullptr;
    const AvatarSource source = shown_favourites_[static_cast<std::size_t>(k - 1)];
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(name("收藏菜单"));
    const auto bytes = [this, k, url = source.picture_url] {
        Bytes held = favourite_slots_[k - 1]->picture();
        if (held.empty())
            if (const std::optional<Favourite> kept = favourites().find(url))
                held = kept->bytes;
        return held;
    };
    menu->addAction(name("预览(&V)"), this, [this, k] { open_favourite(k); });
    menu->addAction(name("保存图片(&S)…"), this, [this, bytes] {
        const QString saved = save_picture_as(this, bytes());
        if (!saved.isEmpty())
            tell(name("已保存 %1").arg(saved));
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
    drop->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    drop->setShortcutContext(Qt::WidgetShortcut);
    QAction* album = menu->addAction(name("打开所在相册(&O)"), this, [source] {
        open_album_at(source.album_url, source.album_page, source.album_title);
    });
    album->setEnabled(!source.album_url.empty());
    menu->addSeparator();
    menu->addAction(name("导出全部收藏(&E)…"), this, [this] { export_favourites(); });
    return menu;
}

void MainWindow::export_favourites() {
    const std::optional<QString> folder = run_folder_dialog(this, desktop_folder());
    if (!folder || folder->isEmpty())
        return;
    tabs_->set_busy(3, true);
    update_where();
    QPointer<MainWindow> self(this);
    start_worker("export favourites",
                 [database = favourites().path(), folder = *folder, self](std::stop_token stop) {
                     const ExportCounts counts = export_all(database, folder, stop);
                     if (stop.stop_requested())
                         return;
                     post_to_ui(ui_context(), [self, counts, folder] {
                         if (!self)
                             return;
                         self->tabs_->set_busy(3, false);
                         self->update_where();
                         run_message_dialog(self, export_message(counts, folder));
                     });
                 });
}

} // namespace lumikko
