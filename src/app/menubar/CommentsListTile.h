#pragma once

#include "app/menubar/PopoverControl.h"

#include <cstdint>

namespace plim {

// The popover's comments tile: a checklist symbol and, while comments are open, a badge with
// their number, on a paper card 40 high that rises while hovered. A click runs `clicked`. Read
// as a button "Comments" whose value is "<n> open" (empty without open comments). Main thread.
class CommentsListTile final : public PopoverControl {
    Q_OBJECT
public:
    static constexpr double tileHeight = 40;

    CommentsListTile(std::int64_t count, bool reduceMotion, QWidget* parent = nullptr);

    std::int64_t count() const { return m_count; }
    void setCount(std::int64_t count);
    bool showsBadge() const { return m_count > 0; }
    double rise() const { return hovering() && !m_reduceMotion ? 1 : 0; }

    // "Comments — <n> open" with comments open, "Comments" alone otherwise.
    static QString helpText(std::int64_t count);

    Description accessibleDescription() const override;
    QSize sizeHint() const override { return QSize(300, int(tileHeight)); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t m_count;
    bool m_reduceMotion;
};

} // namespace plim
