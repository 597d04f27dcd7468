/*
 * Handles the save and cancel keys ahead of the plain text editor and passes it all others.
 */
#include "app/commenting/EditorTextView.h"

#include <QKeyEvent>

namespace plim {

EditorTextView::EditorTextView(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setPlaceholderText(placeholder);
    // Tab moves the focus on instead of typing a tab character.
    setTabChangesFocus(true);
    setAccessibleName(QStringLiteral("Comment"));
}

void EditorTextView::keyPressEvent(QKeyEvent* event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Tests for Ctrl alone among the modifiers, so adding Shift still saves.
    if (isReturn && event->modifiers().testFlag(Qt::ControlModifier)) {
        // Consumed even without a callback, so it never inserts a line break.
        if (onSave) {
            onSave();
        }
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (onCancel) {
            onCancel();
        }
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace plim
