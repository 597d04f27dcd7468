#pragma once

#include "platform/Appearance.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace plim {

class EditorTextView;

// The floating window of the comment editor: number badge, the target's line, the text, key
// hints, Save and (for a stored comment) Delete. It reports and decides nothing else; a new
// panel is made for every opening.
class EditorPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 360;
    static constexpr int height = 172;

    EditorPanel(std::optional<std::int64_t> number, const QString& subtitle, const QString& text,
        bool offersDelete, Appearance appearance);

    // The trimmed text, never empty.
    std::function<void(const QString&)> onSave;
    std::function<void()> onDelete;
    std::function<void()> onCancel;

    EditorTextView& textView() { return *m_textView; }
    QPushButton& saveButton() { return *m_saveButton; }
    QPushButton* deleteButton() { return m_deleteButton; }
    QString badgeText() const;

    // Save: an empty or blank text beeps and keeps the editor open.
    void submit();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    static void report(const std::function<void()>& callback);

    QLabel* m_badge = nullptr;
    EditorTextView* m_textView = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
};

} // namespace plim
