#pragma once

#include "app/foundation/ThemeColor.h"
#include "app/kit/KitAccessibleControl.h"

#include <QWidget>

namespace plim {

// The popover header's status light: a dot of the level's colour on a halo of it at 25 %, in a
// 24 × 24 frame whose tooltip is the summary. Read as "Status" with the summary as its value.
// Main thread.
class StatusDot final : public QWidget, public KitAccessibleControl {
    Q_OBJECT
public:
    StatusDot(int level, QString summary, QWidget* parent = nullptr);

    int level() const { return m_level; }
    const QString& summary() const { return m_summary; }
    // Theme::ok for 0, Theme::warning for 1, Theme::danger for 2.
    static const ThemeColor& levelColor(int level);

    Description accessibleDescription() const override;
    void accessiblePress() override { }
    QSize sizeHint() const override { return QSize(24, 24); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_level;
    QString m_summary;
};

} // namespace plim
