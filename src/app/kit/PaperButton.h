#pragma once

#include "app/kit/PaperButtonStyle.h"

#include <QPointer>
#include <QPushButton>

namespace plim {

class OuterLayer;

// A push button in the paper look (PaperButtonStyle): the label sets its width, the whole
// rectangle is clickable. Space and Enter press it while it has the keyboard focus; Tab reaches
// it, a click does not take the focus. Read as a button named by its title. Main thread.
class PaperButton : public QPushButton {
    Q_OBJECT
public:
    PaperButton(const QString& title, PaperButtonStyle::Prominence prominence,
        PaperButtonStyle::Role role = PaperButtonStyle::Role::normal, QWidget* parent = nullptr);
    PaperButton(const QString& title, PaperButtonStyle style, PaperButtonStyle::Role role, QWidget* parent);
    ~PaperButton() override;

    const PaperButtonStyle& paperStyle() const { return m_style; }
    PaperButtonStyle::Role role() const { return m_role; }
    // The look for the button's state now.
    PaperButtonStyle::Look look() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    PaperButtonStyle m_style;
    PaperButtonStyle::Role m_role;
    QPointer<OuterLayer> m_outer;
};

} // namespace plim
