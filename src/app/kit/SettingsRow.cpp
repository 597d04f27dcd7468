/*
 * Builds a settings row once, in its constructor, from nested Qt layouts: an outer row holds the
 * symbol box, a text column and the accessory, and Qt then sizes and places them. A symbol or
 * detail that was not given gets no widget, so its pointer stays null and callers must check for
 * that. The symbol box is a private widget that paints itself.
 */
#include "app/kit/SettingsRow.h"

#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/SymbolImage.h"
#include "app/foundation/Theme.h"
#include "app/kit/KitLabel.h"
#include "app/kit/OuterLayer.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace plim {

namespace {

// The row's symbol: the set's picture for the symbol name, tinted with the accent, on an accent
// wash.
class SymbolBox final : public QWidget {
public:
    SymbolBox(const QString& symbol, QWidget* parent)
        : QWidget(parent)
        , m_symbol(symbol)
    {
        hideFromAccessibility(*this);
        setFixedSize(SettingsRow::symbolSide, SettingsRow::symbolSide);
    }

protected:
    // Both colours are resolved against this widget at each paint instead of being stored. The
    // wash goes first so that the symbol lies on top.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), SettingsRow::symbolRadius, SettingsRow::symbolRadius);
        painter.fillPath(box, Theme::accentSoft().color(*this));
        SymbolImage::paint(painter, QRectF(rect()), m_symbol, SettingsRow::symbolPointSize, Theme::accent().color(*this));
    }

private:
    QString m_symbol;
};

} // namespace

SettingsRow::SettingsRow(const QString& title, const std::optional<QString>& detail,
    const std::optional<QString>& symbol, QWidget* accessory, QWidget* parent)
    : QWidget(parent)
    , m_accessory(accessory)
{
    OuterLayer::markTransparent(*this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(sidePadding, verticalPadding, sidePadding, verticalPadding);
    row->setSpacing(spacing);
    if (symbol) {
        m_symbol = new SymbolBox(*symbol, this);
        row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    }

    auto* texts = new QWidget(this);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(textSpacing);
    m_title = new KitLabel(title, Theme::rowLabelFont(), Theme::ink(), texts);
    column->addWidget(m_title);
    if (detail) {
        m_detail = new KitLabel(*detail, Theme::rowDetailFont(), Theme::inkSecondary(), texts);
        m_detail->setWordWrap(true);
        column->addWidget(m_detail);
    }
    texts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The stretch of 1 gives the text column the spare width; the other items have 0, which keeps
    // the accessory at the trailing edge.
    row->addWidget(texts, 1, Qt::AlignVCenter);

    if (accessory != nullptr) {
        // Adding it to the layout makes this row its parent, so the row deletes it from then on.
        row->addWidget(accessory, 0, Qt::AlignVCenter);
    }
}

} // namespace plim
