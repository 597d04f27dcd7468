#pragma once

#include <QPlainTextEdit>

#include <functional>

namespace plim {

// The comment editor's text: plain text, Return breaks the line, Ctrl-Return (Ctrl-Enter on the
// keypad, with or without Shift) saves and Escape cancels.
class EditorTextView : public QPlainTextEdit {
    Q_OBJECT

public:
    static inline const QString placeholder = QStringLiteral("What should change here?");

    explicit EditorTextView(QWidget* parent = nullptr);

    std::function<void()> onSave;
    std::function<void()> onCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace plim
