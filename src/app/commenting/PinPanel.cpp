#include "app/commenting/PinPanel.h"

#include "platform/Screens.h"
#include "platform/WindowRole.h"

#include <QBitmap>
#include <QImage>
#include <QRegion>
#include <QWindow>

namespace plim {

PinPanel::PinPanel(Screens& screens, SerialQueue& main, Appearance appearance)
    : QWidget(nullptr,
          Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
              | Qt::BypassWindowManagerHint | Qt::NoDropShadowWindowHint)
    , m_screens(screens)
{
    setObjectName(QStringLiteral("CommentPin"));
    // Above the application it marks, below our own windows.
    declareWindowRole(*this, WindowRole::mark);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(PinBadgeView::size, PinBadgeView::size);
    m_badge = new PinBadgeView(main, appearance, this);
    m_badge->move(0, 0);
    setWindowTitle(QStringLiteral("Plim comment pin"));
}

PinPanel::~PinPanel()
{
    if (m_registered) {
        if (QWindow* handle = windowHandle()) {
            m_screens.unregisterOverlayWindow(*handle);
        }
    }
}

void PinPanel::orderFront()
{
    if (!m_registered) {
        winId();
        if (QWindow* handle = windowHandle()) {
            m_screens.registerOverlayWindow(*handle);
            m_registered = true;
        }
    }
    if (!isVisible()) {
        // Only the pixels the badge draws at least half opaque: the rest would show black, and a
        // pixel of its edge blended with that black would show as a dark fringe.
        const bool composited = !composites || composites();
        m_badge->setOpaque(!composited);
        if (!composited) {
            QImage drawn(size(), QImage::Format_ARGB32_Premultiplied);
            drawn.fill(Qt::transparent);
            m_badge->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
            setMask(QBitmap::fromImage(drawn.createAlphaMask(Qt::ThresholdAlphaDither)));
        } else if (!mask().isEmpty()) {
            clearMask();
        }
        show();
    }
}

void PinPanel::orderOut()
{
    hide();
}

} // namespace plim
