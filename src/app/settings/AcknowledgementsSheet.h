#pragma once

#include <QDialog>

#include <functional>

class QPlainTextEdit;

namespace plim {

class PaperButton;

// The sheet the About page opens over the settings window: the title "Acknowledgements", the
// acknowledgements text (the third-party components the program ships or links, and their
// licences) in a scrolling, selectable, fixed-width area, and "Done", which Return presses.
// Window-modal; `close` runs when Done is pressed. Main thread.
class AcknowledgementsSheet final : public QDialog {
    Q_OBJECT
public:
    static inline const QString resourcePath = QStringLiteral(":/plim/Acknowledgements.txt");
    static inline const QString missingText
        = QStringLiteral("The acknowledgements file is missing from this copy of Plim.");

    AcknowledgementsSheet(std::function<void()> close, QWidget* parent = nullptr);

    // The text carried in the program's resources, read once for the whole process (safely from
    // any thread); a file the program was not built with is never looked for.
    static const QString& text();
    // The whole file as UTF-8, unchanged; missingText when it cannot be read or is not UTF-8.
    static QString readText(const QString& path);

    QPlainTextEdit* textArea() const { return m_text; }
    PaperButton* doneButton() const { return m_done; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_close;
    QPlainTextEdit* m_text = nullptr;
    PaperButton* m_done = nullptr;
};

} // namespace plim
