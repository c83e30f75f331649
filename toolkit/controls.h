#pragma once
// The plain controls the forms are made of: labels, the invisible press
// catcher, the framed box, the edit box and the hidden list; and what every
// control shares (its place in the form, its focus ring, its accessible texts).

#include "text/text.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <vector>

class QKeyEvent;
class QPainter;

namespace lumikko {

// The ring a control draws inside its edge while it has the keyboard focus.
void paint_focus_ring(QPainter& painter, const QRect& rect);

// Gives a control its object name (the form's name for it) and its place in
// its parent.
template <class W> W* place(W* widget, const QString& object_name, int x, int y, int w, int h) {
    widget->setObjectName(object_name);
    widget->setGeometry(x, y, w, h);
    return widget;
}

// For a screen reader: what the control is, and what it does.
template <class W> W* describe(W* widget, const QString& what, const QString& how = {}) {
    widget->setAccessibleName(what);
    if (!how.isEmpty())
        widget->setAccessibleDescription(how);
    return widget;
}

// Space, Enter or the keypad's Enter with no modifier: what presses a control.
bool is_press_key(const QKeyEvent* event);

// A text label; a left-button press on it moves the window.
class Label : public QLabel {
    Q_OBJECT
public:
    Label(QWidget* parent, const QString& caption);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// Invisible; while shown it swallows every mouse press over its area.
class TransparentLabel : public QWidget {
    Q_OBJECT
public:
    explicit TransparentLabel(QWidget* parent);

Q_SIGNALS:
    void pressed(); // left button, or Space or Enter while it has the focus

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

// A framed box; a press on its rim moves the window.
class ShapeBox : public QFrame {
    Q_OBJECT
public:
    explicit ShapeBox(QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
class EditBox : public QLineEdit {
    Q_OBJECT
public:
    EditBox(QWidget* parent, const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
};
// A hidden list of texts, in the order they were added.
class ListBox : public QWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent);
    void clear_items() { items_.clear(); }
    void append(Text item) { items_.push_back(std::move(item)); }
    // The empty text when index is out of range.
    Text item(int index) const;
    int count() const { return static_cast<int>(items_.size()); }

private:
    std::vector<Text> items_;
};

} // namespace lumikko
