#pragma once

#include <QFont>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>
#include <vector>

namespace plim {

class ThumbnailLoader;

// Draws the history list: a section heading (11-point semibold secondary ink, 10 above and 4
// below), or one 30-high row of a clip: the kind's symbol on a faint square, the title on one
// line cut at the tail, then only the marks that apply — the context tag in the accent, the
// picture chip (26 × 18, its thumbnail filling it), the pin, and the copy count (×3), the pin and
// the count with a tooltip each. The selected row sits on the accent wash, a hovered one on a
// faint fill.
//
// Thumbnails come from the shared loader at 52 pixels: a cached one is drawn at once, another is
// asked for once per list and the row redrawn when it arrives; one that cannot be read leaves
// the empty chip. Main thread.
class HistoryRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    // What a row item carries besides its title (Qt::DisplayRole) and id.
    enum Role {
        kindRole = Qt::UserRole + 2,
        thumbnailRole,
        pinnedRole,
        contextRole,
        copyCountRole,
        headingRole,
        // The source application's bundle identifier, where the clip names one.
        sourceRole,
    };
    // The icon of the application a bundle identifier names; none where it has none.
    using ApplicationIcons = std::function<std::optional<QIcon>(const QString& bundleIdentifier)>;
    static constexpr int rowHeight = 30;
    static constexpr int thumbnailPixelSize = 52;

    HistoryRowDelegate(ThumbnailLoader* thumbnails, QWidget* view);

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The help text of the mark at `position` in a row drawn in `rowRect`: "Pinned", "Copied 3
    // times", "Copied with context"; empty elsewhere.
    QString markToolTip(const QRect& rowRect, const QModelIndex& index, const QPoint& position) const;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

    // Starts every thumbnail afresh (a rebuilt list may hold other pictures).
    void forgetRequests() { m_requested.clear(); }
    // Where rows find their source application's icon; without it every row shows its kind.
    void setApplicationIcons(ApplicationIcons icons) { m_applicationIcons = std::move(icons); }

private:
    // One mark at the right end of a row and where it is drawn.
    struct Mark {
        enum class Kind { copyCount, pin, thumbnail, context };
        Kind kind;
        QRect rect;
    };
    // The row's marks from the right edge of its content: the count, the pin, the picture chip,
    // the context tag, each that applies, 6 apart.
    std::vector<Mark> marks(const QRect& content, const QModelIndex& index) const;
    void requestThumbnail(const QString& path) const;
    // The symbol drawn at `side` pixels and the screen's scale, from the symbol set's renderings.
    QImage symbol(const QString& name, int side, const QColor& color) const;
    // The source application's icon at the row icon's size, looked up once per application; a
    // null pixmap where the application has none.
    const QPixmap& applicationIcon(const QString& bundleIdentifier) const;

    ThumbnailLoader* m_thumbnails;
    QWidget* m_view;
    mutable QSet<QString> m_requested;
    ApplicationIcons m_applicationIcons;
    mutable QHash<QString, QPixmap> m_applicationIconCache;
    QFont m_titleFont;
    QFont m_sectionFont;
    QFont m_countFont;
    int m_headingHeight;
};

} // namespace plim
