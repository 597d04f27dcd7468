/*
 * Lays out the About card as a centred column and paints its background by hand. The first showing
 * with motion allowed starts one transition, whose steps go through setDrop(), which moves the
 * logo and repaints the card. The card paints the logo's shadow and the version's capsule itself,
 * taking their places from the child widgets; Qt paints a parent before its children, so both land
 * underneath them.
 */
#include "app/settings/AboutHeaderCard.h"

#include "app/foundation/PlimLogoView.h"
#include "app/foundation/Theme.h"
#include "app/kit/KitHeading.h"
#include "app/kit/KitLabel.h"
#include "app/kit/KitMotion.h"
#include "app/kit/PaperButton.h"
#include "app/kit/SoftShadow.h"
#include "app/kit/SpringCurve.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <numbers>

namespace plim {

namespace {

SpringCurve riseSpring()
{
    // A spring of unit mass that answers in `response` seconds with the given damping fraction.
    const double angular = 2 * std::numbers::pi / AboutHeaderCard::springResponse;
    // The damping comes first, then the stiffness, then the mass. With a response of 0.5 the
    // angular frequency is about 12.57, which gives a damping of about 13.8 and a stiffness of
    // about 157.9.
    return SpringCurve { 2 * AboutHeaderCard::springDampingFraction * angular, angular * angular, 1 };
}

} // namespace

AboutHeaderCard::AboutHeaderCard(const QString& versionLabel, const KitMotion& motion, QWidget* parent)
    : QWidget(parent)
    , m_motion(motion)
    , m_rise(motion)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 34, 16, 28);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignHCenter);

    // The logo sits in a box tall enough for its resting drop, so the rise is never clipped.
    m_logoBox = new QWidget();
    m_logoBox->setFixedSize(int(logoSize), int(logoSize + restingDrop));
    m_logo = new PlimLogoView(logoSize, m_logoBox);
    m_logoBox->setAccessibleName(QStringLiteral("Plim app icon"));
    column->addWidget(m_logoBox, 0, Qt::AlignHCenter);

    // The box already holds 8 points of room below the logo's final place, so only the other 8 of
    // the 16 are added here.
    column->addSpacing(16 - int(restingDrop));
    m_name = new KitHeading(QStringLiteral("Plim"), QStringLiteral("Plim"),
        ThemeFont { 34, ThemeFont::Weight::semibold, ThemeFont::Design::serif }, Theme::ink());
    m_name->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_name, 0, Qt::AlignHCenter);

    column->addSpacing(2);
    auto* tagline = new KitLabel(QStringLiteral("Point. Plim. Paste anywhere."),
        ThemeFont { 16, ThemeFont::Weight::regular, ThemeFont::Design::serif }, Theme::ink());
    QFont italic = tagline->font();
    italic.setItalic(true);
    tagline->setFont(italic);
    tagline->setOpacity(0.75);
    column->addWidget(tagline, 0, Qt::AlignHCenter);

    column->addSpacing(12);
    m_version = new KitLabel(versionLabel,
        ThemeFont { 11, ThemeFont::Weight::medium, ThemeFont::Design::monospaced }, Theme::inkSecondary());
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // These margins also size the capsule, because paintEvent() draws it over the label's whole
    // geometry.
    m_version->setContentsMargins(9, 3, 9, 3);
    m_version->setAccessibleName(versionLabel);
    column->addWidget(m_version, 0, Qt::AlignHCenter);

    column->addSpacing(18);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    m_gettingStarted = new PaperButton(QStringLiteral("Getting Started"), PaperButtonStyle::Prominence::ordinary);
    buttons->addWidget(m_gettingStarted);
    m_updateArea = new QWidget();
    auto* updateRow = new QHBoxLayout(m_updateArea);
    updateRow->setContentsMargins(0, 0, 0, 0);
    // Hidden, the area takes no room in the row. Its layout exists already, so an owner can add
    // buttons through layout() and then show the area.
    m_updateArea->hide();
    buttons->addWidget(m_updateArea);
    column->addLayout(buttons);
    column->setAlignment(buttons, Qt::AlignHCenter);

    setDrop(m_motion.reduceMotion() ? 0 : restingDrop);
}

void AboutHeaderCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The flag is set only when the rise starts. If the card is first shown with reduced motion, a
    // later showing with motion allowed still plays it.
    if (m_plimmed || m_motion.reduceMotion()) {
        // With less motion the logo stands in its place from the start and nothing plays.
        if (!m_plimmed) {
            setDrop(0);
        }
        return;
    }
    m_plimmed = true;
    const SpringCurve spring = riseSpring();
    // The delay is part of the transition's length, so linear progress maps straight to seconds.
    // Were the spring to settle in 0.92 s, the total would be 1 s, and a progress of 0.5 would
    // give t = 0.42 s.
    const double total = riseDelay + spring.settlingDuration();
    m_rise.start(total, TimingFunction::linear, [this, spring, total](double progress) {
        const double t = progress * total - riseDelay;
        // The end is set to exactly 0, as a damped spring only comes close to it in finite time.
        if (progress >= 1) {
            setDrop(0);
        } else {
            setDrop(t <= 0 ? restingDrop : restingDrop * spring.displacementAt(t));
        }
    });
}

void AboutHeaderCard::setDrop(double drop)
{
    m_drop = drop;
    // The widget moves by whole pixels while m_drop keeps the fraction: a drop of 3.6 puts the
    // logo at 4.
    m_logo->move(0, int(std::lround(drop)));
    // The whole card is repainted because the shadow that follows the logo belongs to the card,
    // not to the logo.
    update();
}

void AboutHeaderCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is 0.5 wide and centred on this edge, so an inset of 0.25 keeps it fully inside
    // the widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath shape;
    shape.addRoundedRect(bounds, Theme::cardRadius + 2, Theme::cardRadius + 2);
    painter.save();
    painter.setClipPath(shape);
    painter.fillRect(rect(), Theme::paper().color(*this));
    // The centre is a fraction of the card's size, but the radius is an absolute length. A centre
    // may lie outside: on a card 400 high, 1.15 puts it at 460, below the bottom edge, so only the
    // upper part of the glow shows.
    const auto glow = [&](const ThemeColor& token, QPointF unitCentre, double radius) {
        const QPointF centre(unitCentre.x() * width(), unitCentre.y() * height());
        QRadialGradient gradient(centre, radius);
        QColor colour = token.color(*this);
        gradient.setColorAt(0, colour);
        // Past the radius the gradient goes on with this transparent stop, so filling the whole
        // card adds no colour there.
        colour.setAlphaF(0);
        gradient.setColorAt(1, colour);
        painter.fillRect(rect(), gradient);
    };
    glow(Theme::glowPeach(), QPointF(0.08, 0), 360);
    glow(Theme::glowBlue(), QPointF(1.0, 0.3), 380);
    glow(Theme::glowRose(), QPointF(0.4, 1.15), 320);

    // The logo's shadow, under wherever the logo stands now.
    const QRectF logoArea = QRectF(m_logo->imageRect()).translated(m_logo->mapTo(this, QPoint()));
    QPainterPath logoShape;
    logoShape.addRoundedRect(logoArea.adjusted(6, 6, -6, -6), logoArea.width() / 5, logoArea.width() / 5);
    SoftShadow::paint(painter, logoShape, 16, QPointF(0, 10), Theme::shadowStrong().color(*this));

    // The version's capsule.
    const QRectF capsule = QRectF(m_version->geometry());
    QColor capsuleFill = Theme::card().color(*this);
    // Multiplied rather than set, so a token that is already translucent stays so: 0.9 becomes
    // 0.63.
    capsuleFill.setAlphaF(capsuleFill.alphaF() * 0.7);
    painter.setPen(Qt::NoPen);
    painter.setBrush(capsuleFill);
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    // The clip has to go before the outline is drawn. Its edge runs along the middle of that line
    // and would cut off the outer half.
    painter.restore();

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::line().color(*this), 0.5));
    painter.drawPath(shape);
}

} // namespace plim
