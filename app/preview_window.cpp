#include "app/preview_window.h"

#include "app/button_looks.h"
#include "app/picture_drag.h"
#include "app/studio_window.h"
#include "app/ui_text.h"
#include "browse/picture_files.h"
#include "picture/animation.h"
#include "picture/decoder.h"
#include "picture/format.h"
#include "res/palette.h"
#include "res/resources.h"
#include "toolkit/animation_player.h"
#include "toolkit/dialogs.h"
#include "work/jobs.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPointer>
#include <QSet>
#include <QStandardPaths>
#include <QWheelEvent>

#include <cmath>

namespace lumikko {

std::function<QDateTime()> preview_clock = [] { return QDateTime::currentDateTime(); };

QString default_picture_name(const QDateTime& time) {
    const QDate date = time.date();
    const QTime clock = time.time();
    return QStringLiteral("Tobrin%1%2%3%4")
        .arg(date.year())
        .arg(date.month())
        .arg(clock.hour())
        .arg(clock.second());
}

QString desktop_folder() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir())
        return desktop;
    return QDir::homePath();
}

PictureFit preview_fit(qreal pixel_ratio) {
    const int side = static_cast<int>(std::ceil(160 * pixel_ratio));
    return PictureFit::stretched(QSize(side, side));
}

