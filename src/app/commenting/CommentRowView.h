#pragma once

#include "comments/Comment.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace plim {

// One comment of the open session in the comments panel: its status toggle, number, text, where
// it was made and the thumbnail of its screenshot; Show pin, Edit and Delete, Delete asking
// "Delete" or "Keep" inside the row first. It reports presses and changes nothing itself. The
// bus reads the row as "Comment 3: text" with the status toggle a check box.
class CommentRowView final : public QWidget {
public:
    CommentRowView(const Comment& comment, const std::optional<QString>& imagePath, QWidget* parent = nullptr);

    std::function<void()> toggleDone;
    std::function<void()> focus;
    std::function<void()> edit;
    std::function<void()> remove;

    QPushButton& statusButton() { return *m_status; }
    QPushButton& deleteButton() { return *m_delete; }
    QPushButton& confirmDeleteButton() { return *m_confirmDelete; }
    QPushButton& keepButton() { return *m_keep; }
    bool isConfirmingDelete() const { return m_confirming; }
    bool hasThumbnail() const;

private:
    void setConfirming(bool confirming);

    QPushButton* m_status = nullptr;
    QLabel* m_thumbnail = nullptr;
    QPushButton* m_showPin = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_confirmDelete = nullptr;
    QPushButton* m_keep = nullptr;
    bool m_confirming = false;
};

} // namespace plim
