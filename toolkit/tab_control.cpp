/*
 * Builds a tab control whose pages each cover the whole widget under a slim segment strip. pages_
 * is kept in the same order as the strip's tabs. The strip's currentChanged shows the matching
 * page, hides the others and is sent on as current_changed. Each page is masked so the strip area
 * still takes presses, except where a child of the page lies over it. Segments can be marked busy;
 * a moving band animates them, driven by one timer that runs only while some segment is busy.
 */
#include "toolkit/tab_control.h"

#include "res/palette.h"

#include <QApplication>
#include <QChildEvent>
#include <QCursor>
#include <QPainter>
#include <QRegion>
#include <QTimer>

#include <algorithm>

namespace lumikko {

namespace {

// A slim strip: one segment per page, the current one dark, the page's title
// as the segment's tooltip.
class SegmentStrip : public QTabBar {
public:
    explicit SegmentStrip(QWidget* parent)
        : QTabBar(parent) {
        // Segments share the width equally, with no base line, scroll buttons or eliding, and the
        // strip never takes focus. WA_Hover makes entering and leaving segments produce hover
        // events, so the hovered segment gets repainted.
        setDrawBase(false);
        setExpanding(true);
        setUsesScrollButtons(false);
        setElideMode(Qt::ElideNone);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
        // Ticks of 40 ms over 40 phases, so one sweep of the band takes 1.6 s.
        ticker_.setInterval(40);
        connect(&ticker_, &QTimer::timeout, this, [this] {
            phase_ = (phase_ + 1) % phases;
            update();
        });
    }

    void set_busy(int index, bool on) {
        if (index < 0)
            return;
        // busy_ grows on demand with new entries false; negative indices were already ignored
        // above.
        if (static_cast<std::size_t>(index) >= busy_.size())
            busy_.resize(static_cast<std::size_t>(index) + 1, false);
        busy_[static_cast<std::size_t>(index)] = on;
        // The timer runs only while some entry is true, so an idle strip does no animation work.
        const bool any = std::find(busy_.begin(), busy_.end(), true) != busy_.end();
        if (any && !ticker_.isActive())
            ticker_.start();
        else if (!any)
            ticker_.stop();
        update();
    }
    bool busy(int index) const {
        // Out-of-range indices read as not busy.
        return index >= 0 && static_cast<std::size_t>(index) < busy_.size() &&
               busy_[static_cast<std::size_t>(index)];
    }

protected:
    QSize tabSizeHint(int) const override {
        // Equal widths: 300 px with 4 tabs gives 75 each. The max calls guard against zero tabs
        // and zero width.
        return {std::max(1, width() / std::max(1, count())), TabControl::strip_height};
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The hovered segment is found from the cursor's current position and only while the mouse
        // is over the strip.
        const int hovered = underMouse() ? tabAt(mapFromGlobal(QCursor::pos())) : -1;
        for (int i = 0; i < count(); ++i) {
            // Leaves 1 px gaps between segments and 2 px at the bottom.
            const QRect segment = tabRect(i).adjusted(1, 1, -1, -2);
            QColor colour(214, 214, 214);
            if (i == currentIndex())
                colour = palette::chrome;
            else if (i == hovered)
                colour = QColor(160, 160, 160);
            painter.fillRect(segment, colour);
            if (busy(i)) {
                // A band that runs along the segment and comes round again.
                const int band = std::max(8, segment.width() / 4);
                const int travel = segment.width() + band;
                // The band's left edge moves from one band-width before the segment to its right
                // edge as the phase goes from 0 to 39, and the & clips it to the segment. For a
                // 100 px segment at left 0, band 25, travel 125 and phase 20: x = −25 + 62 = 37.
                const int x = segment.left() - band + travel * phase_ / phases;
                painter.fillRect(QRect(x, segment.top(), band, segment.height()) & segment,
                                 QColor(0, 120, 215));
            }
        }
    }

private:
    static constexpr int phases = 40;
    std::vector<bool> busy_;
    QTimer ticker_;
    int phase_ = 0;
};

// A page covers the whole control but lets presses on the strip through,
// except where one of its own children lies over the strip.
class TabPage : public QWidget {
public:
    explicit TabPage(QWidget* parent)
        : QWidget(parent) {
        // No background fill, so the control's background shows wherever the page's children do
        // not paint.
        setAutoFillBackground(false);
    }

