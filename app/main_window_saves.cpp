// The main window getting avatars: the slots' context menus, saving or copying
// one avatar from its slot, and saving the album page or the whole album with
// its progress panel and its report.

#include "app/main_window.h"

#include "app/favourite_actions.h"
#include "app/page_messages.h"
#include "app/preview_window.h"
#include "app/slot_menus.h"
#include "app/studio_window.h"
#include "app/ui_text.h"
#include "picture/decoder.h"
#include "toolkit/dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QTimer>
#include <QUrl>

namespace lumikko {

namespace {

// How long a word in the side bar stays.
constexpr int told_ms = 4000;
// Failures listed by name in the report; the rest are counted.
constexpr int listed_failures = 12;

// The settings key under which the last chosen save folder is kept.
const QString folder_key = QStringLiteral("save/folder");

QSettings program_settings() {
    return QSettings(QStringLiteral("Lumikko"), QStringLiteral("Lumikko"));
}

bool web_address(const Text& url) {
    return url.starts_with("http://") || url.starts_with("https://");
}

QString failure_name(const SaveFailure& failure) {
    const QString text = from_text(failure.name);
    if (!web_address(failure.name))
        return text;
    const QString file = QUrl(text).fileName(QUrl::FullyDecoded);
    return file.isEmpty() ? text : file;
}

// Each failure gets one reason, and the first found wins: the write error, then an unrecognised
// picture, then the fetch failure worded as an album page failure.
QString failure_reason(const SaveFailure& failure) {
    if (!failure.write_error.isEmpty())
        return failure.write_error;
    if (failure.not_a_picture)
        return name("不是能识别的图片");
    return page_failure_message(PageLoad{failure.failure, failure.status, 0}, PageKind::album);
}

} // namespace

void MainWindow::build_save_panel() {
    save_panel_ = place(new MessagePanel(this, name("停止")), name("保存面板"), 232, 416, 352, 80);
    describe(save_panel_->button(), name("停止"), name("停止保存；已保存的文件留下"));
    // This only asks the save to stop; the panel stays up with 正在停止… until on_save_finished hides
    // it.
    connect(save_panel_, &MessagePanel::clicked, this, [this] {
        stop_save();
        save_panel_->set_message(name("正在停止…"));
    });
    save_panel_->hide();
}

// Builds the avatar menu for slot k, or, when k is 0, for the slot shown in the preview; it
// returns nullptr when that slot does not exist.
QMenu* MainWindow::open_avatar_menu(int k, QPoint where) {
    const int shown = k == 0 ? preview_slot_ : k;
    if (shown < 1 || shown > static_cast<int>(avatars_.size()))
        return nullptr;
    Canvas* slot = avatars_[static_cast<std::size_t>(shown - 1)];
    const TextArray& urls = browser_.album_picture_urls();
    // A slot past the page's picture urls has no address, which disables copying the address and
    // the favourite item.
    const Text url = static_cast<std::size_t>(shown) <= urls.size()
                         ? urls[static_cast<std::size_t>(shown - 1)]
                         : Text();
    // A slot may have let go of large bytes; they come again when asked for.
    const bool has_picture =
        (!slot->picture().empty() || !slot->source().empty()) && !slot->broken();
    // Any picture url means an album is open, which enables saving the page and the whole album.
    const bool album_open = !urls.empty();
    // in_preview holds only while the preview exists; it decides whether the actions go through
    // the preview or through the slot.
    const bool in_preview = k == 0 && preview_;

    AvatarMenu items;
    // Inside the preview, the item that opens the preview is left out.
    if (!in_preview)
        items.preview = {[this, k] { open_preview(k); }, has_picture};
    items.save = {[this, shown, preview = preview_, in_preview] {
                      if (in_preview && preview)
                          preview->save_preview_picture();
                      else if (!in_preview)
                          save_avatar(shown);
                  },
                  has_picture};
    // In the preview, copy and the studio also need the preview to decode the picture.
    items.copy = {[this, shown, preview = preview_, in_preview] {
                      if (in_preview && preview)
                          preview->copy_preview_picture();
                      else if (!in_preview)
                          copy_avatar(shown);
                  },
                  has_picture && (!in_preview || preview_->decodes())};
    items.copy_address = {[this, url] {
                              QApplication::clipboard()->setText(from_text(url));
                              tell(name("已复制图片地址"));
                          },
                          !url.empty()};
    items.studio = {[this, shown, preview = preview_, in_preview] {
                        if (in_preview && preview)
                            preview->open_studio_window();
                        else if (!in_preview)
                            with_avatar_bytes(shown, [this](const Bytes& bytes) {
                                open_studio(this, bytes, default_picture_name(preview_clock()));
                            });
                    },
                    has_picture && (!in_preview || preview_->decodes())};
    items.save_page = {[this] { save_album_page(); }, album_open};
    items.save_album = {[this] {
                            const AlbumPlace& album = browser_.album_place();
                            save_whole_album(album.album_url, album.album_title);
                        },
                        album_open};
    // In the preview the menu is parented to the preview, so it shows over it.
    QMenu* menu = make_avatar_menu(in_preview ? static_cast<QWidget*>(preview_) : this, items);
    // The preview shows avatar slot `shown`: keeping either keeps the same avatar.
    append_favourite_items(*menu, favourites().contains(url), has_picture && !url.empty(),
                           [this, shown] { toggle_album_favourite(shown); });
    menu->popup(where);
    return menu;
}

QMenu* MainWindow::open_grid_menu(int n, QPoint where) {
    if (n < 1 || n > static_cast<int>(grid_.size()))
        return nullptr;
    // The entry is copied, so the actions keep its url and title.
    const ListEntry entry = browser_.list_entry(n);
    const Text& url = entry.album_url;
    const bool has_album = !url.empty();
    GridMenu items;
    items.open = {[this, n] { open_listed(n); }, has_album};
    // Only http and https addresses go to the web browser.
    items.open_in_browser = {[url] { QDesktopServices::openUrl(QUrl(from_text(url))); },
                             has_album && web_address(url)};
    items.copy_address = {[this, url] {
                              QApplication::clipboard()->setText(from_text(url));
                              tell(name("已复制相册地址"));
                          },
                          has_album};
    items.save_album = {[this, url, title = entry.title] { save_whole_album(url, title); },
                        has_album};
    QMenu* menu = make_grid_menu(this, items);
    menu->popup(where);
    return menu;
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
    // The keys open a menu at the focused slot (the key table); the mouse at
    // the slot under it.
    if (event->reason() != QContextMenuEvent::Mouse) {
        // A context menu event from the keyboard is ignored here, because the key table opens
        // those menus.
        event->ignore();
        return;
    }
    // Walks from the widget under the pointer up through its parents, so a click on anything
    // inside a slot finds that slot; at each level avatars are tested before grid cells.
    for (QWidget* under = childAt(event->pos()); under && under != this;
         under = under->parentWidget()) {
        for (std::size_t i = 0; i < avatars_.size(); ++i)
            if (under == avatars_[i]) {
                open_avatar_menu(static_cast<int>(i) + 1, event->globalPos());
                return;
            }
        for (std::size_t i = 0; i < grid_.size(); ++i)
            if (under == grid_[i]) {
                open_grid_menu(static_cast<int>(i) + 1, event->globalPos());
                return;
            }
    }
    // On the 最近 page its own menu; anywhere else the program's.
    if (tabs_->current_page() == tab_page::recent && tabs_->geometry().contains(event->pos())) {
        // This menu comes only from a right click inside the tab area while 最近 is showing.
        open_recent_menu(event->globalPos());
        return;
    }
    open_program_menu(event->globalPos());
}

// Runs `use` on slot k's bytes: at once when the slot holds them, later when it let them go and
// they are fetched again, and never for a broken slot or a failed fetch. k counts from 1 and is
// not range-checked here.
void MainWindow::with_avatar_bytes(int k, const std::function<void(const Bytes&)>& use) {
    Canvas* slot = avatars_[static_cast<std::size_t>(k - 1)];
    if (slot->broken())
        return;
    if (!slot->picture().empty()) {
        use(slot->picture());
        return;
    }
    // Bytes the slot did not keep come again first.
    fetch_avatar_again(k, preview_fit(1), [this, use](const FetchResult& fetched, const QImage&) {
        if (fetched_again(fetched))
            use(fetched.body);
    });
}

void MainWindow::save_avatar(int k) {
    const TextArray& urls = browser_.album_picture_urls();
    const Text url =
        static_cast<std::size_t>(k) <= urls.size() ? urls[static_cast<std::size_t>(k - 1)] : Text();
    with_avatar_bytes(k, [this, url](const Bytes& bytes) {
        // The bytes are copied once into a shared buffer that both the save dialog and the digest
        // job use.
        auto shared = std::make_shared<const Bytes>(bytes);
        save_picture_as(this, shared, [this, url, shared](const QString& saved) {
            tell(name("已保存 %1").arg(saved));
            // The digest is recorded only once the file has been saved.
            record_saved_picture(url, shared);
        });
    });
}

void MainWindow::copy_avatar(int k) {
    with_avatar_bytes(k, [this](const Bytes& bytes) {
        // The picture at its own size, as the preview copies it.
        if (copy_picture_to_clipboard(decode_picture(bytes)))
            tell(name("已复制"));
        else
            run_message_dialog(this, name("这张图片无法识别，没有复制到剪贴板。"));
    });
}

// Shows slot k in the preview, or else the next slot with a picture in the direction of k from the
// current one. From slot 3, asking for an empty 4 tries 5, 6 and so on; asking for an empty 2
// tries 1 and stops. If no slot qualifies, nothing changes.
void MainWindow::show_in_preview(int k) {
    // Steps over the slots that hold no picture, in the direction asked.
    const int step = k < preview_slot_ ? -1 : 1;
    for (; k >= 1 && k <= static_cast<int>(avatars_.size()); k += step) {
        Canvas* slot = avatars_[static_cast<std::size_t>(k - 1)];
        if (!slot->picture().empty() && !slot->broken()) {
            preview_slot_ = k;
            const std::size_t i = static_cast<std::size_t>(k - 1);
            const TextArray& urls = browser_.album_picture_urls();
            const AlbumPlace& album = browser_.album_place();
            // preview_source_ keeps where the picture came from, and its url decides the star.
            preview_source_ = {i < urls.size() ? urls[i] : Text(), album.album_url,
                               album.album_page, album.album_title};
            if (preview_) {
                preview_->set_picture(slot->picture());
                preview_->set_starred(favourites().contains(preview_source_.picture_url));
            }
            return;
        }
    }
}

// Asks for a save folder, starting at the last one chosen, or at the desktop when that is no
// longer a folder. A cancelled or empty answer returns nullopt and leaves the setting as it was.
std::optional<QString> MainWindow::choose_save_folder() {
    // One save at a time: a second one is refused before anything is asked.
    if (save_running()) {
        run_message_dialog(this, name("正在保存别的头像。请等它保存完，或者先停止它。"));
        return std::nullopt;
    }
    QSettings settings = program_settings();
    QString start = settings.value(folder_key).toString();
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = desktop_folder();
    const std::optional<QString> chosen = run_folder_dialog(this, start);
    if (chosen && !chosen->isEmpty())
        settings.setValue(folder_key, *chosen);
    return chosen && !chosen->isEmpty() ? chosen : std::nullopt;
}

void MainWindow::save_album_page() {
    const TextArray& urls = browser_.album_picture_urls();
    if (urls.empty())
        return;
    const std::optional<QString> folder = choose_save_folder();
    if (!folder)
        return;
    const AlbumPlace& album = browser_.album_place();
    // The place of the page's first avatar in the album: page 2, part 1 starts at 2 × avatar_slots
    // + 1. A negative part counts as 0.
    const int first_place =
        (album.album_page - 1) * avatar_slots + std::max(0, album.album_part) * avatar_slots + 1;
    SaveOrder order{*folder, album.album_url, album.album_title, false, {}, first_place};
    for (std::size_t i = 0; i < urls.size() && i < avatars_.size(); ++i) {
        if (urls[i].empty())
            continue;
        // Bytes a slot holds are saved as they are; the rest are fetched.
        const Canvas* slot = avatars_[i];
        // A broken slot passes no bytes, so its picture is fetched.
        order.avatars.push_back({urls[i], slot->broken() ? Bytes() : slot->picture()});
    }
    start_picture_save(std::move(order));
}

void MainWindow::save_whole_album(const Text& url, const Text& title) {
    if (url.empty())
        return;
    const std::optional<QString> folder = choose_save_folder();
    if (!folder)
        return;
    // true marks a whole-album save, numbered from place 1, with no avatars listed up front.
    start_picture_save(SaveOrder{*folder, url, title, true, {}, 1});
}

void MainWindow::start_picture_save(SaveOrder order) {
    // Progress and the summary may arrive after the window is gone; the QPointer makes them do
    // nothing then.
    QPointer<MainWindow> self(this);
    const bool started = start_save(std::move(order), {[self](const SaveProgress& progress) {
                                                           if (self)
                                                               self->on_save_progress(progress);
                                                       },
                                                       [self](const SaveSummary& summary) {
                                                           if (self)
                                                               self->on_save_finished(summary);
                                                       }});
    // When start_save refuses, nothing is shown.
    if (!started)
        return;
    // An empty progress has a total of 0, so the panel first reads 保存：读取相册….
    on_save_progress({});
    save_panel_->show();
    save_panel_->raise();
}

void MainWindow::on_save_progress(const SaveProgress& progress) {
    save_status_ = progress.total > 0 ? name("保存 %1 / %2").arg(progress.done).arg(progress.total)
                                      : name("保存：读取相册…");
    save_panel_->set_message(save_status_);
    // Both pages redraw their busy state as the save status changes.
    show_busy(tab_page::grid);
    show_busy(tab_page::album);
    update_where();
}

void MainWindow::on_save_finished(const SaveSummary& summary) {
    std::vector<SavedDigest> saved;
    // Each saved picture's url and digest go to the history in one call, and then the avatar stars
    // are redrawn.
    for (const auto& [url, digest] : summary.pictures)
        saved.push_back({url, digest});
    user_history().record_saved_digests(saved);
    show_album_stars();
    // The status is cleared before the busy states and the side bar are redrawn, so they stop
    // showing the save.
    save_status_.clear();
    hide_panel(save_panel_);
    show_busy(tab_page::grid);
    show_busy(tab_page::album);
    update_where();

    const int failed = static_cast<int>(summary.failures.size());
    QString text = name("已保存 %1 张，跳过 %2 张，失败 %3 张")
                       .arg(summary.saved)
                       .arg(summary.skipped)
                       .arg(failed);
    // A stop for a folder that cannot be written takes precedence over a plain stop in the
    // heading.
    if (summary.write_stopped)
        text = name("无法写入文件夹“%1”，保存已停止。\n")
                   .arg(QDir::toNativeSeparators(summary.folder)) +
               text;
    else if (summary.stopped)
        text = name("保存已停止。\n") + text;
    QStringList details;
    // At most listed_failures are named: with 15 failures, 12 lines are listed, then "还有 3 张没有保存".
    for (int i = 0; i < failed && i < listed_failures; ++i)
        details << name("%1：%2").arg(
            failure_name(summary.failures[static_cast<std::size_t>(i)]),
            failure_reason(summary.failures[static_cast<std::size_t>(i)]));
    if (failed > listed_failures)
        details << name("还有 %1 张没有保存").arg(failed - listed_failures);
    // The folder opens only if the report's button was chosen and the folder still exists.
    if (run_report_dialog(this, text, details.join(u'\n'), name("打开文件夹")) &&
        QFileInfo(summary.folder).isDir())
        QDesktopServices::openUrl(QUrl::fromLocalFile(summary.folder));
}

// Shows text in the side bar for told_ms, that is 4 s. When the timer fires it clears the text
// only if told_ still holds it, so a newer message is not cleared by an older timer.
void MainWindow::tell(const QString& text) {
    told_ = text;
    update_where();
    QTimer::singleShot(told_ms, this, [this, text] {
        if (told_ != text)
            return;
        told_.clear();
        update_where();
    });
}

} // namespace lumikko
