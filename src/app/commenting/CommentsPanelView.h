#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

#include <vector>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace plim {

class CommentGlyphView;
class CommentRowView;
class CommentThumbnailCache;
class CommentsPanelModel;
class CountBadge;
class ElidedLabel;
class HeaderButton;
class KitMotion;
class PastSessionRow;

// The comments panel's content: a 44-point header with the session's title, its open count and
// five icon buttons (Copy all as Markdown, Reveal in Files, Export to folder…, Past sessions, End
// session), a hairline, then the comments on cards, the past sessions to reopen, or the empty
// state, which teaches the comment keys with keycaps and no words. The window behind it draws
// the background. Rebuilt from the model on every change; it writes nothing itself. Main
// thread; the model, the thumbnail cache and the motion must outlive it.
class CommentsPanelView final : public QWidget {
public:
    static constexpr int headerHeight = 44;

    CommentsPanelView(
        CommentsPanelModel& model, CommentThumbnailCache& thumbnails, const KitMotion& motion, QWidget* parent = nullptr);

    void rebuild();

    // Where the comments' source lines find the icon of an application by its identifier, asked
    // once per identifier; the rows are built again with it. Unset, or none for an application,
    // draws the application's dot.
    using AppIconLookup = std::function<std::optional<QIcon>(const QString& bundleIdentifier)>;
    void setAppIconLookup(AppIconLookup lookup);

    ElidedLabel& title() { return *m_title; }
    CountBadge& badge() { return *m_badge; }
    QWidget& emptyState() { return *m_empty; }
    CommentGlyphView& emptySymbol() { return *m_emptySymbol; }
    QWidget& noPastSessions() { return *m_noPast; }
    HeaderButton& copyButton() { return *m_copy; }
    HeaderButton& revealButton() { return *m_reveal; }
    HeaderButton& exportButton() { return *m_export; }
    HeaderButton& pastButton() { return *m_past; }
    HeaderButton& endButton() { return *m_end; }
    const std::vector<CommentRowView*>& rows() const { return m_rows; }
    const std::vector<PastSessionRow*>& pastRows() const { return m_pastRows; }
    // The page shown under the header.
    QWidget* currentContent() const;

    // "Hold Alt over an element and press N to comment on it".
    static QString shortcutHint(const QStringList& keycaps);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyInk();
    void rebuildEmptyState();
    void clearRows();

    CommentsPanelModel& m_model;
    CommentThumbnailCache& m_thumbnails;
    const KitMotion& m_motion;
    AppIconLookup m_appIconLookup;
    std::map<QString, std::optional<QIcon>> m_appIcons;
    ElidedLabel* m_title = nullptr;
    CountBadge* m_badge = nullptr;
    HeaderButton* m_copy = nullptr;
    HeaderButton* m_reveal = nullptr;
    HeaderButton* m_export = nullptr;
    HeaderButton* m_past = nullptr;
    HeaderButton* m_end = nullptr;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_empty = nullptr;
    CommentGlyphView* m_emptySymbol = nullptr;
    QWidget* m_keycaps = nullptr;
    QScrollArea* m_listPage = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QScrollArea* m_pastPage = nullptr;
    QVBoxLayout* m_pastLayout = nullptr;
    QWidget* m_noPast = nullptr;
    std::vector<CommentRowView*> m_rows;
    std::vector<PastSessionRow*> m_pastRows;
};

} // namespace plim
