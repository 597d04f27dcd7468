#pragma once

#include "app/kit/KitAccessibleControl.h"

#include <QWidget>

namespace plim {

// One step of the permission guide's header: a capsule with a numbered badge (a tick when done,
// a dash when skipped), the step's title and, for an optional step not yet done, a small
// "optional" tag. Tinted by status: the current step in the accent on its wash, a done one in
// green, the others grey without a fill. Assistive technologies read one element, "Step 2,
// Screen Recording, optional, to do", selected when current. Main thread.
class StepChip final : public QWidget, public KitAccessibleControl {
    Q_OBJECT
public:
    enum class Status { upcoming, current, done, skipped };

    StepChip(int number, const QString& title, bool optional, QWidget* parent = nullptr);

    Status status() const { return m_status; }
    void setStatus(Status status);

    // The label assistive technologies read.
    static QString accessibleLabel(int number, const QString& title, bool optional, Status status);
    // Whether the "optional" tag shows.
    bool showsOptionalTag() const { return m_optional && m_status != Status::done; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    Description accessibleDescription() const override;
    void accessiblePress() override { }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int badgeWidth() const;

    int m_number;
    QString m_title;
    bool m_optional;
    Status m_status = Status::upcoming;
};

} // namespace plim
