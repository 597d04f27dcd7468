#pragma once

#include <QPushButton>

namespace plim {

// A flat button of the session bar: a title that the bar may change ("Copy", "Copied"), a help
// text that is also what screen readers announce, never taking the keyboard focus.
class BarButton final : public QPushButton {
public:
    BarButton(const QString& title, const QString& help, QWidget* parent = nullptr);
};

} // namespace plim
