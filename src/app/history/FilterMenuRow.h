#pragma once

#include "model/HistoryFilter.h"

#include <QAbstractButton>

namespace plim {

// One row of the filter menu, 28 high: the filter's symbol, its title and, on the filter in
// force, a check mark in the accent; the row that Return would choose sits on a faint fill.
// Pointing at the row asks for it to become that row (pointed); leaving changes nothing.
class FilterMenuRow final : public QAbstractButton {
    Q_OBJECT
public:
    FilterMenuRow(HistoryFilter filter, QWidget* parent = nullptr);

    HistoryFilter filter() const { return m_filter; }
    void setState(bool inForce, bool highlighted);
    bool isInForce() const { return m_inForce; }
    bool isHighlighted() const { return m_highlighted; }

    QSize sizeHint() const override;

signals:
    void pointed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    HistoryFilter m_filter;
    bool m_inForce = false;
    bool m_highlighted = false;
};

} // namespace plim
