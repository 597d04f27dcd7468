/*
 * Builds the card for one comment and passes presses on through the callbacks its owner sets. The
 * constructor lays out the toggle, badge, texts and optional thumbnail, and puts the toolbar above
 * them, outside the layout. Pointer events go through setHovering() to setConfirming(), which
 * picks the buttons to show, resizes and places the toolbar, and leaves the fade to showToolbar().
 * The toolbar is wanted while m_hovering or m_confirming is true, so both must be up to date
 * before showToolbar() is called.
 */
#include "app/commenting/CommentRowView.h"

#include "app/commenting/CommentSourceLine.h"
#include "app/commenting/CommentStatusToggle.h"
#include "app/commenting/CommentThumbnail.h"
#include "app/commenting/PinNumber.h"
#include "app/commenting/RowIcon.h"
#include "app/foundation/Theme.h"
#include "comments/CommentPresentation.h"

#include <QGraphicsOpacityEffect>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace plim {

namespace {

    // Runs a copy of the action, which stays alive even if the handler replaces the callback or
    // destroys the row. An unset callback is skipped.
    void call(const std::function<void()>& action)
    {
        if (auto copy = action) {
            copy();
        }
    }

    // The toolbar's plate: a rounded box in the muted card colour with a hairline edge.
    class ToolbarPlate final : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath plate;
            // The inset is half the width of the 0.5 pen, so the hairline lies wholly inside the
            // widget: its left edge runs from 0 to 0.5 and is not clipped.
            plate.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 7, 7);
            painter.fillPath(plate, Theme::well().color(*this));
            painter.setPen(QPen(Theme::line().color(*this), 0.5));
            painter.drawPath(plate);
        }
    };

} // namespace

// Number, text and status are read from the comment here and not followed afterwards.
CommentRowView::CommentRowView(const Comment& comment, const std::optional<QString>& imagePath,
    CommentThumbnailCache& thumbnails, const KitMotion& motion, QWidget* parent)
    : PaperCard(cardRadius, Theme::card(), Elevation::resting, parent)
    , m_motion(motion)
    , m_fade(motion)
{
    const bool done = comment.status == CommentStatus::done;
    setObjectName(QStringLiteral("CommentRow"));
    setAccessibleName(QStringLiteral("Comment %1: %2").arg(comment.number).arg(comment.text));
    setAccessibleDescription(done ? QStringLiteral("Done") : QStringLiteral("Open"));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);

    auto* content = new QWidget(this);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(10, 9, 10, 9);
    row->setSpacing(10);
    row->setAlignment(Qt::AlignTop);
    column()->addWidget(content);

    m_status = new CommentStatusToggle(comment.number, done, content);
    // The callback is looked up at the time of the click, so the owner can set it after the row is
    // built.
    connect(m_status, &QPushButton::clicked, this, [this] { call(toggleDone); });
    row->addWidget(m_status, 0, Qt::AlignTop);

    m_badge = new PinNumber(comment.number, done, 20, content);
    row->addWidget(m_badge, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->setContentsMargins(0, 0, 0, 0);
    m_text = new QLabel(comment.text, content);
    // Comment text is the user's own, so something like "<b>" has to appear as typed rather than
    // be taken for markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont body = Theme::bodyFont().font();
    body.setStrikeOut(done);
    m_text->setFont(body);
    // Must be set before applyInk(), which chooses the colour by it.
    m_done = done;
    applyInk();
    // Three lines at most: the rest of a long comment is in the editor.
    m_text->setMaximumHeight(QFontMetrics(body).lineSpacing() * textLines);
    // Ignoring the label's own width lets the layout give it whatever is left. A long text then
    // wraps instead of pushing the card wider.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_text);
    m_source = new CommentSourceLine(CommentPresentation::sourceLine(comment.target), comment.target.bundleID, content);
    texts->addWidget(m_source);
    row->addLayout(texts, 1);

    if (imagePath) {
        m_thumbnail = new CommentThumbnail(*imagePath, thumbnails, content);
        row->addWidget(m_thumbnail, 0, Qt::AlignTop);
    }

    // A child of the card itself and not of the content layout, so it lies over the row and takes
    // no space from the text. placeToolbar() has to position it for that reason.
    m_toolbar = new ToolbarPlate(this);
    auto* tools = new QHBoxLayout(m_toolbar);
    tools->setContentsMargins(2, 2, 2, 2);
    tools->setSpacing(0);
    m_showPin = new RowIcon(
        QStringLiteral("scope"), QStringLiteral("Show pin"), QStringLiteral("Show its pin"), std::nullopt, m_toolbar);
    connect(m_showPin, &QPushButton::clicked, this, [this] { call(focus); });
    m_edit = new RowIcon(
        QStringLiteral("pencil"), QStringLiteral("Edit comment"), QStringLiteral("Edit"), std::nullopt, m_toolbar);
    connect(m_edit, &QPushButton::clicked, this, [this] { call(edit); });
    m_delete = new RowIcon(
        QStringLiteral("trash"), QStringLiteral("Delete comment"), QStringLiteral("Delete…"), std::nullopt, m_toolbar);
    // This press only raises the question. The remove callback is run by the confirming button
    // alone.
    connect(m_delete, &QPushButton::clicked, this, [this] { setConfirming(true); });
    m_confirmDelete = new RowIcon(QStringLiteral("trash.fill"), QStringLiteral("Delete comment"),
        QStringLiteral("Delete"), Theme::danger().color(*this), m_toolbar);
    connect(m_confirmDelete, &QPushButton::clicked, this, [this] { call(remove); });
    m_keep = new RowIcon(
        QStringLiteral("xmark"), QStringLiteral("Keep comment"), QStringLiteral("Keep"), std::nullopt, m_toolbar);
    connect(m_keep, &QPushButton::clicked, this, [this] { setConfirming(false); });
    for (RowIcon* button : { m_showPin, m_edit, m_delete, m_confirmDelete, m_keep }) {
        tools->addWidget(button);
    }
    m_toolbarFade = new QGraphicsOpacityEffect(m_toolbar);
    // Starts transparent and hidden, in line with m_toolbarShown being false. The call to
    // setConfirming() below then sets up the buttons without starting a fade.
    m_toolbarFade->setOpacity(0);
    m_toolbar->setGraphicsEffect(m_toolbarFade);
    m_toolbar->hide();
    setConfirming(false);
}

