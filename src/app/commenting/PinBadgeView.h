#pragma once

#include "app/kit/KitAccessibleControl.h"
#include "platform/Appearance.h"
#include "platform/Scheduler.h"

#include <QWidget>

#include <cstdint>
#include <functional>

namespace plim {

// The round numbered badge of one comment pin. It draws itself (the accent disc, a white ring,
// the number or a check mark once the comment is done), tells when the pointer enters or leaves
// and when it is clicked. The bus sees it as a button named "Comment 3" (", done" once done).
// Main thread.
class PinBadgeView final : public QWidget, public KitAccessibleControl {
public:
    static constexpr int size = 24;

    PinBadgeView(SerialQueue& main, Appearance appearance, QWidget* parent = nullptr);

    std::function<void(bool)> onHover;
    std::function<void()> onClick;

    // Unchanged values neither redraw nor rename the badge.
    void configure(std::int64_t number, bool done);
    std::int64_t number() const { return m_number; }
    bool isDone() const { return m_done; }
    bool isHovered() const { return m_hovered; }
    QString label() const;
    // How many times the badge was redrawn for a change of number or state.
    int configureCount() const { return m_configures; }

    // Where the window cannot be translucent, the done badge's faded disc is drawn opaque, as it
    // looks over a light window: blended with nothing it would show dark.
    void setOpaque(bool opaque);
    bool isOpaque() const { return m_opaque; }

    // Blinks three times over 1.2 s; flashing again starts over.
    void flash();
    bool isFlashing() const { return m_flashStep >= 0; }
    double opacity() const { return m_opacity; }

    // The font size of the badge's text: smaller as the number grows.
    static double fontSize(const QString& text);
    QString text() const;

    Description accessibleDescription() const override;
    void accessiblePress() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void flashStep();

    SerialQueue& m_main;
    Appearance m_appearance;
    std::int64_t m_number = 0;
    bool m_done = false;
    bool m_opaque = false;
    bool m_hovered = false;
    int m_configures = 0;
    int m_flashStep = -1;
    double m_opacity = 1;
    TaskHandle m_flashTask;
};

} // namespace plim
