/*
 * Implements the behaviour of the plain controls. A shared focus ring and a test for the keys that
 * press a control serve the transparent catcher and the edit box. Label and ShapeBox hand
 * left-button presses to start_window_move, so a frameless form can be dragged by them.
 * TransparentLabel paints nothing but its focus ring, turns a left press or a press key into its
 * pressed signal, and accepts presses, releases, double clicks and wheel turns so none reaches
 * what lies beneath it. ListBox only stores texts and stays hidden.
 */
#include "toolkit/controls.h"

#include "toolkit/form.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace lumikko {

void paint_focus_ring(QPainter& painter, const QRect& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(0, 120, 215), 2));
    painter.setBrush(Qt::NoBrush);
    // A 2-pixel pen is centred on the path, so insetting by one pixel keeps the whole line inside
    // the widget; antialiasing is off so it stays crisp.
    painter.drawRect(rect.adjusted(1, 1, -1, -1));
    painter.restore();
}

bool is_press_key(const QKeyEvent* event) {
    // The keypad flag is masked out so the keypad's Enter counts as unmodified, while Ctrl+Enter
    // or Shift+Space press nothing.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return mods == Qt::NoModifier &&
           (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
            event->key() == Qt::Key_Enter);
}

// ---- Label --------------------------------------------------------------------

Label::Label(QWidget* parent, const QString& caption)
    : QLabel(caption, parent) {}

void Label::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    // Accepting stops the press from travelling on to the parent form, so the move is started
    // once, from here.
    event->accept();
    start_window_move(this, event);
}

// ---- TransparentLabel ---------------------------------------------------------

TransparentLabel::TransparentLabel(QWidget* parent)
    : QWidget(parent) {
    // Nothing is painted, so whatever lies under it shows through.
    setAutoFillBackground(false);
}

// Without focus nothing at all is drawn, which is what lets the area stay see-through.
void TransparentLabel::paintEvent(QPaintEvent*) {
    if (!hasFocus())
        return;
    QPainter painter(this);
    paint_focus_ring(painter, rect());
}

void TransparentLabel::keyPressEvent(QKeyEvent* event) {
    if (is_press_key(event)) {
        event->accept();
        Q_EMIT pressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TransparentLabel::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Repaints so the ring appears as soon as focus arrives.
    update();
}

void TransparentLabel::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Repaints so the ring is wiped when focus leaves.
    update();
}

void TransparentLabel::mousePressEvent(QMouseEvent* event) {
    // Every button is accepted so no press leaks to controls underneath; only the left one counts
    // as a press.
    event->accept();
    if (event->button() == Qt::LeftButton)
        Q_EMIT pressed();
}

// Accepted, like the wheel and double clicks below, so these events stop at the catcher too.
void TransparentLabel::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void TransparentLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void TransparentLabel::wheelEvent(QWheelEvent* event) {
    event->accept();
}

// ---- ShapeBox -----------------------------------------------------------------

ShapeBox::ShapeBox(QWidget* parent)
    : QFrame(parent) {
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    QPalette rim = palette();
    // A plain box frame draws its line in the WindowText colour, so this greys only the rim and
    // leaves the text colours alone.
    rim.setColor(QPalette::WindowText, QColor(180, 180, 180));
    setPalette(rim);
}

void ShapeBox::mousePressEvent(QMouseEvent* event) {
    // Presses on the children stay with them; what reaches the box is its rim.
    event->accept();
    if (event->button() == Qt::LeftButton)
        start_window_move(this, event);
}

// ---- EditBox, ListBox -----------------------------------------------------------

EditBox::EditBox(QWidget* parent, const QString& text)
    : QLineEdit(text, parent) {}

void EditBox::paintEvent(QPaintEvent* event) {
    // The ring is drawn after the line edit's own painting so it lies on top of it.
    QLineEdit::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    paint_focus_ring(painter, rect());
}

ListBox::ListBox(QWidget* parent)
    : QWidget(parent) {
    // The list is only storage and is never shown.
    hide();
}

Text ListBox::item(int index) const {
    // Negative and too-large indices both give the empty text instead of reading outside the
    // vector.
    if (index < 0 || index >= count())
        return {};
    return items_[static_cast<std::size_t>(index)];
}

} // namespace lumikko
