#pragma once

#include "app/kit/PaperCard.h"

#include <vector>

namespace plim {

class CardDivider;

// The card that holds a group's rows: a resting paper card (Theme::cardRadius, Theme::card) whose
// content is one column without spacing, rows and dividers following each other directly. The
// card adds no padding of its own; its rows bring theirs. Main thread.
class SettingsCard : public PaperCard {
    Q_OBJECT
public:
    explicit SettingsCard(QWidget* parent = nullptr);

    // A card of `rows` with a divider between each two, none before the first or after the last.
    static SettingsCard* withDividers(const std::vector<QWidget*>& rows, QWidget* parent = nullptr);

    void addRow(QWidget* row);
    CardDivider* addDivider();
};

} // namespace plim
