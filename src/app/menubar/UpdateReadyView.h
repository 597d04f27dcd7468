#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace plim {

class PaperButton;

// The content of the update-ready dialog: a rounded card 400 wide with the icon tile, the heading
// "Update available" and "Plim <version>", a close button, the body text, the "Release notes"
// link when there is one, a hairline and the footer with "Update & restart". Return presses
// "Update & restart"; Escape is the panel's. Each control is named on the accessibility bus.
class UpdateReadyView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 400;

    UpdateReadyView(const QString& version, std::optional<QUrl> releaseNotesURL, std::function<void()> restart,
        std::function<void()> later, std::function<void(const QUrl&)> openURL, QWidget* parent = nullptr);

    QPushButton* closeButton() const { return m_close; }
    QPushButton* releaseNotesButton() const { return m_releaseNotes; }
    PaperButton* restartButton() const { return m_restart; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* m_close = nullptr;
    QPushButton* m_releaseNotes = nullptr;
    PaperButton* m_restart = nullptr;
};

} // namespace plim