PreviewWindow::PreviewWindow(QWidget* main_window)
    : Form(main_window) {
    setWindowTitle(QStringLiteral("Lumikko"));
    setWindowIcon(program_icon());
    set_background(palette::chrome);
    set_esc_closes(true);
    set_free_move(false);
    resize(380, 250);

    auto* close =
        make_button(this, name("图形按钮1"), {2, 2, 32, 32}, chrome_look(QStringLiteral("close")),
                    Qt::NoFocus, {name("关闭 (Esc)"), name("关闭"), name("关闭预览")});
    connect(close, &QAbstractButton::clicked, this, &QWidget::close);
    // Same look as the main window's minimise button, and deliberately inert.
    make_button(this, name("图形按钮2"), {34, 2, 32, 32}, chrome_look(QStringLiteral("minimise")),
                Qt::NoFocus, {{}, name("最小化"), name("预览窗口不能最小化")});

    auto* canvas = place(new Canvas(this, Canvas::Layout::TopLeftClip, palette::page),
                         name("画板1"), 2, 36, 376, 212);
    large_ = place(new PictureBox(canvas, palette::page), name("图片框1"), 54, 10, 160, 160);
    small_ = place(new PictureBox(canvas, palette::page), name("图片框2"), 224, 70, 100, 100);
    auto* save = make_button(
        canvas, name("图形按钮3"), {67, 174, 114, 32}, plain_look(QStringLiteral("save")),
        Qt::TabFocus, {name("保存图片 (Ctrl+S)"), name("保存图片"), name("把这张头像保存为文件")});
    connect(save, &QAbstractButton::clicked, this, &PreviewWindow::save_preview_picture);
    auto* copy =
        make_button(canvas, name("图形按钮4"), {191, 174, 114, 32},
                    plain_look(QStringLiteral("copy")), Qt::TabFocus,
                    {name("复制图片 (Ctrl+C)"), name("复制图片"), name("把这张头像复制到剪贴板")});
    connect(copy, &QAbstractButton::clicked, this, &PreviewWindow::copy_preview_picture);
    copy_ = copy;
    large_->setAccessibleName(name("头像 160×160"));
    small_->setAccessibleName(name("头像 100×100"));
    // The boxes are dragged out as the picture; the chrome moves the window.
    set_free_move(true);
    for (PictureBox* box : {large_, small_})
        box->set_drag_source([this] { drag_picture(); });
    // Why a picture shows no picture: over the free corner of the canvas.
    reason_ = place(new QLabel(canvas), name("无法识别"), 224, 6, 146, 60);
    reason_->setWordWrap(true);
    reason_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    reason_->setStyleSheet(QStringLiteral("color: #b03030;"));
    reason_->hide();
    picture_name_ = default_picture_name(preview_clock());
    setTabOrder(save, copy);
    // Nothing holds the focus at first: a stray Enter saves nothing.
    setFocus(Qt::OtherFocusReason);

    // Creation handler: over the main window, 184 pixels in and 161 down. A Wayland
    // compositor places windows itself and ignores this; there the preview is known as the
    // main window's transient (Qt tells the compositor its parent), which keeps it above.
    move(main_window->x() + 184, main_window->y() + 161);
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::set_picture(const Bytes& bytes) {
    set_picture(bytes, QImage());
}

namespace {

// What the preview's worker decodes: the still when none came with the bytes,
// and the frames of a picture that moves.
struct PreviewPictures {
    QImage still;
    Animation frames;
};

} // namespace

void PreviewWindow::set_picture(Bytes bytes, const QImage& shown) {
    large_->set_picture(std::move(bytes), shown);
    // Save and copy read the larger box's bytes; the smaller one needs none.
    small_->set_picture({}, shown);
    // Bytes that come without their picture are decoded below; until then they count as
    // a picture, and the worker says when they are none.
    show_decoded(true);
    const PictureFit fit = preview_fit(devicePixelRatioF());
    // Decoding is a worker's, even of bytes a slot kept: a picture of millions
    // of pixels takes far longer than a frame may. What is decoded shows as it
    // comes; the frames of a picture that moves too. The worker shares the
    // bytes: a copy of 16 MiB is a pause of its own.
    const bool still_wanted = shown.isNull();
    frame_decodes_.run<PreviewPictures>(
        "decode preview",
        [bytes = large_->shared_picture(), fit, still_wanted](std::stop_token stop) {
            PreviewPictures decoded;
            if (!bytes)
                return decoded;
            decoded.frames = decode_animation(*bytes, fit, stop);
            if (still_wanted)
                decoded.still = decoded.frames.empty() ? decode_picture(*bytes, fit, stop)
                                                       : decoded.frames.frames.front();
            return decoded;
        },
        [this, still_wanted](PreviewPictures decoded) {
            if (still_wanted && decoded.still.isNull()) {
                show_decoded(false);
                large_->mark_broken();
                small_->mark_broken();
                return;
            }
            if (!decoded.still.isNull()) {
                large_->set_image(decoded.still);
                small_->set_picture({}, decoded.still);
            }
            if (decoded.frames.empty())
                return;
            large_->play(decoded.frames);
            small_->play(std::move(decoded.frames));
        });
}

void PreviewWindow::show_decoded(bool decodes) {
    // 保存 still saves the site's bytes as they came; nothing else has a picture to use.
    decodes_ = decodes;
    copy_->setEnabled(decodes);
    reason_->setText(decodes ? QString()
                             : name("这张图片无法识别，不能复制或制作头像；仍可以保存原文件。"));
    reason_->setVisible(!decodes);
}

void PreviewWindow::open_studio_window() {
    if (!decodes_ || large_->picture().empty())
        return;
    auto* studio = open_studio(parentWidget(), large_->picture(), picture_name_, this);
    connect(studio, &StudioWindow::told, this, &PreviewWindow::told);
}

void PreviewWindow::drag_picture() {
    if (!decodes_)
        return;
    const Bytes& bytes = large_->picture();
    // The file as a save writes it, the image as a copy gives it.
    const std::string_view own = format_extension(sniff_format(bytes));
    const QString file_name = picture_name_ + QStringLiteral(".") +
                              (own.empty() ? QStringLiteral("jpg") : from_text(own));
    run_picture_drag(this, picture_drag_data(decode_frame(bytes, large_->player().frame_index()),
                                             bytes, file_name));
}

namespace {

// The files single saves are writing now, UI thread only: while one is being
// written, no other save writes it, so no file is written twice at once and
// none is replaced without the user's word.
QSet<QString>& files_being_written() {
    static QSet<QString> files;
    return files;
}

// Asks for the file to write, in `folder` with `suggested` at first (again after
// a 否 to replacing a file); none when the user gave up.
std::optional<QString> choose_file(QWidget* parent, QString folder, QString suggested,
                                   const QString& extension) {
    for (;;) {
        const std::optional<QString> chosen =
            run_save_dialog(parent, folder, suggested, QStringLiteral("*") + extension.toUpper());
        if (!chosen || chosen->isEmpty())
            return std::nullopt;
        // The extension goes on whatever name was chosen; that is the file that
        // gets written, so that is the one we ask about.
        const QString path = *chosen + extension;
        const QFileInfo again(*chosen);
        if (files_being_written().contains(QFileInfo(path).absoluteFilePath())) {
            run_message_dialog(parent, name("“%1”正在保存。请等它保存完，或者换一个名字。")
                                           .arg(QDir::toNativeSeparators(path)));
        } else if (!QFileInfo::exists(path) ||
                   run_confirm_dialog(
                       parent,
                       name("“%1”已经存在。要替换它吗？").arg(QDir::toNativeSeparators(path)))) {
            return path;
        }
        folder = again.absolutePath();
        suggested = again.fileName();
    }
}

} // namespace

void save_bytes_as(QWidget* parent, std::shared_ptr<const Bytes> bytes, QString folder,
                   QString suggested, const QString& extension,
                   std::function<void(const QString&)> saved) {
    if (!bytes)
        return;
    const std::optional<QString> path =
        choose_file(parent, std::move(folder), std::move(suggested), extension);
    if (!path)
        return;
    // Sixteen megabytes to disk is no work for the UI thread: the file is
    // written on a worker, and what became of it told when it is done.
    const QString file = QFileInfo(*path).absoluteFilePath();
    files_being_written().insert(file);
    QPointer<QWidget> asker(parent);
    QPointer<QWidget> owner(parent ? parent->parentWidget() : nullptr);
    run_job<QString>(
        nullptr, "save picture " + file.toStdString(),
        [path = *path, bytes = std::move(bytes)](std::stop_token) {
            // Started, it runs to its end: a file is never left half-written.
            return write_picture_file(path, *bytes);
        },
        [file, asker, owner, saved = std::move(saved)](const QString& error) {
            files_being_written().remove(file);
            if (error.isEmpty()) {
                if (asker && saved)
                    saved(file);
                return;
            }
            // Told over whoever asked, or what it belonged to if it has gone since.
            run_message_dialog(
                asker ? asker.data() : owner.data(),
                name("无法保存图片到“%1”：%2").arg(QDir::toNativeSeparators(file), error));
        });
}

void save_picture_as(QWidget* parent, const Bytes& bytes,
                     std::function<void(const QString&)> saved) {
    save_picture_as(parent, std::make_shared<const Bytes>(bytes), std::move(saved));
}

void save_picture_as(QWidget* parent, std::shared_ptr<const Bytes> bytes,
                     std::function<void(const QString&)> saved) {
    if (!bytes)
        return;
    // JPEG bytes keep the ".jpg" that always goes on; others say what they are.
    const std::string_view own = format_extension(sniff_format(*bytes));
    const QString extension =
        QStringLiteral(".") + (own.empty() ? QStringLiteral("jpg") : from_text(own));
    save_bytes_as(parent, std::move(bytes), desktop_folder(), default_picture_name(preview_clock()),
                  extension, [saved = std::move(saved)](const QString& path) {
                      if (saved)
                          saved(QFileInfo(path).fileName());
                  });
}

void PreviewWindow::save_preview_picture() {
    QPointer<PreviewWindow> self(this);
    std::shared_ptr<const Bytes> bytes = large_->shared_picture();
    save_picture_as(this, bytes, [self, bytes](const QString& saved) {
        if (!self)
            return;
        Q_EMIT self->told(name("已保存 %1").arg(saved));
        Q_EMIT self->picture_saved(bytes);
        self->close();
    });
}

void PreviewWindow::favourite_key() {
    if (favourite_action_)
        favourite_action_();
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
    struct KeyBinding {
        QKeyCombination keys;
        void (PreviewWindow::*action)();
    };
    static constexpr KeyBinding keys[] = {
        {QKeyCombination(Qt::ControlModifier, Qt::Key_S), &PreviewWindow::save_preview_picture},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_C), &PreviewWindow::copy_preview_picture},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_E), &PreviewWindow::open_studio_window},
        {QKeyCombination(Qt::Key_Left), &PreviewWindow::step_back},
        {QKeyCombination(Qt::Key_Right), &PreviewWindow::step_on},
        {QKeyCombination(Qt::Key_Menu), &PreviewWindow::menu_at_centre},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_F10), &PreviewWindow::menu_at_centre},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_D), &PreviewWindow::favourite_key},
    };
    const QKeyCombination pressed(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key()));
    for (const KeyBinding& binding : keys) {
        if (binding.keys == pressed) {
            event->accept();
            (this->*binding.action)();
            return;
        }
    }
    Form::keyPressEvent(event);
}

