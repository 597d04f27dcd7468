/*
 * Draws a tile with an icon and a row of key caps, centred together as one group. The card and
 * icon are painted here, while the caps are child widgets placed by rebuildCaps. Both sides work
 * out the group's width from the same constants and size hints, so a change to one calculation
 * must be made in the other. Hovering, resizing and new keys all lead back to rebuildCaps, which
 * also asks for the repaint.
 */
#include "app/menubar/ActionTile.h"

#include "app/foundation/KeycapView.h"
#include "app/foundation/ShortcutText.h"
#include "app/foundation/Theme.h"
#include "app/foundation/SymbolImage.h"

#include <QPainter>

namespace plim {

namespace {

    constexpr double iconFrame = 22;
    constexpr double iconSpacing = 10;
    constexpr double capSpacing = 2;

} // namespace

ActionTile::ActionTile(QString help, QStringList keys, Icon icon, bool reduceMotion, QWidget* parent)
    : PopoverControl(parent)
    , m_help(std::move(help))
    , m_keys(std::move(keys))
    , m_icon(std::move(icon))
    , m_reduceMotion(reduceMotion)
{
    setToolTip(m_help + QStringLiteral(" (") + shortcutText(m_keys) + QStringLiteral(")"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The caps don't move with the painted card by themselves, so each hover change has to place
    // them again at the new rise.
    connect(this, &PopoverControl::hoveringChanged, this, [this] { rebuildCaps(); });
    rebuildCaps();
}

void ActionTile::setKeys(const QStringList& keys)
{
    // Unchanged keys return early, which spares the layout, the repaint and the accessibility
    // notice.
    if (keys == m_keys) {
        return;
    }
    m_keys = keys;
    setToolTip(m_help + QStringLiteral(" (") + shortcutText(m_keys) + QStringLiteral(")"));
    rebuildCaps();
    descriptionMayHaveChanged();
}

double ActionTile::rise() const
{
    return hovering() && !m_reduceMotion ? 1 : 0;
}

void ActionTile::rebuildCaps()
{
    // Cap widgets are reused while their number stays the same, as on hover and resize; only a
    // different key count deletes and recreates them.
    if (m_caps.size() != m_keys.size()) {
        qDeleteAll(m_caps);
        m_caps.clear();
        for (qsizetype i = 0; i < m_keys.size(); ++i) {
            auto* cap = new KeycapView(QString(), false, this);
            // Without this a press on a cap would land on the cap and not on the tile beneath it.
            cap->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_caps.push_back(cap);
        }
    }
    double capsWidth = 0;
    for (qsizetype i = 0; i < m_caps.size(); ++i) {
        m_caps[i]->setText(m_keys[i]);
        // The gap is added before every cap but the first, so n caps have n - 1 gaps.
        capsWidth += m_caps[i]->sizeHint().width() + (i > 0 ? capSpacing : 0);
    }
    const double total = iconFrame + (m_caps.isEmpty() ? 0 : iconSpacing + capsWidth);
    // With a width of 140 and two caps 20 wide, the caps take 42 and the group 74, so the icon
    // starts at 33 and the first cap at 33 + 22 + 10 = 65.
    double x = (width() - total) / 2 + iconFrame + iconSpacing;
    for (KeycapView* cap : m_caps) {
        const QSize size = cap->sizeHint();
        cap->setGeometry(int(x), int((tileHeight - size.height()) / 2 - rise()), size.width(), size.height());
        cap->show();
        x += size.width() + capSpacing;
    }
    update();
}

KitAccessibleControl::Description ActionTile::accessibleDescription() const
{
    Description description;
    description.role = QAccessible::Button;
    description.name = m_help;
    description.value = shortcutText(m_keys);
    description.leaf = true;
    return description;
}

void ActionTile::resizeEvent(QResizeEvent* event)
{
    PopoverControl::resizeEvent(event);
    rebuildCaps();
}

QSize ActionTile::sizeHint() const
{
    return QSize(140, int(tileHeight));
}

void ActionTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(pressOpacity());
    // The card ends 3 pixels above the widget's bottom edge, and rising shifts only the drawing,
    // not the widget.
    const QRectF card = QRectF(rect()).adjusted(0, 0, 0, -3).translated(0, -rise());
    paintPaperCard(painter, card, Theme::tileRadius, Theme::card().color(*this), hovering());
    double capsWidth = 0;
    for (qsizetype i = 0; i < m_caps.size(); ++i) {
        capsWidth += m_caps[i]->sizeHint().width() + (i > 0 ? capSpacing : 0);
    }
    const double total = iconFrame + (m_caps.isEmpty() ? 0 : iconSpacing + capsWidth);
    const QRectF iconRect((width() - total) / 2, (tileHeight - iconFrame) / 2 - rise(), iconFrame, iconFrame);
    // A picture takes precedence over the symbol, which is drawn only when the image is null.
    if (!m_icon.image.isNull()) {
        const QRectF frame(iconRect.center().x() - m_icon.size / 2, iconRect.center().y() - m_icon.size / 2,
            m_icon.size, m_icon.size);
        painter.drawImage(frame, m_icon.image);
    } else {
        SymbolImage::paint(painter, iconRect, m_icon.symbol, m_icon.size, Theme::accent().color(*this));
    }
    paintFocusRing(painter, Theme::tileRadius);
}

} // namespace plim
