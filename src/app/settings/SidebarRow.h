#pragma once

#include "app/kit/KitAccessibleControl.h"
#include "app/kit/SettingsTab.h"

#include <QAbstractButton>

#include <cstdint>
#include <optional>
#include <variant>

namespace plim {

// One tab of the settings sidebar: the tab's icon and title, and an optional badge (a count in a
// capsule, or a dot that asks for attention) at the trailing edge, on a rounded row filled with
// ink when selected and a faint fill under the pointer. Clicking runs the sidebar's action;
// the row never selects itself.
//
// Read as a page tab named by the tab's title whose value is the badge's full count with " items"
// or the attention text. Main thread.
class SidebarRow final : public QAbstractButton, public KitAccessibleControl {
    Q_OBJECT
public:
    struct Count {
        std::int64_t value = 0;
        bool operator==(const Count&) const = default;
    };
    struct Attention {
        QString text;
        bool operator==(const Attention&) const = default;
    };
    using Badge = std::variant<Count, Attention>;

    static constexpr int height = 32;
    static constexpr int sidePadding = 10;

    SidebarRow(SettingsTab tab, QWidget* parent = nullptr);

    // The count as the capsule shows it: up to 999 in full, from 1000 on in thousands with at
    // most one fraction digit in the user's locale and "k".
    static QString countLabel(std::int64_t count);

    SettingsTab tab() const { return m_tab; }
    const std::optional<Badge>& badge() const { return m_badge; }
    void setBadge(std::optional<Badge> badge);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovering() const { return m_hovering; }

    QSize sizeHint() const override;
    Description accessibleDescription() const override;
    void accessiblePress() override { click(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void update(const std::function<void()>& change);

    SettingsTab m_tab;
    std::optional<Badge> m_badge;
    bool m_selected = false;
    bool m_hovering = false;
};

} // namespace plim