void PreviewWindow::step_back() {
    Q_EMIT step_requested(-1);
}

void PreviewWindow::step_on() {
    Q_EMIT step_requested(1);
}

void PreviewWindow::menu_at_centre() {
    Q_EMIT menu_requested(large_->mapToGlobal(large_->rect().center()));
}

void PreviewWindow::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    event->accept();
    if (delta != 0)
        Q_EMIT step_requested(delta < 0 ? 1 : -1);
}

void PreviewWindow::contextMenuEvent(QContextMenuEvent* event) {
    // The keys open it where the picture is (keyPressEvent).
    event->accept();
    if (event->reason() == QContextMenuEvent::Mouse)
        Q_EMIT menu_requested(event->globalPos());
}

bool copy_picture_to_clipboard(const QImage& image) {
    return copy_image(image);
}

bool copy_picture_bytes(QWidget* parent, const Bytes& bytes) {
    // The clipboard gets the picture at its own size, decoded afresh from its bytes.
    if (copy_picture_to_clipboard(decode_picture(bytes)))
        return true;
    run_message_dialog(parent, name("这张图片无法识别，没有复制到剪贴板。"));
    return false;
}

void PreviewWindow::copy_preview_picture() {
    if (!decodes_)
        return;
    // The clipboard gets the picture at its own size, decoded afresh from its
    // bytes: of a picture that moves, the frame shown.
    if (!copy_picture_to_clipboard(decode_frame(large_->picture(), large_->player().frame_index())))
        run_message_dialog(this, name("这张图片无法识别，没有复制到剪贴板。"));
    else
        Q_EMIT told(name("已复制"));
    close();
}

} // namespace lumikko
