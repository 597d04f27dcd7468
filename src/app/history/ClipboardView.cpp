#include "app/history/ClipboardView.h"

#include "app/foundation/DesktopWords.h"
#include "app/foundation/Theme.h"
#include "app/history/ClipboardViewModel.h"
#include "app/history/HistoryListView.h"
#include "model/HistoryEmptyState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace plim {

namespace {

QString hint(const QStringList& keys, const QString& label)
{
    return DesktopWords::text(keys.join(QString())) + QLatin1Char(' ') + label;
}

} // namespace

ClipboardView::ClipboardView(ClipboardViewModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_search(new QLineEdit(this))
    , m_count(new QLabel(this))
    , m_filterButton(new QPushButton(this))
    , m_content(new QStackedWidget(this))
    , m_list(new HistoryListView(model, this))
    , m_empty(new QLabel(this))
    , m_footer(new QLabel(this))
    , m_filterMenu(new QListWidget(this))
    , m_confirm(new QWidget(this))
    , m_confirmMessage(new QLabel(m_confirm))
    , m_confirmCancel(new QPushButton(QStringLiteral("Cancel"), m_confirm))
    , m_confirmDelete(new QPushButton(QStringLiteral("Delete All"), m_confirm))
{
    m_search->setPlaceholderText(QStringLiteral("Search history"));
    m_search->setAccessibleName(QStringLiteral("Search history"));
    m_search->setFrame(false);
    m_count->setTextFormat(Qt::PlainText);
    m_filterButton->setFlat(true);
    m_filterButton->setFocusPolicy(Qt::NoFocus);
    m_filterButton->setToolTip(DesktopWords::text(QStringLiteral("Filter by type  ⌘P")));

    auto* top = new QHBoxLayout;
    top->setContentsMargins(16, 0, 16, 0);
    top->setSpacing(10);
    top->addWidget(m_search, 1);
    top->addWidget(m_count);
    top->addWidget(m_filterButton);
    auto* topBar = new QWidget(this);
    topBar->setLayout(top);
    topBar->setFixedHeight(52);

    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setTextFormat(Qt::PlainText);
    auto* listAndDetail = new QWidget(this);
    auto* row = new QHBoxLayout(listAndDetail);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_list->setFixedWidth(static_cast<int>(Theme::historyListWidth));
    row->addWidget(m_list);
    row->addStretch(1);
    m_content->addWidget(listAndDetail);
    m_content->addWidget(m_empty);

    m_footer->setTextFormat(Qt::PlainText);
    m_footer->setFixedHeight(36);
    m_footer->setContentsMargins(16, 0, 16, 0);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(topBar);
    column->addWidget(m_content, 1);
    column->addWidget(m_footer);

    m_filterMenu->setAccessibleName(QStringLiteral("Filter by type"));
    m_filterMenu->setFocusPolicy(Qt::NoFocus);
    for (const HistoryFilter filter : allCases<HistoryFilter>()) {
        m_filterMenu->addItem(title(filter));
    }
    m_filterMenu->setFixedSize(180, 6 * 26 + 8);
    connect(m_filterMenu, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const auto cases = allCases<HistoryFilter>();
        const int index = m_filterMenu->row(item);
        m_model.setFilterMenuPresented(false);
        m_model.setFilter(cases[static_cast<std::size_t>(index)]);
    });

    m_confirm->setAccessibleName(QStringLiteral("Delete all history?"));
    m_confirm->setAutoFillBackground(true);
    auto* confirmColumn = new QVBoxLayout(m_confirm);
    auto* confirmTitle = new QLabel(QStringLiteral("Delete all history?"), m_confirm);
    m_confirmMessage->setWordWrap(true);
    m_confirmMessage->setTextFormat(Qt::PlainText);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_confirmCancel);
    buttons->addWidget(m_confirmDelete);
    confirmColumn->addWidget(confirmTitle);
    confirmColumn->addWidget(m_confirmMessage);
    confirmColumn->addLayout(buttons);
    m_confirm->setFixedWidth(320);
    m_confirmCancel->setFocusPolicy(Qt::NoFocus);
    m_confirmDelete->setFocusPolicy(Qt::NoFocus);
    connect(m_confirmCancel, &QPushButton::clicked, this, [this] { m_model.setConfirmingDeleteAll(false); });
    connect(m_confirmDelete, &QPushButton::clicked, this, [this] { m_model.confirmDeleteAll(); });

    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setQuery(text); });
    connect(m_filterButton, &QPushButton::clicked, this, [this] { m_model.toggleFilterMenu(); });
    connect(&m_model, &ClipboardViewModel::queryChanged, this, [this] {
        if (m_search->text() != m_model.query()) {
            m_search->setText(m_model.query());
        }
    });
    for (auto signal : { &ClipboardViewModel::resultsChanged, &ClipboardViewModel::selectionChanged,
             &ClipboardViewModel::modeChanged, &ClipboardViewModel::filterChanged,
             &ClipboardViewModel::searchingChanged, &ClipboardViewModel::targetChanged }) {
        connect(&m_model, signal, this, &ClipboardView::refresh);
    }
    refresh();
}

