#pragma once
// The tab control: pages that cover the whole control over a slim strip of
// segments, one per page, which shows which page is on and which are loading.

#include <QTabBar>
#include <QWidget>

#include <vector>

namespace lumikko {

// Tab pages that place their children from the tab control's own top-left
// corner, strip included: every page covers the whole control and the strip
// lies under the pages' children.
class TabControl : public QWidget {
    Q_OBJECT
public:
    explicit TabControl(QWidget* parent, QColor background);
    QWidget* add_page(const QString& title);
    QWidget* page(int index) const;
    int count() const;
    int current_page() const;
    void set_current_page(int index);
    QTabBar* tab_bar() const { return bar_; }

    // A moving band on the page's segment of the strip while it loads.
    void set_busy(int index, bool on);
    bool busy(int index) const;

    // Height of the slim tab strip along the top edge.
    static constexpr int strip_height = 7;

Q_SIGNALS:
    void current_changed(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void show_page(int index);
    QTabBar* bar_;
    std::vector<QWidget*> pages_;
    QColor background_;
};
} // namespace lumikko