    void update_mask() {
        // Starts from the page minus the strip band, then adds back each visible child widget's
        // geometry. Presses on the strip thus fall through to it, except over those children.
        QRegion region(rect());
        region -= QRect(0, 0, width(), TabControl::strip_height);
        for (QObject* child : children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget && !widget->isWindow() && !widget->isHidden())
                region += widget->geometry();
        }
        region &= rect();
        // The region is empty only when the page is no taller than the strip and has no visible
        // children; the mask is then cleared rather than set to nothing.
        if (region.isEmpty())
            clearMask();
        else
            setMask(region);
    }

protected:
    void childEvent(QChildEvent* event) override {
        // Each new widget child gets this page as its event filter, so its moves, resizes, shows
        // and hides recompute the mask.
        if (event->added() && event->child()->isWidgetType())
            event->child()->installEventFilter(this);
        QWidget::childEvent(event);
        if (event->added() || event->removed())
            update_mask();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only direct children count, because the mask adds their geometry in page coordinates.
        if (watched->parent() == this) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                update_mask();
                break;
            default:
                break;
            }
        }
        // Returns false, so the child still receives every event.
        return false;
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        update_mask();
    }
};

} // namespace

TabControl::TabControl(QWidget* parent, QColor background)
    : QWidget(parent)
    , bar_(new SegmentStrip(this))
    , background_(background) {
    // The control may start at zero width; resizeEvent lays the strip out again.
    bar_->setGeometry(0, 0, width(), strip_height);
    connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
        show_page(index);
        Q_EMIT current_changed(index);
    });
}

QWidget* TabControl::add_page(const QString& title) {
    auto* page = new TabPage(this);
    // A new page starts hidden and at full size. It is appended before addTab, so if adding the
    // tab changes the current index, show_page already finds the page.
    page->setGeometry(rect());
    page->setVisible(false);
    pages_.push_back(page);
    const int index = bar_->addTab(title);
    bar_->setTabToolTip(index, title);
    show_page(bar_->currentIndex());
    return page;
}

QWidget* TabControl::page(int index) const {
    // Out-of-range indices give nullptr.
    if (index < 0 || index >= count())
        return nullptr;
    return pages_[static_cast<std::size_t>(index)];
}

int TabControl::count() const {
    return static_cast<int>(pages_.size());
}

int TabControl::current_page() const {
    return bar_->currentIndex();
}

void TabControl::set_current_page(int index) {
    // Out-of-range indices are ignored. A real change makes the strip emit currentChanged, which
    // shows the page.
    if (index >= 0 && index < count())
        bar_->setCurrentIndex(index);
}

void TabControl::set_busy(int index, bool on) {
    // bar_ is created as a SegmentStrip in the constructor, which is what this static cast relies
    // on.
    static_cast<SegmentStrip*>(bar_)->set_busy(index, on);
}

bool TabControl::busy(int index) const {
    return static_cast<const SegmentStrip*>(bar_)->busy(index);
}

void TabControl::show_page(int index) {
    // Focus on a page that goes would be handed to whatever comes next in the
    // window; the window keeps it instead, and the next key starts afresh.
    QWidget* focus = QApplication::focusWidget();
    // Checked for every page other than the new one before any page is hidden, while the focused
    // widget is still inside its page.
    for (int i = 0; i < count(); ++i)
        if (i != index && focus && pages_[static_cast<std::size_t>(i)]->isAncestorOf(focus))
            window()->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < count(); ++i)
        pages_[static_cast<std::size_t>(i)]->setVisible(i == index);
}

void TabControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The strip spans the full width, and each page covers the whole control, including the area
    // under the strip, which its mask opens.
    bar_->setGeometry(0, 0, width(), strip_height);
    for (QWidget* page : pages_)
        page->setGeometry(rect());
}

void TabControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background_);
}
} // namespace lumikko
