#pragma once

#include "app/commenting/ConfirmButtonStyle.h"

#include <QPushButton>

namespace plim {

// A button of the session bar's "End session?" question, drawn in ConfirmButtonStyle; its title
// sets its width. Never takes the keyboard focus. Main thread.
class ConfirmButton final : public QPushButton {
public:
    ConfirmButton(const QString& title, bool destructive, QWidget* parent = nullptr);

    const ConfirmButtonStyle& confirmStyle() const { return m_style; }
    ConfirmButtonStyle::Look look() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ConfirmButtonStyle m_style;
};

} // namespace plim
