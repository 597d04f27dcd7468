#pragma once

#include "app/foundation/ThemeColor.h"

#include <QWidget>

#include <functional>

namespace plim {

class PaperButton;

// A notice of the popover: a coloured symbol, a one-line title and one prominent button, on a
// rounded band of the tone at 12 %. Only the button reacts; it runs `perform`. Read as a group
// named by `help` whose button stays reachable. Main thread.
class NoticeRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr double rowHeight = 34;

    struct Notice {
        QString symbol;
        ThemeColor tone;
        QString title;
        QString help;
        QString action;
        std::function<void()> perform;
    };

    explicit NoticeRow(Notice notice, QWidget* parent = nullptr);

    const Notice& notice() const { return m_notice; }
    PaperButton& button() const { return *m_button; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Notice m_notice;
    PaperButton* m_button = nullptr;
};

} // namespace plim
