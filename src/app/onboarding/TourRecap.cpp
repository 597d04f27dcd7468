/*
 * Builds the summary card from the settings and paints its background. rebuild() empties both rows
 * and fills them again whenever the modifier, an aim key or a shortcut changes, and composes the
 * spoken name from the same strings as the caps. The frame around the rows (check mark, divider,
 * stretches) is made once in the constructor. caps() keeps no list of its own but reads the rows
 * back.
 */
#include "app/onboarding/TourRecap.h"

#include "app/foundation/AppSettings.h"
#include "app/foundation/DesktopWords.h"
#include "app/foundation/Theme.h"
#include "app/kit/KitLabel.h"
#include "app/onboarding/TourKeyNames.h"
#include "app/onboarding/TourKeycap.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace plim {

namespace {

// A layout item does not own its widget, so both are deleted. For a stretch widget() is null and
// deleting it does nothing; takeAt() returns null once the layout is empty, which ends the loop.
// The widgets go at once, so no pointer to a cap may be kept across a rebuild.
void clear(QLayout& layout)
{
    while (QLayoutItem* item = layout.takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// The cap's face shows the glyphs alone, so the side of a one-sided modifier has to be told by the
// caption.
QString holdCaption(AimModifier modifier)
{
    switch (modifier) {
    case AimModifier::leftOption:
        return QStringLiteral("hold left");
    case AimModifier::rightOption:
        return QStringLiteral("hold right");
    default:
        return QStringLiteral("hold");
    }
}

// Draws the summary's check mark on its wash.
class RecapCheck final : public QWidget {
public:
    RecapCheck()
    {
        setFixedSize(56, 56);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::accentSoft().color(*this));
        painter.drawEllipse(rect());
        painter.setPen(QPen(Theme::accent().color(*this), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = QRectF(rect()).center();
        // In the 56-point square the centre is (28, 28), so the stroke runs from (19, 28) down to
        // (25, 34) and up to (37, 22).
        painter.drawPolyline(QPolygonF({ c + QPointF(-9, 0), c + QPointF(-3, 6), c + QPointF(9, -6) }));
    }
};

} // namespace

TourRecap::TourRecap(AppSettings& settings, const HotKeys& layout, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_layout(layout)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);
    column->addStretch(1);
    column->addWidget(new RecapCheck, 0, Qt::AlignHCenter);
    m_aimRow = new QHBoxLayout;
    m_aimRow->setSpacing(12);
    column->addLayout(m_aimRow);
    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    // This widget paints nothing and only reserves the line's place in the column; paintEvent()
    // finds it by its object name and draws the line there, so the two names must stay equal.
    divider->setAutoFillBackground(false);
    divider->setObjectName(QStringLiteral("divider"));
    column->addWidget(divider);
    m_historyRow = new QHBoxLayout;
    m_historyRow->setSpacing(12);
    column->addLayout(m_historyRow);
    column->addStretch(1);
    // Both row layouts must exist by now, since rebuild() dereferences them.
    rebuild();
    connect(&m_settings, &AppSettings::aimModifierChanged, this, &TourRecap::rebuild);
    connect(&m_settings, &AppSettings::aimKeyCodesChanged, this, &TourRecap::rebuild);
    connect(&m_settings, &AppSettings::shortcutsChanged, this, &TourRecap::rebuild);
}

std::vector<std::pair<QString, QString>> TourRecap::caps() const
{
    std::vector<std::pair<QString, QString>> all;
    for (QHBoxLayout* row : { m_aimRow, m_historyRow }) {
        for (int i = 0; i < row->count(); ++i) {
            // Stretches have no widget, and the cast of null gives null; the "+" and the history
            // text are labels, not caps. So seven entries remain: the modifier, five aim keys and
            // the history shortcut, the last with an empty caption.
            if (const auto* cap = qobject_cast<const TourKeycap*>(row->itemAt(i)->widget())) {
                all.emplace_back(cap->text(), cap->caption().value_or(QString()));
            }
        }
    }
    return all;
}

void TourRecap::rebuild()
{
    clear(*m_aimRow);
    clear(*m_historyRow);
    const AimModifier modifier = m_settings.aimModifier();
    QStringList spoken;

    m_aimRow->addStretch(1);
    const QString held = DesktopWords::text(TourKeyNames::modifierGlyphs(modifier));
    m_aimRow->addWidget(new TourKeycap(held, holdCaption(modifier)), 0, Qt::AlignTop);
    auto* plus = new KitLabel(QStringLiteral("+"), ThemeFont { 18, ThemeFont::Weight::medium }, Theme::inkTertiary());
    // As high as a face and aligned to the top like the caps, so the sign is centred on the faces
    // and not on faces plus captions.
    plus->setFixedHeight(int(TourKeycap::faceMinimum));
    plus->setAlignment(Qt::AlignCenter);
    m_aimRow->addWidget(plus, 0, Qt::AlignTop);
    QStringList actions;
    for (const auto& [key, label] : aimKeyLabels) {
        const QString name = TourKeyNames::key(m_settings, key, m_layout);
        m_aimRow->addWidget(new TourKeycap(name, QString::fromUtf8(label)), 0, Qt::AlignTop);
        // Collected in the same pass as the caps, so the spoken order is the order shown.
        actions << name + QStringLiteral(" ") + QString::fromUtf8(label);
    }
    m_aimRow->addStretch(1);
    // All three texts go in with one arg() call, so a "%" in a key's name is not taken for a place
    // to fill. With "Alt" held on the left and "C" for copying, it begins "hold left Alt, then C
    // Copy".
    spoken << QStringLiteral("%1 %2, then %3").arg(holdCaption(modifier), held, actions.join(QStringLiteral(", ")));

    m_historyRow->addStretch(1);
    const QString history = DesktopWords::text(TourKeyNames::historyShortcut(m_settings, m_layout));
    m_historyRow->addWidget(new TourKeycap(history, std::nullopt));
    const QString historyText = QStringLiteral("History, from any app");
    m_historyRow->addWidget(new KitLabel(historyText, ThemeFont { 13.5, ThemeFont::Weight::medium }, Theme::inkSecondary()));
    m_historyRow->addStretch(1);
    spoken << history + QStringLiteral(": ") + historyText;

    setAccessibleName(spoken.join(QStringLiteral(". ")));
}

void TourRecap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The lowest 8 points are left to the shadow: in a widget 300 high the card is 292, and its
    // shape moved down by 8 ends exactly at 300.
    const QRectF card = QRectF(rect()).adjusted(0, 0, 0, -8);
    QPainterPath shape;
    shape.addRoundedRect(card, 16, 16);
    painter.fillPath(shape.translated(0, 8), Theme::shadow().color(*this));
    painter.fillPath(shape, Theme::card().color(*this));
    painter.setPen(QPen(Theme::line().color(*this), 1));
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 15.5, 15.5);
    // The divider between the two rows, 28 in from either side.
    if (const QWidget* divider = findChild<QWidget*>(QStringLiteral("divider"))) {
        // The divider is a direct child of the card, so its geometry is already in the card's
        // coordinates. Only its top is used: at a width of 400 the line runs from 28 to 372, short
        // of the divider's own ends.
        const QRect line = divider->geometry();
        painter.fillRect(QRectF(28, line.top(), width() - 56, 1), Theme::line().color(*this));
    }
}

} // namespace plim
