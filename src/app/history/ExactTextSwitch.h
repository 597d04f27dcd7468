#pragma once

#include "app/kit/Binding.h"

#include <QWidget>

namespace plim {

class KitMotion;
class SegmentedChips;

// The detail pane's switch between the preview and the exact text: the kit's small segmented
// chips (20 high, 11.5-point labels) "Preview" and "Exact text", bound to whether the exact text shows, with 3 points kept free
// around them for the focus ring. The pane's keyboard focus stops are the view model's, not Qt's
// focus: when the stop rests on this switch the pane says so with setFocusStop, and the ring is
// drawn around the chips' bar until it moves on. The bus reads the chips as a group named
// "Preview or exact text". Main thread.
class ExactTextSwitch final : public QWidget {
    Q_OBJECT
public:
    ExactTextSwitch(Binding<int> showsExactText, const KitMotion& motion, QWidget* parent = nullptr);

    // Shows the bound choice again after it changed elsewhere.
    void sync();
    void setFocusStop(bool on);
    bool isFocusStop() const { return m_focusStop; }
    // The chips' bar inside the switch, which the ring surrounds.
    QRectF barRect() const;
    SegmentedChips& chips() { return *m_chips; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SegmentedChips* m_chips;
    bool m_focusStop = false;
};

} // namespace plim
