#include "app/kit/SettingsPane.h"

#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/Theme.h"
#include "app/kit/KitHeading.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidgetItem>

#include <cmath>

namespace plim {

namespace {

// The page under the pane's content: the settings window's paper.
class PaperPage final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::paper().color(*this));
    }
};

// Paper laid over the content while it fades in: at opacity o the content shows through as if
// drawn at o on the page. (Qt cannot nest opacity effects inside the cards' own drawing.)
class FadeCover final : public QWidget {
public:
    explicit FadeCover(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hideFromAccessibility(*this);
    }

    void setContentOpacity(double opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor paper = Theme::paper().color(*this);
        paper.setAlphaF(float(paper.alphaF() * (1 - m_opacity)));
        painter.fillRect(rect(), paper);
    }

private:
    double m_opacity = 0;
};

} // namespace

// Lays the content out where the column puts it, moved down by the rise still to go; the move
// takes no room, so nothing around the content shifts while it rises.
class SettingsPane::ContentItem final : public QWidgetItem {
public:
    using QWidgetItem::QWidgetItem;

    void setOffset(int offset)
    {
        m_offset = offset;
        if (m_placed.isValid()) {
            QWidgetItem::setGeometry(m_placed.translated(0, m_offset));
        }
    }
    void setGeometry(const QRect& rect) override
    {
        m_placed = rect;
        QWidgetItem::setGeometry(rect.translated(0, m_offset));
    }

private:
    QRect m_placed;
    int m_offset = 0;
};

SettingsPane::SettingsPane(SettingsTab tab, const KitMotion& motion, QWidget* parent)
    : QScrollArea(parent)
    , m_tab(tab)
    , m_transition(motion)
    , m_motion(motion)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    m_page = new PaperPage;
    m_column = new QVBoxLayout(m_page);
    m_column->setContentsMargins(sideMargin, topMargin, sideMargin, bottomMargin);
    m_column->setSpacing(0);

    const QString title = settingsTabTitle(tab);
    m_title = new KitHeading(title, title, Theme::paneTitleFont(), Theme::ink(), m_page);
    m_column->addWidget(m_title);
    m_column->addSpacing(subtitleGap);
    m_subtitle
        = new KitLabel(settingsTabSubtitle(tab), Theme::paneSubtitleFont(), Theme::inkSecondary(), m_page);
    m_subtitle->setWordWrap(true);
    m_column->addWidget(m_subtitle);
    m_column->addSpacing(contentGap);

    m_content = new QWidget(m_page);
    auto* groups = new QVBoxLayout(m_content);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->setSpacing(groupSpacing);
    m_contentItem = new ContentItem(m_content);
    m_column->addItem(m_contentItem);
    m_column->addStretch(1);

    m_cover = new FadeCover(m_page);
    m_content->installEventFilter(this);

    setWidget(m_page);
    // Rows are added and rebuilt while the pane lives, so the wheel is looked at on its way to
    // any widget rather than on the controls one by one.
    qApp->installEventFilter(this);
    // Before the pane is on screen the content waits below, unseen; with Reduce Motion it is
    // in place from the first frame.
    setProgress(m_motion.reduceMotion() ? 1 : 0);
}

void SettingsPane::addContent(QWidget* widget)
{
    static_cast<QVBoxLayout*>(m_content->layout())->addWidget(widget);
}

void SettingsPane::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    if (m_appeared) {
        return;
    }
    m_appeared = true;
    if (m_motion.reduceMotion()) {
        m_transition.finish();
        setProgress(1);
        return;
    }
    m_transition.start(KitMotion::standardDuration, TimingFunction::easeOut,
        [this](double progress) { setProgress(progress); });
}

void SettingsPane::setProgress(double progress)
{
    m_opacity = progress;
    m_offset = riseDistance * (1 - progress);
    m_contentItem->setOffset(int(std::lround(m_offset)));
    auto* cover = static_cast<FadeCover*>(m_cover);
    cover->setContentOpacity(m_opacity);
    cover->setVisible(m_opacity < 1);
    placeCover();
}

bool SettingsPane::takesWheelOnlyWithFocus(const QObject* watched) const
{
    const auto* control = qobject_cast<const QWidget*>(watched);
    if (control == nullptr || !m_page->isAncestorOf(control)) {
        return false;
    }
    return qobject_cast<const QAbstractSlider*>(control) != nullptr
        || qobject_cast<const QAbstractSpinBox*>(control) != nullptr
        || qobject_cast<const QComboBox*>(control) != nullptr;
}

bool SettingsPane::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::Wheel || event->type() == QEvent::Polish) && takesWheelOnlyWithFocus(watched)) {
        auto* control = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Polish) {
            // Spin boxes and menu buttons take the focus from a wheel that passes over them,
            // before any filter sees the wheel.
            if ((control->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) {
                control->setFocusPolicy(Qt::StrongFocus);
            }
        } else if (!control->hasFocus()) {
            QCoreApplication::sendEvent(verticalScrollBar(), event);
            return true;
        }
    }
    if (watched == m_content && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        placeCover();
    }
    return QScrollArea::eventFilter(watched, event);
}

void SettingsPane::placeCover()
{
    // A little wider than the content, over the shadows its cards cast beyond it.
    constexpr int shadowRoom = 16;
    m_cover->setGeometry(m_content->geometry().adjusted(-shadowRoom, -shadowRoom, shadowRoom, shadowRoom));
    m_cover->raise();
}

} // namespace plim
