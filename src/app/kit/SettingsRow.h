#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace plim {

class KitLabel;

// One row of a settings card, left to right 14 points apart: an optional symbol in a 26-point
// accent box, the title (with an optional detail below it that wraps and is never cut short)
// taking all the width left, and the accessory pushed to the trailing edge, all centred
// vertically. 14 points of padding left and right, 11 above and below. Title, detail and
// accessory are separate accessibility elements; the symbol box is hidden. Draws nothing itself.
// Main thread.
class SettingsRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 14;
    static constexpr int sidePadding = 14;
    static constexpr int verticalPadding = 11;
    static constexpr int symbolSide = 26;
    static constexpr double symbolRadius = 7;
    static constexpr double symbolPointSize = 13;
    static constexpr int textSpacing = 2;

    // `accessory` may be null: a row of text alone.
    SettingsRow(const QString& title, const std::optional<QString>& detail,
        const std::optional<QString>& symbol, QWidget* accessory, QWidget* parent = nullptr);

    KitLabel* titleLabel() const { return m_title; }
    KitLabel* detailLabel() const { return m_detail; }
    QWidget* symbolBox() const { return m_symbol; }
    QWidget* accessory() const { return m_accessory; }

private:
    KitLabel* m_title = nullptr;
    KitLabel* m_detail = nullptr;
    QWidget* m_symbol = nullptr;
    QWidget* m_accessory = nullptr;
};

} // namespace plim
