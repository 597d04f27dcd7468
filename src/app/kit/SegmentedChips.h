#pragma once

#include "app/kit/Binding.h"
#include "app/kit/KitAccessibleControl.h"
#include "app/kit/KitMotion.h"
#include "app/kit/KitTransition.h"
#include "app/kit/SegmentedChip.h"

#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <vector>

namespace plim {

// A compact segmented picker: one chip per option on a Theme::fillSubtle bar (2 points of padding,
// chips 1 point apart, corner radius 8), the selected chip raised on a Theme::card background
// (radius 6, a faint shadow). The bar keeps no selection of its own: it shows what its binding
// holds, and a click on a chip writes that chip's option (also when it is already selected).
// When the selection changes, the raised background slides and resizes from the old chip to the
// new one over 0.18 s (ease-out); with Reduce Motion it jumps. The bar keeps its ideal size.
//
// Keyboard: Tab reaches the selected chip only; the arrow keys choose the previous or next chip
// (wrapping around), Space and Enter choose the focused one. A disabled bar is drawn at half
// opacity. Assistive technologies read a group
// named by the title, holding one radio button per chip. Main thread.
class SegmentedChips : public QWidget, public KitAccessibleControl {
    Q_OBJECT
public:
    static constexpr int padding = 2;
    static constexpr int chipSpacing = 1;
    static constexpr double barRadius = 8;
    static constexpr double raisedRadius = 6;
    // A disabled bar and its chips are drawn at half opacity.
    static constexpr double disabledOpacity = 0.5;

    // Options are shown by `labels`, in order, on chips of `size`; the binding holds the selected
    // index (one outside the range selects nothing).
    SegmentedChips(const QStringList& labels, Binding<int> selection, const QString& accessibilityTitle,
        const KitMotion& motion, QWidget* parent = nullptr, SegmentedChip::Size size = SegmentedChip::Size::regular);

    // A bar over any options: each option is found in `options` by equality.
    template <typename T>
    static SegmentedChips* make(const std::vector<T>& options, Binding<T> selection,
        const std::function<QString(const T&)>& label, const QString& accessibilityTitle,
        const KitMotion& motion, QWidget* parent = nullptr)
    {
        QStringList labels;
        for (const T& option : options) {
            labels << label(option);
        }
        Binding<int> index { [options, selection] {
                                const auto found = std::find(options.begin(), options.end(), selection.get());
                                return found == options.end() ? -1 : int(found - options.begin());
                            },
            [options, selection](int i) { selection.set(options.at(std::size_t(i))); } };
        return new SegmentedChips(labels, std::move(index), accessibilityTitle, motion, parent);
    }

    int selectedIndex() const { return m_selected; }
    const std::vector<SegmentedChip*>& chips() const { return m_chips; }
    // Where the raised background is drawn now.
    QRectF raisedRect() const { return m_raised; }
    bool isSliding() const { return m_transition.isRunning(); }

    // Shows the bound selection again after it changed elsewhere (sliding to it).
    void sync();

    Description accessibleDescription() const override;
    void accessiblePress() override { }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(int index);
    void step(SegmentedChip* from, int step);
    QRectF chipRect(int index) const;

    Binding<int> m_selection;
    const KitMotion& m_motion;
    KitTransition m_transition;
    std::vector<SegmentedChip*> m_chips;
    int m_selected = -1;
    QRectF m_raised;
};

} // namespace plim
