#pragma once

#include <QWidget>

#include <functional>

namespace plim {

// The history window: a frameless, translucent panel kept above other windows. On X11 it has to
// take the keyboard focus to be typed into, so losing that focus is what closes it (onResignKey),
// and Escape reaches its owner as onCancel. Where nothing blends translucent windows with the
// desktop (composites answers false) it is cut to its rounded shape each time it shows, so its
// corners never show black.
class ClipboardPanel final : public QWidget {
    Q_OBJECT
public:
    explicit ClipboardPanel(QWidget* content);

    static constexpr int cornerRadius = 20;

    std::function<void()> onCancel;
    std::function<void()> onResignKey;
    // Whether the desktop blends translucent windows now; absent: it does.
    std::function<bool()> composites;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

} // namespace plim
