#include "app/history/FilterMenuView.h"

#include "app/foundation/Theme.h"
#include "app/history/ClipboardViewModel.h"
#include "app/history/FilterMenuRow.h"
#include "app/kit/PaperCard.h"

#include <QMouseEvent>
#include <QVBoxLayout>

namespace plim {

namespace {

constexpr int menuWidth = 168;

} // namespace

FilterMenuView::FilterMenuView(ClipboardViewModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_card(new PaperCard(12, Theme::card(), PaperCard::Elevation::floating, this))
{
    m_card->setAccessibleName(QStringLiteral("Filter by type"));
    m_card->setFixedWidth(menuWidth);
    auto* list = new QWidget(m_card);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(1);
    const auto filters = allCases<HistoryFilter>();
    for (std::size_t i = 0; i < filters.size(); ++i) {
        auto* row = new FilterMenuRow(filters[i], list);
        column->addWidget(row);
        m_rows << row;
        const HistoryFilter filter = filters[i];
        connect(row, &FilterMenuRow::pointed, this, [this, i] { m_model.setFilterIndex(int(i)); });
        connect(row, &QAbstractButton::clicked, this, [this, filter] {
            m_model.setFilterMenuPresented(false);
            m_model.setFilter(filter);
        });
    }
    m_card->column()->addWidget(list);
    m_card->adjustSize();
    refresh();
}

void FilterMenuView::refresh()
{
    for (int i = 0; i < m_rows.size(); ++i) {
        m_rows[i]->setState(m_rows[i]->filter() == m_model.filter(), i == m_model.filterIndex());
    }
}

void FilterMenuView::mousePressEvent(QMouseEvent* event)
{
    // Outside the card: close without choosing.
    m_model.setFocusedStop(std::nullopt);
    m_model.setFilterMenuPresented(false);
    m_model.setConfirmingDeleteAll(false);
    event->accept();
}

void FilterMenuView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_card->move(width() - 12 - m_card->width(), 52);
}

} // namespace plim
