#pragma once

#include "model/HistoryFilter.h"

#include <QAbstractButton>

namespace plim {

// The top bar's type button: the filter's symbol and title and a small chevron, 26 high, on a
// faint fill that deepens while the menu is open or the pointer is over it. Read as "Type: "
// and the filter's title.
class FilterButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit FilterButton(QWidget* parent = nullptr);

    void setState(HistoryFilter filter, bool menuOpen);
    HistoryFilter filter() const { return m_filter; }
    bool isHighlighted() const { return m_menuOpen || m_hovered; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    HistoryFilter m_filter = HistoryFilter::all;
    bool m_menuOpen = false;
    bool m_hovered = false;
};

} // namespace plim
