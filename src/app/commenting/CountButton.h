#pragma once

#include <QPushButton>

namespace plim {

// The session bar's count ("2 of 3 open"): a filled bubble in the accent and the count in
// semibold ink, with a faint rounded fill while the pointer is over it; it opens the comments
// panel. Screen readers read the count as its name, "Open the comments" as its description.
// Never takes the keyboard focus. Main thread.
class CountButton final : public QPushButton {
public:
    static constexpr int buttonHeight = 28;

    explicit CountButton(QWidget* parent = nullptr);
    void setLabel(const QString& label);
    bool isHovering() const { return m_hovering; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovering = false;
};

} // namespace plim
