/*
 * Draws the panel's header and one of four pages: the empty state, the comments, the past
 * sessions, or a sign that there are none. The header and pages are built once; each changed
 * signal from the model runs rebuild, which sets the header's state, replaces the rows and picks
 * the page. Clicks do not alter the rows directly: they call the model or one of its Actions, and
 * the result comes back as another changed signal. App icons are the one thing kept between
 * rebuilds.
 */
#include "app/commenting/CommentsPanelView.h"

#include "app/commenting/CommentGlyphView.h"
#include "app/commenting/CommentRowView.h"
#include "app/commenting/CommentsPanelModel.h"
#include "app/commenting/CountBadge.h"
#include "app/commenting/ElidedLabel.h"
#include "app/commenting/HeaderButton.h"
#include "app/commenting/PastSessionRow.h"
#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/DesktopWords.h"
#include "app/foundation/KeycapView.h"
#include "app/foundation/ShortcutText.h"
#include "app/foundation/Theme.h"
#include "app/kit/KitMotion.h"
#include "app/kit/OuterLayer.h"
#include "comments/CommentPresentation.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace plim {

namespace {

    // A rule of the hairline colour, 1 point high, as wide as its container.
    class Hairline final : public QWidget {
    public:
        explicit Hairline(QWidget* parent)
            : QWidget(parent)
        {
            setFixedHeight(1);
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.fillRect(rect(), Theme::line().color(*this));
        }
    };

    // A scrolling column with 10 points of air on every side, drawing nothing of its own so the
    // cards' shadows and the panel's fill show through.
    QScrollArea* scrollingColumn(QWidget* parent, int spacing, QVBoxLayout*& layout)
    {
        // Builds the scroll area and hands the inner column's layout back through the reference,
        // so the caller can add rows later. The column follows the width of the viewport, and the
        // horizontal bar is switched off.
        auto* scroll = new QScrollArea(parent);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setAutoFillBackground(false);
        auto* column = new QWidget(scroll);
        column->setAutoFillBackground(false);
        OuterLayer::markTransparent(*column);
        layout = new QVBoxLayout(column);
        layout->setContentsMargins(10, 10, 10, 10);
        layout->setSpacing(spacing);
        // This stretch stays the last item and takes up the spare height, which keeps a short list
        // at the top. Rows must be inserted before it.
        layout->addStretch(1);
        scroll->setWidget(column);
        // The scroll area makes its widget fill itself; the panel's own fill shows instead.
        column->setAutoFillBackground(false);
        return scroll;
    }

    template <typename Action, typename... Args> void call(const Action& action, Args&&... args)
    {
        // An unset action is skipped. The copy keeps the function alive while it runs, even if the
        // call leads to the original being replaced.
        if (auto copy = action) {
            copy(std::forward<Args>(args)...);
        }
    }

} // namespace

QString CommentsPanelView::shortcutHint(const QStringList& keycaps)
{
    // The last keycap is the key to press and those before it are held: of three caps, the first
    // two go after "Hold" and the third after "press".
    const QStringList caps = keycaps.isEmpty() ? QStringList { QStringLiteral("N") } : keycaps;
    return QStringLiteral("Hold ") + shortcutText(caps.mid(0, caps.size() - 1))
        + QStringLiteral(" over an element and press ") + caps.back() + QStringLiteral(" to comment on it");
}