QString ClipboardView::footerText() const { return m_footer->text(); }

QString ClipboardView::emptyText() const { return m_empty->text(); }

void ClipboardView::refresh()
{
    const QString count = m_model.countLabel();
    m_count->setText(count);
    m_count->setAccessibleName(count);
    m_count->setVisible(!count.isEmpty());
    m_filterButton->setText(title(m_model.filter()) + QStringLiteral(" ▾"));
    m_filterButton->setAccessibleName(QStringLiteral("Type: ") + title(m_model.filter()));

    const bool listed = !m_model.orderedIDs().isEmpty() || m_model.isSearching();
    if (m_model.searchFailed()) {
        m_empty->setText(QStringLiteral("Couldn't search the history"));
        m_content->setCurrentWidget(m_empty);
    } else if (listed) {
        m_content->setCurrentIndex(0);
    } else {
        const HistoryEmptyState state = HistoryEmptyState::resolve(m_model.query(), m_model.filter());
        m_empty->setText(state.title());
        m_content->setCurrentWidget(m_empty);
    }
    m_empty->setAccessibleName(m_empty->text());

    QStringList hints;
    if (const auto& stop = m_model.focusedStop()) {
        hints << m_model.stopLabel(*stop) << hint({ QStringLiteral("←"), QStringLiteral("→") }, QStringLiteral("move"))
              << hint({ QStringLiteral("↵") },
                     stop->kind == ActionStop::Kind::action ? QStringLiteral("run") : QStringLiteral("switch"))
              << hint({ QStringLiteral("esc") }, QStringLiteral("back to the list"));
    } else {
        if (m_model.selectedSummary()) {
            hints << hint({ QStringLiteral("↑"), QStringLiteral("↓") }, QStringLiteral("browse"))
                  << hint({ QStringLiteral("↵") }, m_model.canAutoPaste() ? QStringLiteral("paste") : QStringLiteral("copy"));
            if (m_model.detailActions().contains(HistoryAction::pasteTextOnly)) {
                hints << hint({ QStringLiteral("⌥"), QStringLiteral("↵") }, QStringLiteral("text only"));
            }
            if (m_model.canAutoPaste()) {
                hints << hint({ QStringLiteral("⌘"), QStringLiteral("↵") }, QStringLiteral("copy"));
            }
            hints << hint({ QStringLiteral("⌘"), QStringLiteral("K") }, QStringLiteral("actions"));
        }
        hints << hint({ QStringLiteral("⌘"), QStringLiteral("P") }, QStringLiteral("type"))
              << hint({ QStringLiteral("esc") }, QStringLiteral("close"));
    }
    m_footer->setText(hints.join(QStringLiteral("   ")));

    m_filterMenu->setVisible(m_model.isFilterMenuPresented());
    if (m_model.isFilterMenuPresented()) {
        m_filterMenu->setCurrentRow(m_model.filterIndex());
        m_filterMenu->raise();
    }
    m_confirm->setVisible(m_model.isConfirmingDeleteAll());
    if (m_model.isConfirmingDeleteAll()) {
        m_confirmMessage->setText(m_model.deleteAllMessage());
        m_confirmCancel->setDefault(m_model.confirmIndex() == 0);
        m_confirmDelete->setDefault(m_model.confirmIndex() == 1);
        m_confirm->adjustSize();
        m_confirm->raise();
    }
    placeOverlays();
}

void ClipboardView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void ClipboardView::placeOverlays()
{
    m_filterMenu->move(width() - 12 - m_filterMenu->width(), 52);
    m_confirm->move((width() - m_confirm->width()) / 2, (height() - m_confirm->height()) / 2);
}

} // namespace plim
