#pragma once

#include "app/kit/KitTransition.h"
#include "app/kit/PaperCard.h"
#include "comments/Comment.h"

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;

namespace plim {

class CommentSourceLine;
class CommentStatusToggle;
class CommentThumbnail;
class CommentThumbnailCache;
class KitMotion;
class PinNumber;
class RowIcon;

// One comment of the open session in the comments panel, on a paper card: the status toggle,
// the numbered badge, the text (three lines at most), where it was made and the thumbnail of its
// screenshot. While the pointer is over it the card rises and a small toolbar fades in at its
// top right corner: Show pin, Edit, Delete…; Delete asks "Delete" or "Keep" in the same place,
// and the pointer leaving drops the question. A click anywhere else on the card shows the pin.
// The rise and the toolbar's fades take 0.18 s on the kit's clock, none with reduced motion. It reports
// presses and changes nothing itself. The bus reads the row as "Comment 3: text" with the status
// toggle a check box. Main thread; the cache and the motion must outlive it.
class CommentRowView final : public PaperCard {
public:
    static constexpr double cardRadius = 10;
    static constexpr int textLines = 3;

    CommentRowView(const Comment& comment, const std::optional<QString>& imagePath, CommentThumbnailCache& thumbnails,
        const KitMotion& motion, QWidget* parent = nullptr);
    ~CommentRowView() override;

    // The icon of the application the comment was made in, for the source line.
    void setAppIcon(const std::optional<QIcon>& icon);

    std::function<void()> toggleDone;
    std::function<void()> focus;
    std::function<void()> edit;
    std::function<void()> remove;

    CommentStatusToggle& statusButton() { return *m_status; }
    PinNumber& badge() { return *m_badge; }
    QLabel& textLabel() { return *m_text; }
    CommentSourceLine& sourceLine() { return *m_source; }
    RowIcon& showPinButton() { return *m_showPin; }
    RowIcon& editButton() { return *m_edit; }
    RowIcon& deleteButton() { return *m_delete; }
    RowIcon& confirmDeleteButton() { return *m_confirmDelete; }
    RowIcon& keepButton() { return *m_keep; }
    QWidget& toolbar() { return *m_toolbar; }
    bool isConfirmingDelete() const { return m_confirming; }
    bool isHovering() const { return m_hovering; }
    bool hasThumbnail() const;
    CommentThumbnail* thumbnail() const { return m_thumbnail; }
    // How visible the toolbar is now, from 0 to 1.
    double toolbarOpacity() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyInk();
    void setHovering(bool hovering);
    void setConfirming(bool confirming);
    void showToolbar(bool shown);
    void placeToolbar();

    const KitMotion& m_motion;
    CommentStatusToggle* m_status = nullptr;
    PinNumber* m_badge = nullptr;
    QLabel* m_text = nullptr;
    CommentSourceLine* m_source = nullptr;
    CommentThumbnail* m_thumbnail = nullptr;
    QWidget* m_toolbar = nullptr;
    QGraphicsOpacityEffect* m_toolbarFade = nullptr;
    RowIcon* m_showPin = nullptr;
    RowIcon* m_edit = nullptr;
    RowIcon* m_delete = nullptr;
    RowIcon* m_confirmDelete = nullptr;
    RowIcon* m_keep = nullptr;
    KitTransition m_fade;
    bool m_done = false;
    bool m_confirming = false;
    bool m_hovering = false;
    bool m_toolbarShown = false;
};

} // namespace plim