// The page and header widgets must all exist before the rebuild at the end, which touches each of
// them. The model is connected just before it, so later changes take the same path as the first
// filling.
CommentsPanelView::CommentsPanelView(
    CommentsPanelModel& model, CommentThumbnailCache& thumbnails, const KitMotion& motion, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_thumbnails(thumbnails)
    , m_motion(motion)
{
    setObjectName(QStringLiteral("CommentsPanelView"));
    OuterLayer::markTransparent(*this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(headerHeight);
    auto* bar = new QHBoxLayout(header);
    bar->setContentsMargins(10, 0, 10, 0);
    bar->setSpacing(2);
    m_title = new ElidedLabel(header);
    m_title->setFont(Theme::panelTitleFont().font());
    // The title has the stretch factor, so it takes the spare width, and it is the part that gives
    // way when the header is tight.
    bar->addWidget(m_title, 1);
    m_badge = new CountBadge(header);
    bar->addSpacing(4);
    bar->addWidget(m_badge);
    // At least 8 points before the buttons, which keep to the trailing edge.
    bar->addStretch(0);
    bar->addSpacing(8);

    m_copy = new HeaderButton(QStringLiteral("doc.on.doc"), QStringLiteral("Copy all as Markdown"), header);
    connect(m_copy, &QPushButton::clicked, this, [this] { m_model.copyAll(); });
    m_reveal = new HeaderButton(QStringLiteral("folder"), DesktopWords::text(QStringLiteral("Reveal in Finder")), header);
    connect(m_reveal, &QPushButton::clicked, this, [this] { m_model.revealInFiles(); });
    m_export = new HeaderButton(QStringLiteral("square.and.arrow.up"), QStringLiteral("Export to folder…"), header);
    connect(m_export, &QPushButton::clicked, this, [this] { m_model.exportToFolder(); });
    m_past = new HeaderButton(QStringLiteral("clock.arrow.circlepath"), QStringLiteral("Past sessions"), header);
    m_past->setOn(false);
    connect(m_past, &QPushButton::clicked, this, [this] { m_model.togglePastSessions(); });
    m_end = new HeaderButton(QStringLiteral("stop.circle"), QStringLiteral("End session"), header);
    // Leaves the past sessions first, so that after the session ends the panel shows the empty
    // state and not the history. That first call already rebuilds the view before endSession runs.
    connect(m_end, &QPushButton::clicked, this, [this] {
        m_model.setShowsPast(false);
        call(m_model.actions().endSession);
    });
    for (HeaderButton* button : { m_copy, m_reveal, m_export, m_past, m_end }) {
        bar->addWidget(button);
    }
    column->addWidget(header);
    column->addWidget(new Hairline(this));

    m_pages = new QStackedWidget(this);
    OuterLayer::markTransparent(*m_pages);
    column->addWidget(m_pages, 1);

    m_empty = new QWidget(m_pages);
    auto* empty = new QVBoxLayout(m_empty);
    empty->setSpacing(12);
    empty->addStretch(1);
    // Decoration only, so it is hidden from screen readers; the keycap row below carries the
    // spoken instruction.
    m_emptySymbol = new CommentGlyphView(QStringLiteral("text.bubble"), 26, Theme::inkTertiary(), m_empty);
    hideFromAccessibility(*m_emptySymbol);
    empty->addWidget(m_emptySymbol, 0, Qt::AlignHCenter);
    m_keycaps = new QWidget(m_empty);
    m_keycaps->setAccessibleName(QStringLiteral("Hold the aim key over an element, then press the comment key"));
    empty->addWidget(m_keycaps, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    m_pages->addWidget(m_empty);

    // The list and the past sessions each have their own column and layout, so switching between
    // them is a change of page. They differ only in the spacing of their rows, 6 and 4.
    m_listPage = scrollingColumn(m_pages, 6, m_listLayout);
    m_pages->addWidget(m_listPage);

    m_pastPage = scrollingColumn(m_pages, 4, m_pastLayout);
    m_pages->addWidget(m_pastPage);

    // This page shows a lone clock without text, so the tooltip and the accessible name are what
    // say its meaning.
    m_noPast = new QWidget(m_pages);
    auto* noPast = new QVBoxLayout(m_noPast);
    auto* clock = new CommentGlyphView(QStringLiteral("clock"), 22, Theme::inkTertiary(), m_noPast);
    clock->setToolTip(QStringLiteral("No earlier sessions"));
    clock->setAccessibleName(QStringLiteral("No earlier sessions"));
    noPast->addWidget(clock, 0, Qt::AlignCenter);
    m_pages->addWidget(m_noPast);

    connect(&m_model, &CommentsPanelModel::changed, this, [this] { rebuild(); });
    rebuild();
}

QWidget* CommentsPanelView::currentContent() const
{
    return m_pages->currentWidget();
}

// Deletion is deferred because a rebuild can start inside a row's own click handler, and deleting
// the row there would destroy the sender in the middle of its signal. Hiding at once keeps the old
// rows from showing, or taking space in the layout, beside the new ones until they are gone.
void CommentsPanelView::clearRows()
{
    for (CommentRowView* row : m_rows) {
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    for (PastSessionRow* row : m_pastRows) {
        row->hide();
        row->deleteLater();
    }
    m_pastRows.clear();
}

void CommentsPanelView::rebuildEmptyState()
{
    qDeleteAll(m_keycaps->children());
    auto* caps = new QHBoxLayout(m_keycaps);
    caps->setContentsMargins(0, 0, 0, 0);
    caps->setSpacing(4);
    for (const QString& keycap : m_model.aimKeycaps()) {
        caps->addWidget(new KeycapView(keycap, false, m_keycaps));
    }
    auto* cursor = new CommentGlyphView(QStringLiteral("cursorarrow.rays"), 12, Theme::inkSecondary(), m_keycaps);
    hideFromAccessibility(*cursor);
    caps->addWidget(cursor);
    const QString hint = shortcutHint(m_model.aimKeycaps());
    m_empty->setToolTip(hint);
    m_keycaps->setToolTip(hint);
    m_keycaps->setAccessibleDescription(shortcutText(m_model.aimKeycaps()));
    // The bubble is in the accent once there is a session to comment into.
    m_emptySymbol->setColor(m_model.title() ? Theme::accent() : Theme::inkTertiary());
}

// A palette holds a finished colour, not the theme entry it came from, so the title's ink must be
// looked up again after a change of palette. Setting it on the title sends the event to the title
// and not to this view, so changeEvent does not run in a loop.
void CommentsPanelView::applyInk()
{
    QPalette ink = m_title->palette();
    ink.setColor(QPalette::WindowText, Theme::ink().color(*this));
    m_title->setPalette(ink);
}

void CommentsPanelView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        applyInk();
    }
}

// Icons found by the earlier lookup are dropped, and rows built before a lookup was set get theirs
// through the rebuild.
void CommentsPanelView::setAppIconLookup(AppIconLookup lookup)
{
    m_appIconLookup = std::move(lookup);
    m_appIcons.clear();
    rebuild();
}

// Refreshes everything from the model, whatever changed. The header is set before the page is
// chosen because the branches below return early, and the rows are cleared first so that no page
// keeps old ones.
void CommentsPanelView::rebuild()
{
    const bool hasSession = m_model.title().has_value();
    const auto& comments = m_model.comments();
    m_title->setVisible(hasSession);
    m_title->setFullText(m_model.title().value_or(QString()));
    applyInk();
    // With three open comments out of five the tooltip and the accessible name read "3 open of 5".
    // A session without comments shows no badge.
    const std::int64_t open = m_model.openCount();
    m_badge->setVisible(hasSession && !comments.isEmpty());
    m_badge->setText(CommentPresentation::countText(open, comments.size()));
    const QString openOf = QStringLiteral("%1 open of %2").arg(open).arg(comments.size());
    m_badge->setToolTip(openOf);
    m_badge->setAccessibleName(openOf);
    m_badge->updateGeometry();

    // Copying and exporting need at least one comment, while revealing and ending need only a
    // session. The past sessions button stays usable without one, so that an old session can be
    // resumed.
    m_copy->setEnabled(!comments.isEmpty());
    m_reveal->setEnabled(hasSession);
    m_export->setEnabled(!comments.isEmpty());
    m_past->setOn(m_model.showsPast());
    m_end->setEnabled(hasSession);

    clearRows();
    rebuildEmptyState();

    if (m_model.showsPast()) {
        const auto& sessions = m_model.pastSessions();
        // Damaged sessions count as content: with only those, the list is shown, so they can still
        // be revealed.
        if (sessions.isEmpty() && m_model.damagedSessions().isEmpty()) {
            m_pages->setCurrentWidget(m_noPast);
            return;
        }
        // One moment is taken for the whole list, so that each row measures its age from the same
        // point. The motion clock counts from its reference date, and the offset moves that to
        // 1970.
        const Date now { m_motion.sinceReferenceDate() + KitMotion::referenceDateSince1970 };
        for (const CommentSession& session : sessions) {
            auto* row = new PastSessionRow(session, now, m_pastLayout->parentWidget());
            // The id is copied because the session belongs to the model's list, which a reload
            // replaces while the row may still be waiting for its click.
            const QString id = session.id;
            connect(row, &QPushButton::clicked, this, [this, id] {
                // This call rebuilds the view and retires the clicked row, which survives until
                // its handler ends because clearRows defers the deletion. The comment list is
                // therefore showing before the session is resumed.
                m_model.setShowsPast(false);
                call(m_model.actions().resume, id);
            });
            // Inserts just before the closing stretch: with only the stretch there, count is 1 and
            // the row goes to index 0; the next one goes to index 1. Retired rows still waiting
            // for deletion count too, but they lie before the stretch, so the new rows keep their
            // order.
            m_pastLayout->insertWidget(m_pastLayout->count() - 1, row);
            m_pastRows.push_back(row);
        }
        for (const CommentStore::DamagedSession& damaged : m_model.damagedSessions()) {
            auto* row = new PastSessionRow(damaged, m_pastLayout->parentWidget());
            connect(row, &QPushButton::clicked, this,
                [this, folder = damaged.folder] { m_model.revealDamaged(folder); });
            m_pastLayout->insertWidget(m_pastLayout->count() - 1, row);
            m_pastRows.push_back(row);
        }
        m_pages->setCurrentWidget(m_pastPage);
        return;
    }

    if (comments.isEmpty()) {
        m_pages->setCurrentWidget(m_empty);
        return;
    }
    const CommentsPanelModel::Actions& actions = m_model.actions();
    for (const Comment& comment : comments) {
        auto* row = new CommentRowView(comment, m_model.imageURL(comment), m_thumbnails, m_motion, m_listLayout->parentWidget());
        const QString id = comment.id;
        // The state is fixed when the row is built, so a click flips what the row shows. A change
        // of status brings a reload and with it a new row with the new state.
        const bool done = comment.status == CommentStatus::done;
        // The row keeps its own copy of the action, as do the three callbacks below, so actions
        // set on the model later reach the rows only at the next rebuild.
        row->toggleDone = [set = actions.setStatus, id, done] {
            call(set, id, done ? CommentStatus::open : CommentStatus::done);
        };
        // Each bundle is looked up once and the result kept, whatever it was, so ten comments on
        // one application cost one lookup, and later rebuilds none. Without a lookup or a bundle
        // the row gets no icon from here.
        if (m_appIconLookup && comment.target.bundleID && !comment.target.bundleID->isEmpty()) {
            const QString& bundle = *comment.target.bundleID;
            auto known = m_appIcons.find(bundle);
            if (known == m_appIcons.end()) {
                known = m_appIcons.emplace(bundle, m_appIconLookup(bundle)).first;
            }
            row->setAppIcon(known->second);
        }
        row->focus = [focus = actions.focus, id] { call(focus, id); };
        row->edit = [edit = actions.edit, id] { call(edit, id); };
        row->remove = [remove = actions.remove, id] { call(remove, id); };
        m_listLayout->insertWidget(m_listLayout->count() - 1, row);
        m_rows.push_back(row);
    }
    m_pages->setCurrentWidget(m_listPage);
}

} // namespace plim
