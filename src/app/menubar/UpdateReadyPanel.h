#pragma once

#include <QDialog>

#include <functional>

namespace plim {

// The window of the update-ready dialog: frameless, translucent around its card, above other
// windows, application-modal. Escape runs `onCancel`; closing it by the window manager runs
// `onClose`. It takes the keyboard focus, so Return and Escape reach it at once.
//
// Return and Enter run `onDefault` only for a whole key stroke made on the panel: pressed here,
// not repeated, and then released. The panel comes up by itself and takes the focus, so a key
// already down at that moment (someone typing Return elsewhere, or a key the desktop still
// counts as held and repeats) must not restart the program; and acting on the release leaves no
// half of the stroke to arrive after the program has gone.
class UpdateReadyPanel final : public QDialog {
    Q_OBJECT
public:
    explicit UpdateReadyPanel(QWidget* parent = nullptr);

    std::function<void()> onCancel;
    std::function<void()> onClose;
    std::function<void()> onDefault;

    // Watches Return and Enter on the panel and everything in it; once its content is in place.
    void watchDefaultKey();

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Stroke { none, pressed, repeated };
    Stroke m_stroke = Stroke::none;
};

} // namespace plim
