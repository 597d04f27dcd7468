#pragma once

#include <QPointF>
#include <QWidget>

namespace plim {

// The small ring at the corner a tag hangs from: a circle 11 points across stroked inside its
// bounds in Theme::inkTertiary at width 2. A container puts it 9 points right of and below the
// tag's corner (`offset`), so the ring's centre lies 14.5 points in from both edges. Hidden from
// accessibility; the pointer passes through. Main thread.
class TagEyelet : public QWidget {
    Q_OBJECT
public:
    static constexpr double side = 11;
    static constexpr double lineWidth = 2;
    static constexpr double offset = 9;

    explicit TagEyelet(QWidget* parent = nullptr);

    // Places the ring at the corner of a tag whose top-left corner is `tagCorner` in the parent.
    void placeAtCorner(QPointF tagCorner);
    // The ring's centre for a tag corner.
    static QPointF centreFor(QPointF tagCorner)
    {
        return tagCorner + QPointF(offset + side / 2, offset + side / 2);
    }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace plim
