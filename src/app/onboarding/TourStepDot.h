#pragma once

#include "app/kit/KitAccessibleControl.h"
#include "app/onboarding/TourStep.h"

#include <QAbstractButton>

namespace plim {

// One step of the tour's step bar: a 28-point dot over the step's short title, the whole column
// clickable. Current: the step number in the accent inside an accent ring, on a 38-point halo.
// Seen (visited, not current): a check mark on an accent disc. Otherwise: the number in the
// secondary ink inside a hairline ring. Read as a button "Step 2 of 7, Add a picture", valued
// "seen" once seen, selected while current. Main thread.
class TourStepDot final : public QAbstractButton, public KitAccessibleControl {
    Q_OBJECT
public:
    enum class Look { current, seen, plain };

    static constexpr double dotSize = 28;
    static constexpr double haloSize = dotSize + 10;
    static constexpr double labelSpacing = 7;

    TourStepDot(TourStep step, int count, QWidget* parent = nullptr);

    TourStep step() const { return m_step; }
    Look look() const { return m_look; }
    void setLook(Look look);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    Description accessibleDescription() const override;
    void accessiblePress() override { click(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TourStep m_step;
    int m_count;
    Look m_look = Look::plain;
};

} // namespace plim
