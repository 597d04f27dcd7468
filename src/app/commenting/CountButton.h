#pragma once

#include <QPushButton>

namespace plim {

// The session bar's count ("2 of 3 open"), a flat button that opens the comments panel.
class CountButton final : public QPushButton {
public:
    explicit CountButton(QWidget* parent = nullptr);
    void setLabel(const QString& label);
};

} // namespace plim
