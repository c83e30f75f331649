#include "app/main_window.h"

#include "app/preview_window.h"
#include "app/ui_text.h"
#include "browse/album_loader.h"
#include "browse/browse_controls.h"
#include "browse/list_loader.h"
#include "browse/state.h"
#include "toolkit/dialogs.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

namespace lumikko {

std::chrono::milliseconds update_notice_time{15000};

MainWindow::~MainWindow() {
    if (browse_controls.window == this || browse_controls.window.isNull()) {
        browse_controls = BrowseControls{};
        watch_list_loads({});
        watch_album_loads({});
        watch_avatar_fetches({});
    }
}

void MainWindow::on_created(bool check_updates) {
    resize(750, 530);
    mask_->setGeometry(0, 0, width(), height());
    QPointer<MainWindow> self(this);
    watch_list_loads([self](LoadStage stage) {
        if (self)
            self->on_list_stage(stage);
    });
    watch_album_loads([self](LoadStage stage) {
        if (self)
            self->on_album_stage(stage);
    });
    watch_avatar_fetches([self](LoadStage stage) {
        if (!self)
            return;
        self->fetching_avatar_ = stage != LoadStage::finished;
        self->show_busy(1);
        self->update_where();
    });
    set_up_hot_list();
    update_where();
    // No control holds the focus at start: the first Tab or arrow shows where it goes.
    setFocus(Qt::OtherFocusReason);
    if (check_updates)
        check_for_update(this, [self](const UpdateNotice& notice) {
            if (self)
                self->on_update_notice(notice);
        });
}

void MainWindow::on_update_notice(const UpdateNotice& notice) {
    // The version is the caption of 标签1, as the form carries it.
    if (!should_update(notice, version_label_->text().toStdString())) {
        start_list_load();
        return;
    }
    const QString address = from_text(notice.address);
    const bool opened = QDesktopServices::openUrl(QUrl(address));
    const QString text =
        opened ? name("Lumikko 有新版本 %1。下载页面已在浏览器中打开，程序现在关闭。")
                     .arg(from_text(notice.version))
               : name("Lumikko 有新版本 %1。请在浏览器中打开下载页面：%2\n程序现在关闭。")
                     .arg(from_text(notice.version), address);
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Lumikko"), text,
                                QMessageBox::Ok, this);
    box->setObjectName(name("更新消息"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    connect(box, &QDialog::finished, this, &QWidget::close);
    QTimer::singleShot(update_notice_time, box, &QDialog::accept);
    box->open();
}

void MainWindow::open_preview(int k) {
    const std::size_t i = static_cast<std::size_t>(k - 1);
    const AvatarSource source{i < album_picture_urls.size() ? album_picture_urls[i] : Text(),
                              album_url, album_page, album_title};
    if (!avatars_[i]->picture().empty()) {
        preview_slot_ = k;
        open_preview_of(avatars_[i]->picture(), source);
        return;
    }
    // Bytes the slot did not keep come again first, for save and copy.
    QPointer<MainWindow> self(this);
    fetch_avatar_again(k, preview_fit(devicePixelRatioF()),
                       [self, k, source](FetchResult fetched, const QImage& shown) {
                           if (self)
                               self->on_avatar_fetched(k, source, std::move(fetched), shown);
                       });
}

bool MainWindow::fetched_again(const FetchResult& fetched) {
    if (fetched.failure == FetchFailure::over_cap) {
        run_message_dialog(this, name("这张头像太大，无法打开。"));
        return false;
    }
    if (!fetched.ok() || fetched.status >= 400 || fetched.body.empty()) {
        run_message_dialog(this, name("这张头像没能再次载入，请再试一次。"));
        return false;
    }
    return true;
}

void MainWindow::on_avatar_fetched(int k, const AvatarSource& source, FetchResult fetched,
                                   const QImage& shown) {
    // Another preview opened meanwhile.
    if (preview_ || !fetched_again(fetched))
        return;
    preview_slot_ = k;
    open_preview_of(std::move(fetched.body), source, shown);
}

} // namespace lumikko
