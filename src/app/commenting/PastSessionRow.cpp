/*
 * Turns a readable session or a damaged session's folder into one clickable row. Each constructor
 * fills the same text fields and then calls setUp for the shared size, cursor and shadow layer.
 * paintEvent lays the row out from both ends: the icon from the left, the date or arrow and then
 * the capsule from the right, and the title gets what remains between them. Hovering changes the
 * colours and the trailing part in paintEvent, and the shadow through m_outer.
 */
#include "app/commenting/PastSessionRow.h"

#include "app/commenting/CommentGlyph.h"
#include "app/foundation/Theme.h"
#include "app/kit/OuterLayer.h"
#include "app/kit/PaperCard.h"
#include "comments/CommentPresentation.h"

#include <QDir>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

namespace plim {

// The texts are worked out once, here, with the date relative to `now`. A later change to the
// session, or a new day, shows only in a newly built row.
PastSessionRow::PastSessionRow(const CommentSession& session, Date now, QWidget* parent)
    : QPushButton(parent)
    , m_id(session.id)
    , m_title(session.title)
    , m_count(CommentPresentation::countText(session.openCount(), session.comments.size()))
    , m_date(dateText(session.updatedAt, now))
{
    setUp();
    setToolTip(QStringLiteral("Open this session again"));
    setAccessibleName(session.title);
    // The row's state, then what pressing it does.
    setAccessibleDescription(QStringLiteral("%1 open of %2, %3. Opens this session again")
                                 .arg(session.openCount())
                                 .arg(session.comments.size())
                                 .arg(m_date));
}

// The folder's last component serves as the id, so a folder ending in "sessions/ab12" gives
// "ab12". m_date stays empty, and paintEvent draws no date for such a row.
PastSessionRow::PastSessionRow(const CommentStore::DamagedSession& damaged, QWidget* parent)
    : QPushButton(parent)
    , m_id(QDir(damaged.folder).dirName())
    , m_title(QDir::toNativeSeparators(damaged.folder))
    , m_count(QStringLiteral("Damaged"))
    , m_damaged(true)
{
    setUp();
    setToolTip(QStringLiteral("%1\n%2\nShow its folder in Files").arg(m_title, damaged.reason));
    setAccessibleName(QStringLiteral("Damaged session %1").arg(m_id));
    setAccessibleDescription(
        QStringLiteral("%1: %2. Shows its folder in Files").arg(m_title, damaged.reason));
}

// Every constructor has to call this: the enter and leave handlers use m_outer without checking
// it.
void PastSessionRow::setUp()
{
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(rowHeight);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    m_outer = new OuterLayer(*this, radius);
    m_outer->setShadow(PaperCard::shadowFor(PaperCard::Elevation::resting));
}

PastSessionRow::~PastSessionRow()
{
    // The QPointer reads null if the layer was already destroyed elsewhere, and deleting null does
    // nothing, so the layer is not freed twice.
    delete m_outer;
}

QString PastSessionRow::dateText(Date date, Date now)
{
    // Both moments become local before they are compared, so the day is the user's: 23:50 and
    // 00:10 fall on different days though only 20 minutes apart.
    const QDateTime when = date.toQDateTime().toLocalTime();
    const QDateTime today = now.toQDateTime().toLocalTime();
    const QLocale locale;
    // Whole dates are compared, year included: the same day a year earlier shows as month and day,
    // not as a time.
    if (when.date() == today.date()) {
        return locale.toString(when.time(), QLocale::ShortFormat);
    }
    return locale.monthName(when.date().month(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(when.date().day());
}

QSize PastSessionRow::sizeHint() const
{
    // setUp fixes the height, so only the width of 200 is a wish that a layout may stretch.
    return QSize(200, rowHeight);
}

void PastSessionRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Half a unit in on each side, so a 1 wide outline runs from 0 to 1 and is not clipped at the
    // widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath card;
    card.addRoundedRect(box, radius, radius);
    painter.fillPath(card, Theme::card().color(*this));
    painter.setPen(m_hovering ? QPen(Theme::accent().color(*this), 1) : QPen(Theme::line().color(*this), 0.5));
    painter.drawPath(card);

    double x = 10;
    const double mid = height() / 2.0;
    if (m_damaged) {
        CommentGlyph::paint(painter,
            m_hovering ? QStringLiteral("folder") : QStringLiteral("exclamationmark.triangle"),
            QRectF(x + 3, mid - 6, 12, 12), m_hovering ? Theme::accent().color(*this) : Theme::inkSecondary().color(*this));
    } else {
        CommentGlyph::paint(painter, QStringLiteral("text.bubble"), QRectF(x + 3, mid - 6, 12, 12),
            Theme::inkSecondary().color(*this));
    }
    // A slot of 18 for the icon and a gap of 8: the title starts at 36, and the 12 wide icon sits
    // in the middle of its slot, from 13 to 25.
    x += 18 + 8;

    // Trailing first: the date or the arrow, then the count badge before it.
    double right = width() - 10.0;
    if (m_damaged) {
        // Nothing trails: the capsule says what the row is.
    } else if (m_hovering) {
        CommentGlyph::paint(painter, QStringLiteral("arrow.uturn.backward"), QRectF(right - 11, mid - 5.5, 11, 11),
            Theme::accent().color(*this));
        // The arrow takes 11 where the date took its own width, so the capsule can shift and the
        // title be cut elsewhere as the pointer enters.
        right -= 11;
    } else {
        const QFont meta = Theme::commentMetaFont().font();
        painter.setFont(meta);
        const double dateWidth = QFontMetricsF(meta).horizontalAdvance(m_date);
        painter.setPen(Theme::inkTertiary().color(*this));
        painter.drawText(QRectF(right - dateWidth, 0, dateWidth, height()), Qt::AlignRight | Qt::AlignVCenter, m_date);
        right -= dateWidth;
    }
    // Taken off for a damaged row too, so its capsule ends 18 from the right edge with nothing
    // after it.
    right -= 8;
    const QFont countFont = Theme::countFont().font();
    const QFontMetricsF countMetrics(countFont);
    // Leaves 6 on each side of the text. The corner radius of half the capsule's height makes its
    // ends round.
    const double capsuleWidth = countMetrics.horizontalAdvance(m_count) + 12;
    const double capsuleHeight = countMetrics.height() + 2;
    const QRectF capsule(right - capsuleWidth, mid - capsuleHeight / 2, capsuleWidth, capsuleHeight);
    QPainterPath pill;
    pill.addRoundedRect(capsule, capsuleHeight / 2, capsuleHeight / 2);
    painter.fillPath(pill, Theme::fillSubtle().color(*this));
    painter.setFont(countFont);
    painter.setPen(Theme::inkSecondary().color(*this));
    painter.drawText(capsule, Qt::AlignCenter, m_count);
    right = capsule.left() - 8;

    const QFont titleFont = Theme::rowTitleFont().font();
    painter.setFont(titleFont);
    painter.setPen(Theme::ink().color(*this));
    // A path keeps its both ends: where it lies and the session's own folder.
    const QString title = QFontMetricsF(titleFont).elidedText(
        m_title, m_damaged ? Qt::ElideMiddle : Qt::ElideRight, std::max(0.0, right - x));
    // The width is held at zero because in a narrow row the capsule may start left of the title,
    // which would make it negative.
    painter.drawText(QRectF(x, 0, std::max(0.0, right - x), height()), Qt::AlignLeft | Qt::AlignVCenter, title);
}

void PastSessionRow::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    // The shadow belongs to m_outer, so it is set there; update() only repaints the row itself.
    m_outer->setShadow(PaperCard::shadowFor(PaperCard::Elevation::plimmed));
    update();
    QPushButton::enterEvent(event);
}

void PastSessionRow::leaveEvent(QEvent* event)
{
    m_hovering = false;
    m_outer->setShadow(PaperCard::shadowFor(PaperCard::Elevation::resting));
    update();
    QPushButton::leaveEvent(event);
}

} // namespace plim
