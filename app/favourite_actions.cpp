#include "app/favourite_actions.h"

#include "app/page_messages.h"
#include "app/ui_text.h"
#include "net/http.h"
#include "picture/format.h"
#include "toolkit/dialogs.h"
#include "work/jobs.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QSettings>

namespace lumikko {

namespace {

Favourite favourite_of(const AvatarSource& source, const Bytes& bytes) {
    Favourite favourite;
    favourite.picture_url = source.picture_url;
    favourite.bytes = bytes;
    favourite.format = format_extension(sniff_format(bytes));
    // The header is enough for the size; nothing is decoded here.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    const QSize size = QImageReader(&buffer).size();
    favourite.width = std::max(0, size.width());
    favourite.height = std::max(0, size.height());
    favourite.album_url = source.album_url;
    favourite.album_page = source.album_page;
    favourite.album_title = source.album_title;
    return favourite;
}

// Keeps or drops with the bytes at hand; tells the user when refused.
bool toggle_now(QWidget* parent, const AvatarSource& source, const Bytes& bytes) {
    bool kept = false;
    const StoreFailure failure = favourites().toggle(favourite_of(source, bytes), kept);
    if (failure != StoreFailure::none)
        run_message_dialog(parent, store_failure_message(failure));
    return kept;
}

} // namespace

Favourites& favourites() {
    static Favourites store;
    return store;
}

History& user_history() {
    static History history(favourites().database());
    return history;
}

namespace {
const QString private_key = QStringLiteral("history/private");
}

bool private_setting() {
    return QSettings(QStringLiteral("Lumikko"), QStringLiteral("Lumikko"))
        .value(private_key, false)
        .toBool();
}

void set_private_setting(bool on) {
    QSettings(QStringLiteral("Lumikko"), QStringLiteral("Lumikko")).setValue(private_key, on);
}

QString open_favourites(const QString& path) {
    const StoreOpening opening = favourites().open(path);
    if (!opening.ok)
        return name("无法打开收藏夹“%1”（%2）。这次收藏的头像不会保存。")
            .arg(QDir::toNativeSeparators(path), opening.error);
    if (!opening.moved_aside.isEmpty())
        return name("收藏夹文件已损坏，已移到“%1”，并新建了一个空的收藏夹。")
            .arg(QDir::toNativeSeparators(opening.moved_aside));
    if (opening.newer_version)
        return name("收藏夹是较新版本的 Lumikko 保存的，这里只能查看，不能修改。");
    // The favourites are safe; only what is seen and done cannot be kept this run.
    if (opening.upgrade != StoreFailure::none)
        return name("收藏夹没能升级（%1），这次看过的相册和搜索不会记下。")
            .arg(store_failure_message(opening.upgrade));
    return {};
}

QString store_failure_message(StoreFailure failure) {
    switch (failure) {
    case StoreFailure::none:
        return {};
    case StoreFailure::not_open:
        return name("收藏夹没有打开，无法收藏。");
    case StoreFailure::newer_version:
        return name("收藏夹是较新版本的 Lumikko 保存的，不能修改。");
    case StoreFailure::read_only:
        return name("收藏夹所在的文件夹不能写入，收藏没有改变。");
    case StoreFailure::full:
        return name("磁盘已满，收藏没有改变。");
    case StoreFailure::busy:
        return name("收藏夹正被另一个 Lumikko 使用，请稍后再试。");
    case StoreFailure::too_big:
        return name("这张图片超过 16 MB，不能收藏。");
    case StoreFailure::too_many:
        return name("已经收藏了 %1 张，不能再多了。请先取消一些收藏。").arg(default_max_favourites);
    case StoreFailure::no_picture:
        return name("这张头像没有载入，不能收藏。");
    case StoreFailure::failed:
        break;
    }
    return name("收藏夹出错，收藏没有改变。");
}

void toggle_favourite(QWidget* parent, const AvatarSource& source, const Bytes& bytes,
                      const std::function<void(bool kept)>& done) {
    // A picture with no address (the samples shown before an album opens) is
    // nothing the site can give again: it is not kept.
    if (source.picture_url.empty()) {
        done(false);
        return;
    }
    if (!bytes.empty() || favourites().contains(source.picture_url)) {
        done(toggle_now(parent, source, bytes));
        return;
    }
    // The slot no longer holds the bytes: fetch them again before keeping. Only
    // a whole picture is kept; for anything else the user hears what the site did.
    QPointer<QWidget> window(parent);
    run_job<FetchResult>(
        parent, "fetch favourite " + source.picture_url,
        [url = source.picture_url](std::stop_token stop) { return fetch_picture(url, stop); },
        [source, window, done](const FetchResult& fetched) {
            const QString fault = picture_fault_message(fetched);
            if (!fault.isEmpty()) {
                run_message_dialog(window, name("这张头像没有收藏：%1。").arg(fault));
                done(false);
                return;
            }
            done(toggle_now(window, source, fetched.body));
        });
}

void append_favourite_items(QMenu& menu, bool kept, bool enabled, std::function<void()> toggle) {
    menu.addSeparator();
    QAction* action =
        menu.addAction(kept ? name("取消收藏(&F)") : name("收藏(&F)"), std::move(toggle));
    action->setEnabled(enabled);
    // Shown in the menu; the window's own key table answers Ctrl+D.
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    action->setShortcutContext(Qt::WidgetShortcut);
    action->setShortcutVisibleInContextMenu(true);
}

} // namespace lumikko
