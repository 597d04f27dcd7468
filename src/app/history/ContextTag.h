#pragma once

#include <QWidget>

namespace plim {

// The tag of an item copied with its context: "CONTEXT" in 9.5-point bold capitals, spaced 0.8,
// in the on-accent colour, 6 points either side and 16 high on an accent-filled rounded
// rectangle (radius 5). Its tooltip and name on the bus: "Copied with context". Main thread.
class ContextTag final : public QWidget {
    Q_OBJECT
public:
    explicit ContextTag(QWidget* parent = nullptr);

    QString text() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace plim
