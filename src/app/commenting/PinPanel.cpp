#include "app/commenting/PinPanel.h"

#include "platform/Screens.h"
#include "platform/WindowRole.h"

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
        show();
    }
}

void PinPanel::orderOut()
{
    hide();
}

} // namespace plim
