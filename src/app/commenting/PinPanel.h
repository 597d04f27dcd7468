#pragma once

#include "app/commenting/PinBadgeView.h"

#include <QWidget>

#include <functional>

namespace plim {

class Screens;

// The small window of one comment pin: borderless, above other windows on every workspace,
// never taking the keyboard focus nor activating the program, but taking clicks (the first
// click on it counts even while another application is active). It holds the badge. Registered
// with the screens as one of the program's own windows while it lives, so the pin never counts
// as covering the element it marks. Where nothing blends translucent windows with the desktop,
// the window is cut to what the badge draws when it is shown, so no black square shows around it.
// Main thread; the screens must outlive the panel.
class PinPanel final : public QWidget {
public:
    PinPanel(Screens& screens, SerialQueue& main, Appearance appearance);
    ~PinPanel() override;
    PinPanel(const PinPanel&) = delete;
    PinPanel& operator=(const PinPanel&) = delete;

    PinBadgeView& badge() { return *m_badge; }
    const PinBadgeView& badge() const { return *m_badge; }

    // Whether the desktop blends translucent windows now; absent: it does.
    std::function<bool()> composites;

    // Shows the pin without activating anything.
    void orderFront();
    void orderOut();

private:
    Screens& m_screens;
    PinBadgeView* m_badge = nullptr;
    bool m_registered = false;
};

} // namespace plim
