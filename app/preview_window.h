#pragma once
// The preview: one avatar at 160x160 and 100x100, saved as a .jpg file or
// copied to the clipboard.

#include "picture/decoder.h"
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

// How much of a picture the preview shows at `pixel_ratio`: what its larger box
// shows; the smaller one shrinks that.
PictureFit preview_fit(qreal pixel_ratio);

class PreviewWindow : public Form {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* main_window);

    // Shows the picture from its bytes, which save and copy use unchanged.
    void set_picture(const Bytes& bytes);
    // The same, with the image a worker decoded from them to preview_fit.
    void set_picture(Bytes bytes, const QImage& shown);
    PictureBox* large() const { return large_; }
    PictureBox* small() const { return small_; }

    void save_preview_picture();
    void copy_preview_picture();

protected:
    // Ctrl+S saves, Ctrl+C copies; Esc closes, as in every form.
    void keyPressEvent(QKeyEvent* event) override;

private:
    PictureBox* large_ = nullptr; // 图片框1
    PictureBox* small_ = nullptr; // 图片框2
};

// Puts an image of the picture's own size on the clipboard; false when the
// bytes do not decode.
bool copy_picture_to_clipboard(const QImage& image);

} // namespace lumikko
