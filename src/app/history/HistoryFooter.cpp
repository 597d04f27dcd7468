/*
 * Turns the model's state into the row at the bottom of the history window. refresh works out a
 * plan of entries, reduces it to a signature of strings and rebuilds the left part's widgets only
 * when that signature differs from the last one. fitHints then hides the key hints that the width
 * has no room for, and runs again on each resize. Nothing here listens for the model's changes:
 * the owner calls refresh after them. Clicks go back to the model as perform and undoDelete.
 */
#include "app/history/HistoryFooter.h"

#include "app/foundation/Theme.h"
#include "app/history/ClipboardViewModel.h"
#include "app/history/DeleteAllButton.h"
#include "app/history/KeyHint.h"
#include "app/history/OverlayFade.h"
#include "app/history/UndoStrip.h"
#include "app/kit/KitLabel.h"

#include <QHBoxLayout>

#include <algorithm>
#include <vector>

namespace plim {

namespace {

const QString returnKey = QStringLiteral("↵");
const QString commandKey = QStringLiteral("⌘");

} // namespace

HistoryFooter::HistoryFooter(ClipboardViewModel& model, const KitMotion& motion, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_left(new QWidget(this))
    , m_leftRow(new QHBoxLayout(m_left))
    , m_deleteAll(new DeleteAllButton(this))
    , m_leftFade(std::make_unique<OverlayFade>(*m_left, motion))
{
    setFixedHeight(36);
    m_leftRow->setContentsMargins(0, 0, 0, 0);
    m_leftRow->setSpacing(12);
    // The row must be in place before refresh below, because fitHints reads its margins and
    // spacing through layout().
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    row->addWidget(m_left, 1);
    row->addWidget(m_deleteAll);
    connect(
        m_deleteAll, &QAbstractButton::clicked, this, [this] { m_model.perform(HistoryAction::deleteAll); });
    refresh();
}

// Defined here, where OverlayFade is a complete type: the header only declares it, and the
// unique_ptr must be able to delete it.
HistoryFooter::~HistoryFooter() = default;

void HistoryFooter::refresh()
{
    // What the left part shows, worked out first: the model changes many times a second while
    // the user types, and the hints are rebuilt only when they change.
    enum class Part { undo, stop, hint };
    struct Entry {
        Part part;
        QStringList keys;
        QString label;
    };
    std::vector<Entry> plan;
    // The order of the branches is the precedence: a pending delete hides the focus hints, and a
    // focused stop hides the list hints. Each branch adds at least one entry, so the plan is not
    // empty.
    if (const auto& deleted = m_model.pendingDelete()) {
        plan.push_back({ Part::undo, {}, deleted->title });
    } else if (const auto& stop = m_model.focusedStop()) {
        const bool action = stop->kind == ActionStop::Kind::action && stop->action;
        plan.push_back({ Part::stop, action ? shortcutKeys(*stop->action) : QStringList(), m_model.stopLabel(*stop) });
        plan.push_back({ Part::hint, { QStringLiteral("←"), QStringLiteral("→") }, QStringLiteral("move") });
        plan.push_back({ Part::hint, { returnKey },
            stop->kind == ActionStop::Kind::action ? QStringLiteral("run") : QStringLiteral("switch") });
        plan.push_back({ Part::hint, { QStringLiteral("esc") }, QStringLiteral("back to the list") });
    } else {
        if (m_model.selectedSummary()) {
            plan.push_back({ Part::hint, { QStringLiteral("↑"), QStringLiteral("↓") }, QStringLiteral("browse") });
            plan.push_back({ Part::hint, { returnKey },
                m_model.canAutoPaste() ? QStringLiteral("paste") : QStringLiteral("copy") });
            if (m_model.detailActions().contains(HistoryAction::pasteTextOnly)) {
                plan.push_back({ Part::hint, { QStringLiteral("⌥"), returnKey }, QStringLiteral("text only") });
            }
            // Without auto-paste the Return hint above already reads "copy", so a second one would
            // say the same thing twice.
            if (m_model.canAutoPaste()) {
                plan.push_back({ Part::hint, { commandKey, returnKey }, QStringLiteral("copy") });
            }
            plan.push_back({ Part::hint, { commandKey, QStringLiteral("K") }, QStringLiteral("actions") });
        }
        plan.push_back({ Part::hint, { commandKey, QStringLiteral("P") }, QStringLiteral("type") });
        plan.push_back({ Part::hint, { QStringLiteral("esc") }, QStringLiteral("close") });
    }
    QStringList signature;
    for (const Entry& entry : plan) {
        // The part's number leads, then the keys, then the label: the browse hint gives "2↑
        // ↓|browse", an undo entry "0|" and its title. The leading digit is what the test for a
        // turn compares below.
        signature << QString::number(int(entry.part)) + entry.keys.join(QLatin1Char(' ')) + u'|' + entry.label;
    }
    // Set before the early return, as the signature doesn't cover this button. Showing or hiding
    // it changes the room for the hints, so they are fitted again even when they stay the same.
    m_deleteAll->setVisible(m_model.canDeleteAll());
    if (signature == m_signature) {
        fitHints();
        return;
    }
    // The undo strip, the focus hints and the list hints each fade in as they take the place.
    const bool turned = !m_signature.isEmpty() && m_signature.front().front() != signature.front().front();
    m_signature = signature;

    // takeAt hands over the layout item but not its widget, so the two are freed separately.
    // Hiding the widget at once keeps it from showing beside its replacement until the event loop
    // deletes it.
    while (QLayoutItem* item = m_leftRow->takeAt(0)) {
        // Later: the refresh may run inside a click of the very button it replaces.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // These point at the widgets just given up for deletion, so they are emptied before fitHints
    // or a caller can read them.
    m_hints.clear();
    m_hintWidgets.clear();
    m_undoStrip = nullptr;
    for (const Entry& entry : plan) {
        switch (entry.part) {
        case Part::undo:
            m_undoStrip = new UndoStrip(entry.label, m_left);
            connect(m_undoStrip, &UndoStrip::undoRequested, this, [this] { m_model.undoDelete(); });
            m_hints << m_undoStrip->message();
            m_leftRow->addWidget(m_undoStrip, 1);
            break;
        case Part::stop: {
            auto* description = new QWidget(m_left);
            auto* descriptionRow = new QHBoxLayout(description);
            descriptionRow->setContentsMargins(0, 0, 0, 0);
            descriptionRow->setSpacing(6);
            descriptionRow->addWidget(new KitLabel(
                entry.label, ThemeFont { 11.5, ThemeFont::Weight::semibold }, Theme::ink(), description));
            // The label and the caps are separate child widgets; this gives the group one
            // accessible name, the label followed by the caps joined with "+".
            QString spoken = entry.label;
            if (!entry.keys.isEmpty()) {
                descriptionRow->addWidget(KeyHint::keyGroup(KeyHint::caps(entry.keys), description));
                spoken += QLatin1Char(' ') + KeyHint::caps(entry.keys).join(QLatin1Char('+'));
            }
            description->setAccessibleName(spoken);
            // Listed among the hints but not in m_hintWidgets, so fitHints counts its width and
            // never hides it.
            m_hints << entry.label;
            m_leftRow->addWidget(description);
            break;
        }
        case Part::hint: {
            auto* hint = new KeyHint(entry.keys, entry.label, m_left);
            m_hints << hint->text();
            m_hintWidgets.push_back(hint);
            m_leftRow->addWidget(hint);
            break;
        }
        }
    }
    // The undo strip stretches over the whole left part; without it, this stretch keeps the hints
    // packed to the left.
    if (m_undoStrip == nullptr) {
        m_leftRow->addStretch(1);
    }
    fitHints();
    if (turned) {
        m_leftFade->enterAgain();
    }
}

void HistoryFooter::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitHints();
}

// With room 200, spacing 12 and hints 80, 90 and 70 wide, the first two use 80 + 102 = 182; the
// third needs 82 more and is hidden.
void HistoryFooter::fitHints()
{
    // The room of the left part: the row less its sides and the delete-all button with its gap.
    const QMargins margins = layout()->contentsMargins();
    int room = width() - margins.left() - margins.right();
    // isHidden, not isVisible: before the window is shown isVisible is false even for a button
    // that will appear, and its width would be missed.
    if (!m_deleteAll->isHidden()) {
        room -= m_deleteAll->sizeHint().width() + layout()->spacing();
    }
    int used = 0;
    for (int index = 0; index < m_leftRow->count(); ++index) {
        QWidget* widget = m_leftRow->itemAt(index)->widget();
        if (widget == nullptr) {
            continue;
        }
        const bool hint = std::find(m_hintWidgets.begin(), m_hintWidgets.end(), widget) != m_hintWidgets.end();
        const int needed = widget->sizeHint().width() + (used > 0 ? m_leftRow->spacing() : 0);
        const bool fits = used + needed <= room;
        // Set both ways on each pass, so a hint left out earlier comes back when the row grows.
        if (hint) {
            widget->setHidden(!fits);
        }
        if (fits || !hint) {
            used += needed;
        } else {
            room = used; // nothing after a hint that is left out
        }
    }
}

} // namespace plim
