#pragma once
// A short message with one button under it, shown over a page that failed.

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace lumikko {

class MessagePanel : public QWidget {
    Q_OBJECT
public:
    MessagePanel(QWidget* parent, const QString& button_text);
    void set_message(const QString& text);
    QString message() const;
    QAbstractButton* button() const { return button_; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* text_;
    QAbstractButton* button_;
};
} // namespace lumikko
