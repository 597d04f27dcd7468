#pragma once

#include <QWidget>

namespace plim {

// The line between two rows of a settings card: 1 point of Theme::line as wide as the card,
// starting 14 points in from its leading edge, where the rows' content starts. Hidden from
// accessibility. Main thread.
class CardDivider : public QWidget {
    Q_OBJECT
public:
    static constexpr int leadingInset = 14;
    static constexpr int thickness = 1;

    explicit CardDivider(QWidget* parent = nullptr);

    // Where the line is drawn, in the divider's own coordinates.
    QRect lineRect() const;

    QSize sizeHint() const override { return QSize(leadingInset, thickness); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace plim