CommentRowView::~CommentRowView() = default;

void CommentRowView::setAppIcon(const std::optional<QIcon>& icon) { m_source->setIcon(icon); }

// Colours are resolved to fixed values for the palette in force, so this has to run again whenever
// the palette changes. It sets the label's palette and not the row's, so changeEvent() is not
// triggered again by it.
void CommentRowView::applyInk()
{
    QPalette ink = m_text->palette();
    ink.setColor(QPalette::WindowText, (m_done ? Theme::inkSecondary() : Theme::ink()).color(*this));
    m_text->setPalette(ink);
}

void CommentRowView::changeEvent(QEvent* event)
{
    PaperCard::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        applyInk();
    }
}

bool CommentRowView::hasThumbnail() const
{
    return m_thumbnail != nullptr && m_thumbnail->hasPicture();
}

// The effect keeps its last opacity while the toolbar is hidden, so visibility is checked first.
double CommentRowView::toolbarOpacity() const
{
    return m_toolbar->isVisible() ? m_toolbarFade->opacity() : 0;
}

void CommentRowView::enterEvent(QEnterEvent* event)
{
    setHovering(true);
    PaperCard::enterEvent(event);
}

void CommentRowView::leaveEvent(QEvent* event)
{
    setHovering(false);
    PaperCard::leaveEvent(event);
}

void CommentRowView::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps it from being passed on to the parent widget; the action itself
    // waits for the release.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    PaperCard::mousePressEvent(event);
}

void CommentRowView::mouseReleaseEvent(QMouseEvent* event)
{
    // A click on the card itself (its buttons take their own) shows the comment's pin.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // The event is dealt with before the callback runs, and nothing of the row is used after
        // it, since the handler may lead to the row being removed.
        event->accept();
        call(focus);
        return;
    }
    PaperCard::mouseReleaseEvent(event);
}

void CommentRowView::resizeEvent(QResizeEvent* event)
{
    PaperCard::resizeEvent(event);
    placeToolbar();
}

// m_hovering is stored first because setConfirming() reads it to decide whether the toolbar stays.
void CommentRowView::setHovering(bool hovering)
{
    m_hovering = hovering;
    animateElevation(hovering ? Elevation::plimmed : Elevation::resting, m_motion);
    // Leaving drops a pending question: coming back shows the three buttons again.
    if (!hovering) {
        m_confirming = false;
    }
    setConfirming(m_confirming);
}

// The buttons are switched before the toolbar is measured: the layout leaves hidden ones out, so
// going from three buttons to two makes it narrower, and it must be placed again to keep its right
// edge.
void CommentRowView::setConfirming(bool confirming)
{
    m_confirming = confirming;
    m_showPin->setVisible(!confirming);
    m_edit->setVisible(!confirming);
    m_delete->setVisible(!confirming);
    m_confirmDelete->setVisible(confirming);
    m_keep->setVisible(confirming);
    m_toolbar->adjustSize();
    placeToolbar();
    showToolbar(m_hovering || m_confirming);
}

// A repeated request returns early, so switching buttons under the pointer does not restart the
// fade.
void CommentRowView::showToolbar(bool shown)
{
    if (shown == m_toolbarShown) {
        return;
    }
    m_toolbarShown = shown;
    // Read before show(), so a hidden toolbar starts from 0, while a fade turned round midway goes
    // on from where it is. Leaving at 0.4 fades from 0.4 to 0 and passes 0.2 at half progress.
    const double from = m_toolbar->isVisible() ? m_toolbarFade->opacity() : 0;
    const double to = shown ? 1 : 0;
    if (shown) {
        m_toolbar->show();
        m_toolbar->raise();
    }
    const double duration = m_motion.reduceMotion() ? 0 : KitMotion::standardDuration;
    m_fade.start(duration, TimingFunction::easeOut, [this, from, to, shown](double progress) {
        m_toolbarFade->setOpacity(from + (to - from) * progress);
        // Hidden only once faded out fully, as hiding it earlier would cut the fade short.
        if (progress >= 1 && !shown) {
            m_toolbar->hide();
        }
    });
}

void CommentRowView::placeToolbar()
{
    const QSize size = m_toolbar->sizeHint();
    // Keeps 5 pixels free at the top and right. On a card 200 wide, a toolbar 66 wide starts at x
    // = 129 and ends at 195.
    m_toolbar->setGeometry(width() - size.width() - 5, 5, size.width(), size.height());
}

} // namespace plim
