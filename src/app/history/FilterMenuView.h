#pragma once

#include <QList>
#include <QWidget>

namespace plim {

class ClipboardViewModel;
class FilterMenuRow;
class PaperCard;

// The filter menu over the whole history window: the six filters on a card 168 wide hanging
// under the top bar at the right, the one in force checked and the one Return would choose
// highlighted. A click on a row chooses that filter and closes the menu; a click anywhere else in
// the window closes it without choosing and also ends a detail focus and a delete-all question.
class FilterMenuView final : public QWidget {
    Q_OBJECT
public:
    explicit FilterMenuView(ClipboardViewModel& model, QWidget* parent = nullptr);

    const QList<FilterMenuRow*>& rows() const { return m_rows; }
    PaperCard* card() const { return m_card; }
    void refresh();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ClipboardViewModel& m_model;
    PaperCard* m_card;
    QList<FilterMenuRow*> m_rows;
};

} // namespace plim
