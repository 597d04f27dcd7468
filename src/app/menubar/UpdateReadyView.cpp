/*
 * Builds the update card once, from top to bottom, and paints its rounded background behind the
 * child widgets. Clicks are passed to the functions given to the constructor; the view closes
 * nothing itself. Colours that go into icons, the style sheet and palettes are resolved while
 * building, whereas paintEvent looks up the card's fill and outline each time.
 */
#include "app/menubar/UpdateReadyView.h"

#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/SymbolImage.h"
#include "app/foundation/Theme.h"
#include "app/kit/KitLabel.h"
#include "app/kit/PaperButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace plim {

namespace {

// Resolves a theme colour for the look that the widget's palette shows.
QColor colorOf(const ThemeColor& color, const QWidget& widget)
{
    return color.color(appearanceOf(widget.palette()));
}

} // namespace

UpdateReadyView::UpdateReadyView(const QString& version, std::optional<QUrl> releaseNotesURL,
    std::function<void()> restart, std::function<void()> later, std::function<void(const QUrl&)> openURL,
    QWidget* parent)
    : QWidget(parent)
{
    // Only the width is fixed; the height follows from the content, including how the body text
    // wraps.
    setFixedWidth(cardWidth);
    // Leaves the corners outside the rounded card unpainted, so they can show what lies behind.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(int(Theme::spaceXL), int(Theme::spaceXL), int(Theme::spaceXL), int(Theme::spaceXL));
    stack->setSpacing(int(Theme::spaceL));

    // Header: icon tile, heading and version, close button.
    auto* header = new QHBoxLayout;
    header->setSpacing(int(Theme::spaceM));
    auto* tile = new QLabel(this);
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(SymbolImage::icon(QStringLiteral("arrow.down.circle"), Theme::accent().color(*this)).pixmap(22, 22));
    // HexArgb writes the alpha into the colour name; the default form would drop it and make a
    // translucent tint solid.
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                            .arg(colorOf(Theme::accentSoft(), *this).name(QColor::HexArgb))
                            .arg(Theme::tileRadius));
    // The tile is decoration, and the heading beside it already says the same in words.
    hideFromAccessibility(*tile);
    header->addWidget(tile, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(int(Theme::spaceXS));
    titles->setContentsMargins(0, int(Theme::spaceXS), 0, 0);
    auto* heading = new KitLabel(QStringLiteral("Update available"), Theme::paneTitleFont(), Theme::ink(), this);
    heading->setAccessibleName(QStringLiteral("Update available"));
    titles->addWidget(heading);
    titles->addWidget(new KitLabel(QStringLiteral("Plim ") + version, Theme::monoFont(), Theme::inkSecondary(), this));
    header->addLayout(titles);
    // The stretch takes up the spare width and so pushes the close button to the right edge.
    header->addStretch(1);
    m_close = new QPushButton(this);
    m_close->setIcon(SymbolImage::icon(QStringLiteral("xmark"), Theme::inkSecondary().color(*this)));
    m_close->setFixedSize(26, 26);
    m_close->setFlat(true);
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setToolTip(QStringLiteral("Close; Plim installs the update when it quits"));
    // Push buttons in a QDialog are auto-default and would take over as the default button when
    // focused; switching this off leaves that role to the restart button.
    m_close->setAutoDefault(false);
    // Reachable with Tab, but a mouse click does not move the focus here.
    m_close->setFocusPolicy(Qt::TabFocus);
    // The function is copied into the connection, so it outlives the constructor's argument. It
    // must not be empty, as calling an empty std::function throws.
    connect(m_close, &QPushButton::clicked, this, [later] { later(); });
    header->addWidget(m_close, 0, Qt::AlignTop);
    stack->addLayout(header);

    auto* body = new KitLabel(
        QStringLiteral("Ready to install. Restart Plim to finish updating."), Theme::bodyFont(), Theme::inkSecondary(), this);
    body->setWordWrap(true);
    stack->addWidget(body);

    // Without a URL the button is not created and releaseNotesButton() returns null, so callers
    // have to check it.
    if (releaseNotesURL) {
        m_releaseNotes = new QPushButton(QStringLiteral("Release notes"), this);
        m_releaseNotes->setIcon(SymbolImage::icon(QStringLiteral("arrow.up.right"), Theme::accent().color(*this)));
        // Right-to-left layout places the arrow after the text instead of before it.
        m_releaseNotes->setLayoutDirection(Qt::RightToLeft);
        m_releaseNotes->setFlat(true);
        m_releaseNotes->setAutoDefault(false);
        m_releaseNotes->setFont(Theme::buttonFont().font());
        m_releaseNotes->setFocusPolicy(Qt::TabFocus);
        // The palette colours only the text; the arrow got the same accent when its icon was made.
        QPalette palette = m_releaseNotes->palette();
        palette.setColor(QPalette::ButtonText, colorOf(Theme::accent(), *this));
        m_releaseNotes->setPalette(palette);
        // The URL is captured by value because the optional it comes from ends with the
        // constructor.
        connect(m_releaseNotes, &QPushButton::clicked, this,
            [openURL, url = *releaseNotesURL] { openURL(url); });
        stack->addWidget(m_releaseNotes, 0, Qt::AlignLeft);
    }

    auto* rule = new QWidget(this);
    rule->setFixedHeight(1);
    // A plain QWidget does not fill itself, so the hairline shows only with this switched on and
    // its colour set as the Window role.
    rule->setAutoFillBackground(true);
    QPalette rulePalette = rule->palette();
    rulePalette.setColor(QPalette::Window, colorOf(Theme::line(), *this));
    rule->setPalette(rulePalette);
    hideFromAccessibility(*rule);
    stack->addWidget(rule);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(int(Theme::spaceS));
    footer->addWidget(new KitLabel(QStringLiteral("Installs when Plim quits"), Theme::listMetaFont(), Theme::inkSecondary(), this));
    footer->addStretch(1);
    m_restart = new PaperButton(QStringLiteral("Update & restart"), PaperButtonStyle::Prominence::prominent,
        PaperButtonStyle::Role::normal, this);
    m_restart->setDefault(true);
    // Qt reads a button's "&" as a mnemonic marker and drops it from the name it tells the bus.
    m_restart->setAccessibleName(QStringLiteral("Update & restart"));
    // `restart` must be callable as well; it runs on a click, while the panel handles Return
    // separately.
    connect(m_restart, &QPushButton::clicked, this, [restart] { restart(); });
    footer->addWidget(m_restart);
    stack->addLayout(footer);
}

void UpdateReadyView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset centres the 1-pixel outline on the outermost pixels: at a width of 400
    // it runs from 0.5 to 399.5. On the bare edge, half of the line would be cut off.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::cardRadius, Theme::cardRadius);
    painter.fillPath(card, colorOf(Theme::card(), *this));
    // The outline comes after the fill, which would otherwise cover its inner half.
    painter.setPen(QPen(colorOf(Theme::line(), *this), 1));
    painter.drawPath(card);
}

} // namespace plim
