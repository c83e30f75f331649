#pragma once
// The preview: one avatar at 160x160 and 100x100, saved as a .jpg file or
// copied to the clipboard.

#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/picture_controls.h"

#include <QDateTime>

#include <functional>

namespace lumikko {

// The clock the default file name is made from (tests set a fixed time).
extern std::function<QDateTime()> preview_clock;

// "Tobrin" + year, month, hour and second, without leading zeros.
QString default_picture_name(const QDateTime& time);

// The desktop folder, or the home folder when there is no desktop folder.
QString desktop_folder();

class PreviewWindow : public Form {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* main_window);

    // Shows the picture from its bytes, which save and copy use unchanged.
    void set_picture(const Bytes& bytes);
    PictureBox* large() const { return large_; }
    PictureBox* small() const { return small_; }

    void save_preview_picture();
    void copy_preview_picture();

    // Ctrl+D runs `action` (keeping or dropping the avatar shown); the star
    // says whether it is kept.
    void set_favourite_action(std::function<void()> action) {
        favourite_action_ = std::move(action);
    }
    void set_starred(bool on) { large_->set_starred(on); }

protected:
    // Ctrl+S saves, Ctrl+C copies; Esc closes, as in every form.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void favourite_key();

    PictureBox* large_ = nullptr; // 图片框1
    PictureBox* small_ = nullptr; // 图片框2
    std::function<void()> favourite_action_;
};

// Asks where to save the picture's bytes (as .jpg, as the preview saves) and
// writes them; tells the user when that fails. True when written.
bool save_picture_as(QWidget* parent, const Bytes& bytes);

// Puts the decoded picture on the clipboard; tells the user when the bytes do
// not decode. True when copied.
bool copy_picture_bytes(QWidget* parent, const Bytes& bytes);

// Puts an image of the picture's own size on the clipboard; false when the
// bytes do not decode.
bool copy_picture_to_clipboard(const QImage& image);

} // namespace lumikko
