/*
 * Sets the main window up after its form is built, answers the update check, and opens the avatar
 * preview, fetching bytes again when a slot kept none. on_created wires browser_'s callbacks,
 * records the first list place, and can start the update check. That check either opens the
 * download page and closes the window, or starts the first list load. open_preview shows kept
 * bytes at once. Otherwise fetch_avatar_again fetches and decodes on avatar_fetches_, and
 * on_avatar_fetched opens the preview once fetched_again accepts the result.
 */
#include "app/main_window.h"

#include "app/page_messages.h"
#include "app/preview_window.h"
#include "app/ui_text.h"
#include "browse/fetched_picture.h"
#include "toolkit/dialogs.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

namespace lumikko {

// Fifteen seconds; the box accepts itself after it, and its finished signal then closes the
// window.
std::chrono::milliseconds update_notice_time{15000};

MainWindow::~MainWindow() = default;

void MainWindow::on_created(bool check_updates) {
    resize(750, 530);
    // Set after the resize so the mask covers the whole window.
    mask_->setGeometry(0, 0, width(), height());
    // Stage events are split by view: list stages go to on_list_stage, all others to
    // on_album_stage.
    browser_.watch({[this](View view, LoadStage stage) {
                        if (view == View::list)
                            on_list_stage(stage);
                        else
                            on_album_stage(stage);
                    },
                    [this](View view, LoadedPicture picture) {
                        on_loaded_picture(view, std::move(picture));
                    }});
    browser_.set_pixel_ratio([this] { return devicePixelRatioF(); });
    browser_.set_list(ListPlace{});
    // The starting list place becomes the first entry of this run's places.
    history_.visit(browser_.list_place());
    refresh_searches();
    reset_grid();
    // The mouse's back and forward buttons, wherever in the window they are pressed: the
    // window's own widgets, not the whole application's events (those include the
    // workers' posts).
    installEventFilter(this);
    // Only the widgets that exist now get the filter; widgets made later do not.
    for (QWidget* widget : findChildren<QWidget*>())
        widget->installEventFilter(this);
    update_where();
    // No control holds the focus at start: the first Tab or arrow shows where it goes.
    setFocus(Qt::OtherFocusReason);
    if (check_updates) {
        // The check may answer after the window is gone; the guard then drops the notice.
        QPointer<MainWindow> self(this);
        check_for_update(this, [self](const UpdateNotice& notice) {
            if (self)
                self->on_update_notice(notice);
        });
    }
}

void MainWindow::on_update_notice(const UpdateNotice& notice) {
    // The version is the caption of 标签1, as the form carries it.
    if (!should_update(notice, version_label_->text().toStdString())) {
        // No newer version: the list loads here, so the first load waits for the check.
        browser_.reload(View::list);
        return;
    }
    const QString address = from_text(notice.address);
    const QString version = from_text(notice.version);
    // Whether a browser came up decides what the box says and whether it closes on its own.
    const bool opened = QDesktopServices::openUrl(QUrl(address));
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Lumikko"), {},
                                QMessageBox::Ok, this);
    box->setObjectName(name("更新消息"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    // However the box ends, the main window closes with it.
    connect(box, &QDialog::finished, this, &QWidget::close);
    if (opened) {
        box->setText(
            name("Lumikko 有新版本 %1。下载页面已在浏览器中打开，程序现在关闭。").arg(version));
        // The box is the timer's context, so a box closed earlier takes the timer with it.
        QTimer::singleShot(update_notice_time, box, &QDialog::accept);
    } else {
        // No browser came up: the address stays for the user to take, until they are done.
        box->setText(
            name("Lumikko 有新版本 %1。没能打开浏览器，请自己在浏览器中打开下载页面：\n%2\n"
                 "按“确定”后程序关闭。")
                .arg(version, address));
        box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QPushButton* copy = box->addButton(name("复制地址"), QMessageBox::ActionRole);
        copy->setObjectName(name("复制地址"));
        // An action button would close the box; this one only copies.
        disconnect(copy, &QAbstractButton::clicked, nullptr, nullptr);
        connect(copy, &QAbstractButton::clicked, box,
                [address] { QGuiApplication::clipboard()->setText(address); });
    }
    box->open();
}

void MainWindow::open_preview(int k) {
    // k runs 1..12, so slot 1 is index 0; the URL is empty when the browser has no entry at that
    // index.
    const std::size_t i = static_cast<std::size_t>(k - 1);
    const TextArray& urls = browser_.album_picture_urls();
    const AlbumPlace& album = browser_.album_place();
    const AvatarSource source{i < urls.size() ? urls[i] : Text(), album.album_url, album.album_page,
                              album.album_title};
    if (!avatars_[i]->picture().empty()) {
        preview_slot_ = k;
        open_preview_of(avatars_[i]->picture(), source);
        return;
    }
    // Bytes the slot did not keep come again first, for save and copy.
    fetch_avatar_again(k, preview_fit(devicePixelRatioF()),
                       [this, k, source](FetchResult fetched, const QImage& shown) {
                           on_avatar_fetched(k, source, std::move(fetched), shown);
                       });
}

void MainWindow::fetch_avatar_again(int k, PictureFit fit,
                                    std::function<void(FetchResult, QImage)> done) {
    // Out-of-range k or a slot with no source fetches nothing, and done never runs.
    if (k < 1 || k > avatar_slots)
        return;
    const Text url = avatars_[static_cast<std::size_t>(k - 1)]->source();
    if (url.empty())
        return;
    avatar_fetches_.start(
        "fetch avatar again " + url,
        [this, k, url, fit, done = std::move(done)](std::stop_token stop, const Job& job) {
            FetchResult fetched = fetch_picture(url, stop);
            // Checked after the fetch and after the decode, so a stopped job posts nothing.
            if (stop.stop_requested())
                return;
            QImage shown;
            // Only a whole picture is decoded; otherwise shown stays null and fetched carries the
            // failure.
            if (is_whole_picture(fetched))
                shown = decode_picture(fetched.body, fit, stop);
            if (stop.stop_requested())
                return;
            job.post([this, k, url, done, fetched = std::move(fetched),
                      shown = std::move(shown)]() mutable {
                // Runs on the UI thread: if the slot shows another picture by now, done is
                // dropped.
                if (avatars_[static_cast<std::size_t>(k - 1)]->source() == url)
                    done(std::move(fetched), std::move(shown));
            });
        },
        [this] {
            // The busy strip is redrawn when the job ends, as it is right after starting.
            show_busy(tab_page::album);
            update_where();
        });
    show_busy(tab_page::album);
    update_where();
}

bool MainWindow::fetched_again(const FetchResult& fetched) {
    // A picture over the cap gets its own message, before the general fault text.
    if (fetched.failure == FetchFailure::over_cap) {
        run_message_dialog(this, name("这张头像太大，无法打开。"));
        return false;
    }
    const QString fault = picture_fault_message(fetched);
    if (!fault.isEmpty()) {
        run_message_dialog(this, name("这张头像没能再次载入：%1。请再试一次。").arg(fault));
        return false;
    }
    return true;
}

void MainWindow::on_avatar_fetched(int k, const AvatarSource& source, FetchResult fetched,
                                   const QImage& shown) {
    // Another preview opened meanwhile.
    if (preview_ || !fetched_again(fetched))
        return;
    // The slot is recorded only when a preview really opens.
    preview_slot_ = k;
    open_preview_of(std::move(fetched.body), source, shown);
}

} // namespace lumikko
