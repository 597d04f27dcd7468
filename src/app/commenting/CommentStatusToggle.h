#pragma once

#include <QPushButton>

#include <cstdint>

namespace plim {

// The status toggle at the front of a comment row: an empty circle in tertiary ink while the
// comment is open, a filled accent circle with a check once it is done, in a 20 by 20 square
// that takes clicks everywhere. It only reports the click; the row's comment changes through the
// store and comes back as a new row. A check box to screen readers, checked when done. Never
// takes the keyboard focus. Main thread.
class CommentStatusToggle final : public QPushButton {
public:
    static constexpr int side = 20;
    static constexpr double symbolSize = 16;

    CommentStatusToggle(std::int64_t number, bool done, QWidget* parent = nullptr);

    bool isDone() const { return isChecked(); }
    QString symbol() const;
    QColor symbolColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override { }
};

} // namespace plim
