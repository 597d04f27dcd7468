#include "app/history/HistoryFooter.h"

#include "app/foundation/Theme.h"
#include "app/history/ClipboardViewModel.h"
#include "app/history/DeleteAllButton.h"
#include "app/history/KeyHint.h"
#include "app/history/UndoStrip.h"
#include "app/kit/KitLabel.h"

#include <QHBoxLayout>

namespace plim {

namespace {

const QString returnKey = QStringLiteral("↵");
const QString commandKey = QStringLiteral("⌘");

} // namespace

HistoryFooter::HistoryFooter(ClipboardViewModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_left(new QWidget(this))
    , m_leftRow(new QHBoxLayout(m_left))
    , m_deleteAll(new DeleteAllButton(this))
{
    setFixedHeight(36);
    m_leftRow->setContentsMargins(0, 0, 0, 0);
    m_leftRow->setSpacing(12);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    row->addWidget(m_left, 1);
    row->addWidget(m_deleteAll);
    connect(
        m_deleteAll, &QAbstractButton::clicked, this, [this] { m_model.perform(HistoryAction::deleteAll); });
    refresh();
}

void HistoryFooter::refresh()
{
    while (QLayoutItem* item = m_leftRow->takeAt(0)) {
        // Later: the refresh may run inside a click of the very button it replaces.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_hints.clear();
    const auto add = [this](const QStringList& keys, const QString& label) {
        auto* hint = new KeyHint(keys, label, m_left);
        m_hints << hint->text();
        m_leftRow->addWidget(hint);
    };

    m_undoStrip = nullptr;
    if (const auto& deleted = m_model.pendingDelete()) {
        m_undoStrip = new UndoStrip(deleted->title, m_left);
        connect(m_undoStrip, &UndoStrip::undoRequested, this, [this] { m_model.undoDelete(); });
        m_hints << m_undoStrip->message();
        m_leftRow->addWidget(m_undoStrip, 1);
    } else if (const auto& stop = m_model.focusedStop()) {
        auto* description = new QWidget(m_left);
        auto* descriptionRow = new QHBoxLayout(description);
        descriptionRow->setContentsMargins(0, 0, 0, 0);
        descriptionRow->setSpacing(6);
        const QString label = m_model.stopLabel(*stop);
        auto* name
            = new KitLabel(label, ThemeFont { 11.5, ThemeFont::Weight::semibold }, Theme::ink(), description);
        descriptionRow->addWidget(name);
        QString spoken = label;
        if (stop->kind == ActionStop::Kind::action && stop->action) {
            const QStringList keys = shortcutKeys(*stop->action);
            if (!keys.isEmpty()) {
                descriptionRow->addWidget(KeyHint::keyGroup(KeyHint::caps(keys), description));
                spoken += QLatin1Char(' ') + KeyHint::caps(keys).join(QLatin1Char('+'));
            }
        }
        description->setAccessibleName(spoken);
        m_hints << label;
        m_leftRow->addWidget(description);
        add({ QStringLiteral("←"), QStringLiteral("→") }, QStringLiteral("move"));
        add({ returnKey },
            stop->kind == ActionStop::Kind::action ? QStringLiteral("run") : QStringLiteral("switch"));
        add({ QStringLiteral("esc") }, QStringLiteral("back to the list"));
    } else {
        if (m_model.selectedSummary()) {
            add({ QStringLiteral("↑"), QStringLiteral("↓") }, QStringLiteral("browse"));
            add({ returnKey }, m_model.canAutoPaste() ? QStringLiteral("paste") : QStringLiteral("copy"));
            if (m_model.detailActions().contains(HistoryAction::pasteTextOnly)) {
                add({ QStringLiteral("⌥"), returnKey }, QStringLiteral("text only"));
            }
            if (m_model.canAutoPaste()) {
                add({ commandKey, returnKey }, QStringLiteral("copy"));
            }
            add({ commandKey, QStringLiteral("K") }, QStringLiteral("actions"));
        }
        add({ commandKey, QStringLiteral("P") }, QStringLiteral("type"));
        add({ QStringLiteral("esc") }, QStringLiteral("close"));
    }
    if (m_undoStrip == nullptr) {
        m_leftRow->addStretch(1);
    }
    m_deleteAll->setVisible(m_model.canDeleteAll());
}

} // namespace plim
