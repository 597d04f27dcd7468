#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace plim {

class CommentsPanelModel;
class CommentRowView;

// The comments panel's content: the session's title and count, the commands (Copy all as
// Markdown, Reveal in Files, Export to folder…, Past sessions, End session), then the comments,
// the past sessions to reopen, or the empty state that teaches the comment keys. Rebuilt from
// the model on every change; it writes nothing itself. Main thread; the model must outlive it.
class CommentsPanelView final : public QWidget {
public:
    explicit CommentsPanelView(CommentsPanelModel& model, QWidget* parent = nullptr);

    void rebuild();

    QLabel& title() { return *m_title; }
    QLabel& emptyState() { return *m_empty; }
    QPushButton& copyButton() { return *m_copy; }
    QPushButton& revealButton() { return *m_reveal; }
    QPushButton& exportButton() { return *m_export; }
    QPushButton& pastButton() { return *m_past; }
    QPushButton& endButton() { return *m_end; }
    const std::vector<CommentRowView*>& rows() const { return m_rows; }
    const std::vector<QPushButton*>& pastRows() const { return m_pastRows; }

    // "Hold Alt over an element and press N to comment on it".
    static QString shortcutHint(const QStringList& keycaps);

private:
    CommentsPanelModel& m_model;
    QLabel* m_title = nullptr;
    QLabel* m_badge = nullptr;
    QLabel* m_empty = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_reveal = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_past = nullptr;
    QPushButton* m_end = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    std::vector<CommentRowView*> m_rows;
    std::vector<QPushButton*> m_pastRows;
};

} // namespace plim
