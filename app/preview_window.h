#pragma once
// The preview: one avatar at 160x160 and 100x100, saved as a .jpg file or
// copied to the clipboard.

#include "picture/decoder.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/picture_controls.h"
#include "work/jobs.h"

#include <QDateTime>
#include <QLabel>

#include <functional>
#include <memory>

namespace lumikko {

// The clock the default file name is made from (tests set a fixed time).
extern std::function<QDateTime()> preview_clock;

// "Tobrin" + year, month, hour and second, without leading zeros.
QString default_picture_name(const QDateTime& time);

// The desktop folder, or the home folder when there is no desktop folder.
QString desktop_folder();

// Asks for a file name (again after a 否 to replacing a file) and writes the
// bytes there unchanged, atomically, on a worker: ".jpg" goes on the name typed
// for JPEG bytes, the extension of their own format for others. Once the file
// is written, `saved` gets its name on the UI thread, if `parent` is still
// there; a failure is told over `parent`.
void save_picture_as(QWidget* parent, const Bytes& bytes,
                     std::function<void(const QString&)> saved);
// The same with bytes the worker shares with their holder, without a copy.
void save_picture_as(QWidget* parent, std::shared_ptr<const Bytes> bytes,
                     std::function<void(const QString&)> saved);

// The same with the dialog opening in `folder` with `suggested` and the
// extension (with its dot) given; `saved` gets the full path of the file written.
void save_bytes_as(QWidget* parent, std::shared_ptr<const Bytes> bytes, QString folder,
                   QString suggested, const QString& extension,
                   std::function<void(const QString&)> saved);

// How much of a picture the preview shows at `pixel_ratio`: what its larger box
// shows; the smaller one shrinks that.
PictureFit preview_fit(qreal pixel_ratio);

class PreviewWindow : public Form {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* main_window);
    ~PreviewWindow() override;

    // Shows the picture from its bytes, which save and copy use unchanged.
    void set_picture(const Bytes& bytes);
    // The same, with the image a worker decoded from them to preview_fit.
    void set_picture(Bytes bytes, const QImage& shown);
    PictureBox* large() const { return large_; }
    PictureBox* small() const { return small_; }

    void save_preview_picture();
    void copy_preview_picture();
    // Ctrl+E: the studio (制作头像) for this picture, beside the preview.
    void open_studio_window();
    // Whether the picture shown decoded: copy and the studio need it.
    bool decodes() const { return decodes_; }
    // The name a save gives the picture (without extension): the studio's
    // files are called after it. At first the single save's default name.
    void set_picture_name(QString name) { picture_name_ = std::move(name); }
    const QString& picture_name() const { return picture_name_; }

    // Ctrl+D runs `action` (keeping or dropping the avatar shown); the star
    // says whether it is kept.
    void set_favourite_action(std::function<void()> action) {
        favourite_action_ = std::move(action);
    }
    void set_starred(bool on) { large_->set_starred(on); }

Q_SIGNALS:
    // What became of a save or a copy, for the main window to say.
    void told(const QString& text);
    // The picture was saved to a file, as the site gave it.
    void picture_saved(std::shared_ptr<const Bytes> bytes);
    // Left and Right, the mouse wheel: the previous (-1) or next (1) avatar.
    void step_requested(int step);
    // A right press, the Menu key or Shift+F10, at `where` (global).
    void menu_requested(QPoint where);

protected:
    // Ctrl+S saves, Ctrl+C copies, Ctrl+E opens the studio; Esc closes, as in
    // every form.
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void step_back();
    void step_on();
    void menu_at_centre();
    void favourite_key();
    void drag_picture();
    void show_decoded(bool decodes);

    PictureBox* large_ = nullptr; // 图片框1
    PictureBox* small_ = nullptr; // 图片框2
    QWidget* copy_ = nullptr;
    QLabel* reason_ = nullptr;
    bool decodes_ = true;
    QString picture_name_;
    // Decoding the frames of a picture that moves; what it hands back is
    // dropped once this window is gone or another picture is shown.
    JobLine frame_decodes_{this};
    std::function<void()> favourite_action_;
};

// Puts the decoded picture on the clipboard; tells the user when the bytes do
// not decode. True when copied.
bool copy_picture_bytes(QWidget* parent, const Bytes& bytes);

// Puts an image of the picture's own size on the clipboard, image/png first;
// false when the bytes do not decode.
bool copy_picture_to_clipboard(const QImage& image);

} // namespace lumikko
