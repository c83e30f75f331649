/*
 * Builds a white panel with a light grey one-pixel border that holds a centred plain-text label
 * above a single button. The button's clicked signal is forwarded as the panel's own clicked
 * signal. set_message also sets the panel's accessible name, so a screen reader reads the message.
 */
#include "toolkit/message_panel.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumikko {

MessagePanel::MessagePanel(QWidget* parent, const QString& button_text)
    : QWidget(parent)
    , text_(new QLabel(this))
    , button_(new QPushButton(button_text, this)) {
    text_->setAlignment(Qt::AlignCenter);
    // Plain text, so a message that contains markup characters is shown as written rather than
    // read as rich text.
    text_->setTextFormat(Qt::PlainText);
    QFont font = text_->font();
    font.setPixelSize(15);
    text_->setFont(font);
    text_->setStyleSheet(QStringLiteral("color: rgb(60, 60, 60);"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);
    layout->addWidget(text_);
    layout->addWidget(button_, 0, Qt::AlignHCenter);
    // Enter presses it as Space does.
    static_cast<QPushButton*>(button_)->setAutoDefault(true);
    // Tab focus only, so clicking the button with the mouse does not move keyboard focus onto it.
    button_->setFocusPolicy(Qt::TabFocus);
    connect(button_, &QAbstractButton::clicked, this, &MessagePanel::clicked);
}

void MessagePanel::set_message(const QString& text) {
    text_->setText(text);
    setAccessibleName(text);
}

QString MessagePanel::message() const {
    return text_->text();
}

void MessagePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(200, 200, 200));
    // The rect is shrunk by one on the right and bottom because a one-pixel outline of rect()
    // would fall one pixel outside the widget. For a 200×80 panel the border is drawn on columns
    // 0–199 and rows 0–79.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
} // namespace lumikko
