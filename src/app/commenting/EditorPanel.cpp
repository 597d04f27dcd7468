/*
 * Builds the editor window as a column of header, text and footer, and turns clicks and keys into
 * the three callbacks its owner sets. Every save goes through submit(), which trims and checks the
 * text; cancel and delete go through report(). The panel doesn't close itself: that is left to
 * whoever receives the callback.
 */
#include "app/commenting/EditorPanel.h"

#include "app/commenting/EditorTextView.h"
#include "app/foundation/Theme.h"
#include "platform/WindowRole.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace plim {

namespace {

    QLabel* hintLabel(const QString& text, bool keycap, QWidget* parent)
    {
        auto* label = new QLabel(text, parent);
        label->setTextFormat(Qt::PlainText);
        QFont font = label->font();
        font.setPointSizeF(keycap ? 10.5 : 11);
        font.setBold(keycap);
        label->setFont(font);
        return label;
    }

} // namespace

// Without a number the panel is titled as a new comment. It has no parent widget, so Qt's
// parent-child ownership won't delete it.
EditorPanel::EditorPanel(std::optional<std::int64_t> number, const QString& subtitle,
    const QString& text, bool offersDelete, Appearance appearance)
    : QWidget(nullptr,
          Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("CommentEditor"));
    declareWindowRole(*this, WindowRole::panel);
    const QString name = number ? QStringLiteral("Comment #%1").arg(*number) : QStringLiteral("New comment");
    setAccessibleName(name);
    // What the window manager lists while the editor has the keyboard.
    setWindowTitle(name);
    setFixedSize(width, height);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    m_badge = new QLabel(number ? QStringLiteral("#%1").arg(*number) : QStringLiteral("New"), this);
    m_badge->setTextFormat(Qt::PlainText);
    m_badge->setAlignment(Qt::AlignCenter);
    QFont badgeFont = m_badge->font();
    badgeFont.setPointSizeF(11);
    badgeFont.setBold(true);
    m_badge->setFont(badgeFont);
    m_badge->setMinimumWidth(26);
    m_badge->setFixedHeight(18);
    // The colours are written into the style sheet once, for the appearance passed in. name()
    // leaves out alpha, so the badge is painted opaque.
    const QColor accent = Theme::accent().color(appearance);
    const QColor onAccent = Theme::onAccent().color(appearance);
    m_badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 7px; padding: 0 6px; }")
                               .arg(accent.name(), onAccent.name()));
    header->addWidget(m_badge);
    auto* subtitleLabel = new QLabel(this);
    subtitleLabel->setTextFormat(Qt::PlainText);
    // A long line ends in an ellipsis rather than widening the panel.
    subtitleLabel->setText(subtitleLabel->fontMetrics().elidedText(subtitle, Qt::ElideRight, width - 80));
    // Screen readers get the whole subtitle, even when the line shown was cut to 360 - 80 = 280
    // points.
    subtitleLabel->setAccessibleName(subtitle);
    header->addWidget(subtitleLabel, 1);
    column->addLayout(header);

    m_textView = new EditorTextView(this);
    m_textView->setPlainText(text);
    // Puts the cursor after the existing text, so typing continues a stored comment instead of
    // going in front of it.
    m_textView->moveCursor(QTextCursor::End);
    column->addWidget(m_textView, 1);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(5);
    footer->addWidget(hintLabel(QStringLiteral("Ctrl ↵"), true, this));
    footer->addWidget(hintLabel(QStringLiteral("save"), false, this));
    footer->addWidget(hintLabel(QStringLiteral("Esc"), true, this));
    footer->addWidget(hintLabel(QStringLiteral("cancel"), false, this));
    footer->addStretch(1);
    // Without this option m_deleteButton stays null, so callers of deleteButton() must check for
    // that.
    if (offersDelete) {
        m_deleteButton = new QPushButton(QStringLiteral("Delete"), this);
        m_deleteButton->setAccessibleName(QStringLiteral("Delete comment"));
        m_deleteButton->setToolTip(QStringLiteral("Delete comment"));
        m_deleteButton->setFocusPolicy(Qt::NoFocus);
        // The callback is read when the click happens, not now, so the owner can set onDelete
        // after construction.
        connect(m_deleteButton, &QPushButton::clicked, this, [this] { report(onDelete); });
        footer->addWidget(m_deleteButton);
    }
    m_saveButton = new QPushButton(QStringLiteral("Save"), this);
    m_saveButton->setAccessibleName(QStringLiteral("Save"));
    // Like Delete, this button takes no focus, so clicking it leaves the keyboard in the text;
    // after a refused blank save the user can go on typing.
    m_saveButton->setFocusPolicy(Qt::NoFocus);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { submit(); });
    footer->addWidget(m_saveButton);
    column->addLayout(footer);

    m_textView->onSave = [this] { submit(); };
    m_textView->onCancel = [this] { report(onCancel); };
}

void EditorPanel::report(const std::function<void()>& callback)
{
    // A copy: the receiver closes the editor, which clears the panel's callbacks.
    if (auto call = callback) {
        // An unset callback is skipped. The panel's members aren't used after this call.
        call();
    }
}

QString EditorPanel::badgeText() const
{
    return m_badge->text();
}

void EditorPanel::submit()
{
    // Only the ends are trimmed: "  Fix this \n" is saved as "Fix this", while line breaks inside
    // the text stay.
    const QString trimmed = m_textView->toPlainText().trimmed();
    if (trimmed.isEmpty()) {
        QApplication::beep();
        return;
    }
    // A copy: the receiver closes the editor, which clears the panel's callbacks.
    if (auto save = onSave) {
        save(trimmed);
    }
}

void EditorPanel::keyPressEvent(QKeyEvent* event)
{
    // Escape cancels also when the focus is not in the text.
    if (event->key() == Qt::Key_Escape) {
        report(onCancel);
        event->accept();
        return;
    }
    // Other keys get the default handling. Escape pressed in the text is accepted there and
    // doesn't travel up to this handler, so cancel isn't reported twice.
    QWidget::keyPressEvent(event);
}

} // namespace plim
