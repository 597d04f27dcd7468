#pragma once

#include <QDialog>

#include <functional>

namespace plim {

// The window of the update-ready dialog: frameless, translucent around its card, above other
// windows, application-modal. Escape runs `onCancel`; closing it by the window manager runs
// `onClose`. It takes the keyboard focus, so Return and Escape reach it at once.
class UpdateReadyPanel final : public QDialog {
    Q_OBJECT
public:
    explicit UpdateReadyPanel(QWidget* parent = nullptr);

    std::function<void()> onCancel;
    std::function<void()> onClose;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace plim
