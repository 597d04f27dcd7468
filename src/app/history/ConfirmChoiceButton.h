#pragma once

#include <QAbstractButton>
#include <QColor>

namespace plim {

// A button of the delete-all question: the title in 12-point semibold, 14 points either side,
// 28 high, on a rounded face (radius 8). "Cancel" is ink on the faint fill; the destructive one
// white on the danger red. The button the keyboard would press carries a 2-point accent edge
// inside its face. The whole face takes clicks; it never takes the keyboard focus itself (the
// window's keys choose). Main thread.
class ConfirmChoiceButton final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { cancel, destructive };

    ConfirmChoiceButton(const QString& title, Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    void setRinged(bool ringed);
    bool isRinged() const { return m_ringed; }
    // The face's fill and the title's colour now, for the tests of the look.
    QColor faceFill() const;
    QColor titleColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
    bool m_ringed = false;
};

} // namespace plim
