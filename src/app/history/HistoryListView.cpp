#include "app/history/HistoryListView.h"

#include "app/history/ClipboardViewModel.h"
#include "model/ClipTitle.h"
#include "model/HistorySection.h"

namespace plim {

HistoryListView::HistoryListView(ClipboardViewModel& model, QWidget* parent) : QListWidget(parent), m_model(model)
{
    setAccessibleName(QStringLiteral("History"));
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(false);
    connect(&m_model, &ClipboardViewModel::resultsChanged, this, &HistoryListView::rebuild);
    connect(&m_model, &ClipboardViewModel::selectionChanged, this, &HistoryListView::followSelection);
    connect(this, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* current) {
        if (m_syncing || current == nullptr || !current->data(rowIDRole).isValid()) {
            return;
        }
        m_model.setSelectedID(current->data(rowIDRole).toLongLong());
    });
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item->data(rowIDRole).isValid()) {
            m_model.perform(HistoryAction::paste);
        }
    });
    rebuild();
}

void HistoryListView::rebuild()
{
    m_syncing = true;
    clear();
    for (const auto& group : m_model.sections()) {
        auto* heading = new QListWidgetItem(title(group.section), this);
        heading->setFlags(Qt::ItemIsEnabled);
        QFont font = heading->font();
        font.setBold(true);
        heading->setFont(font);
        for (const auto& summary : group.items) {
            const QString name = ClipTitle::title(summary);
            auto* row = new QListWidgetItem(name, this);
            row->setData(rowIDRole, QVariant::fromValue<qlonglong>(summary.id));
            row->setData(Qt::AccessibleTextRole, name);
            row->setToolTip(summary.preview);
            if (summary.isPinned) {
                row->setData(Qt::AccessibleDescriptionRole, QStringLiteral("Pinned"));
            }
        }
    }
    m_syncing = false;
    followSelection();
}

void HistoryListView::followSelection()
{
    m_syncing = true;
    const auto selected = m_model.selectedID();
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem* row = item(i);
        if (selected && row->data(rowIDRole).isValid() && row->data(rowIDRole).toLongLong() == *selected) {
            setCurrentItem(row);
            scrollToItem(row);
            m_syncing = false;
            return;
        }
    }
    setCurrentItem(nullptr);
    m_syncing = false;
}

} // namespace plim
