/*
 * Stacks rows and dividers in the card's single column, in the order they are added; withDividers
 * builds a whole card through the same two methods.
 */
#include "app/kit/SettingsCard.h"

#include "app/foundation/Theme.h"
#include "app/kit/CardDivider.h"

#include <QVBoxLayout>

namespace plim {

SettingsCard::SettingsCard(QWidget* parent)
    : PaperCard(Theme::cardRadius, Theme::card(), Elevation::resting, parent)
{
}

SettingsCard* SettingsCard::withDividers(const std::vector<QWidget*>& rows, QWidget* parent)
{
    auto* card = new SettingsCard(parent);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Three rows give row, divider, row, divider, row; an empty list gives an empty card.
        if (i > 0) {
            card->addDivider();
        }
        card->addRow(rows[i]);
    }
    return card;
}

void SettingsCard::addRow(QWidget* row)
{
    column()->addWidget(row);
}

CardDivider* SettingsCard::addDivider()
{
    auto* divider = new CardDivider(this);
    column()->addWidget(divider);
    return divider;
}

} // namespace plim
