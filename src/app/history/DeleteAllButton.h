#pragma once

#include <QAbstractButton>

namespace plim {

// The footer's "Delete All…": faint text that turns to the danger colour on a faint danger wash
// while the pointer is over it, 22 high with 7 either side. Asks for confirmation through the
// view model; it never deletes by itself.
class DeleteAllButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit DeleteAllButton(QWidget* parent = nullptr);

    bool isHovered() const { return m_hovered; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovered = false;
};

} // namespace plim
