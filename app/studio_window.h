#pragma once
// The studio (制作头像): a square cut of one avatar, seen as a chat shows it,
// round and square at 160, 100 and 40 pixels on a light and a dark background,
// and taken at one of the sizes a chat keeps, as a file or on the clipboard.

#include "picture/avatar_file.h"
#include "picture/crop.h"
#include "text/text.h"
#include "toolkit/form.h"
#include "work/jobs.h"

#include <QImage>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QRadioButton;
class QTimer;

namespace lumikko {

class CropView;
class AvatarPreviews;

// A shrinking series of a picture: the picture, then each level half the one
// before, down to about twice the largest preview. Previews take the smallest
// level that still has the pixels they show, so moving the frame over a large
// picture costs no more than over a small one.
struct PictureLevels {
    std::vector<QImage> levels;

    // The cut `crop` (in the picture's pixels) at `size` pixels, from the
    // smallest level holding at least `size` pixels of it.
    QImage cut(QRect crop, int size) const;
};

class StudioWindow : public Form {
    Q_OBJECT
public:
    // `picture_name` is the name a save gives the avatar, without extension;
    // the file is called "<picture_name>-<size>". The picture decodes on a
    // worker; until it has, the window says so.
    StudioWindow(QWidget* owner, Bytes bytes, QString picture_name);
    ~StudioWindow() override;

    // Whether the picture has decoded and the frame can be moved.
    bool ready() const { return !levels_.levels.empty(); }
    const CropFrame& frame() const { return frame_; }
    AvatarCut cut() const;
    void set_result_size(int size);
    void set_round(bool on);
    // The result as a still image (of a picture that moves, its first frame).
    QImage result() const;
    // The preview of `size` logical pixels, round or square, as painted now.
    QImage preview(int size, bool round) const;
    // Frames of the picture (1 for a still); 0 until it has decoded.
    int frames() const { return frames_; }
    // A save's file is being made on a worker.
    bool exporting() const { return exports_.running(); }
    // Of a picture that moves, the GIF a drag carries is made on a worker once
    // the cut has rested; until then a drag carries the frame shown.
    bool drag_file_ready() const { return drag_file_ && drag_file_->first == cut(); }

    void save_avatar();
    void copy_avatar();

Q_SIGNALS:
    // What became of a save or a copy.
    void told(const QString& text);
    // The frame, the size or the shape changed.
    void cut_changed();

protected:
    // Ctrl+S saves, Ctrl+C copies; arrows nudge the frame (Shift: ten pixels),
    // + and - scale it, R resets it; Esc closes.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    void picture_decoded(PictureLevels levels, QImage shown, int frames, bool animation_ok);
    void changed();
    void update_note();
    void saved_file(const AvatarFile& file);
    void drag_result();
    void prepare_drag_file();
    QString file_stem() const;

    Bytes bytes_;
    QString picture_name_;
    PictureLevels levels_;
    CropFrame frame_;
    int size_ = 160;
    bool round_ = false;
    int frames_ = 0;
    bool animation_ok_ = false; // its frames pass the limits by what it declares

    CropView* view_ = nullptr;
    AvatarPreviews* previews_ = nullptr;
    std::vector<QRadioButton*> sizes_;
    QCheckBox* round_box_ = nullptr;
    QAbstractButton* save_ = nullptr;
    QAbstractButton* copy_ = nullptr;
    QLabel* note_ = nullptr;
    JobLine decodes_{this};
    JobLine exports_{this};
    QTimer* drag_file_timer_ = nullptr;
    JobLine drag_files_{this};
    std::optional<std::pair<AvatarCut, AvatarFile>> drag_file_;
};

// Opens the studio for the picture in `bytes` beside `near` (its owner is
// `owner`). A picture that does not decode shows why, with nothing to do.
StudioWindow* open_studio(QWidget* owner, const Bytes& bytes, const QString& picture_name,
                          QWidget* near = nullptr);

} // namespace lumikko
