/*
 * Lays out one raised BigKeycap for each string, in list order, and passes later highlight changes
 * on to all of them. An empty list gives an empty row.
 */
#include "app/kit/BigKeycapRow.h"

#include "app/foundation/AccessibilityHiding.h"

#include <QHBoxLayout>

#include <cmath>

namespace plim {

BigKeycapRow::BigKeycapRow(
    const QStringList& keys, double height, BigKeycap::Highlight highlight, QWidget* parent)
    : QWidget(parent)
{
    hideFromAccessibility(*this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Layout spacing is a whole number, so the height's spacing is rounded to the nearest one.
    row->setSpacing(int(std::lround(spacingFor(height))));
    for (const QString& text : keys) {
        // The row is the key's Qt parent and deletes it.
        auto* key = new BigKeycap(
            text, std::nullopt, height, highlight, BigKeycap::State::raised, std::nullopt, this);
        row->addWidget(key, 0, Qt::AlignVCenter);
        m_keys.push_back(key);
    }
}

void BigKeycapRow::setHighlight(BigKeycap::Highlight highlight)
{
    for (BigKeycap* key : m_keys) {
        key->setHighlight(highlight);
    }
}

} // namespace plim
