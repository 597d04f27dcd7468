#pragma once

#include <QWidget>

namespace plim {

class ClipboardViewModel;
class ConfirmChoiceButton;
class KitLabel;
class PaperCard;

// The delete-all question over the whole history window: the window dimmed, and on a card 320
// wide the title "Delete all history?", the view model's message of what goes (wrapped, never
// cut), and "Cancel" and the destructive "Delete All" (white on red), the one the keyboard would
// press ringed in the accent.
// A click on the dimmed area cancels; one on the card's text does nothing.
class DeleteAllConfirmView final : public QWidget {
    Q_OBJECT
public:
    explicit DeleteAllConfirmView(ClipboardViewModel& model, QWidget* parent = nullptr);

    PaperCard* card() const { return m_card; }
    QString message() const;
    ConfirmChoiceButton* cancelButton() const { return m_cancel; }
    ConfirmChoiceButton* deleteButton() const { return m_delete; }
    // Which button carries the ring: 0 "Cancel", 1 "Delete All".
    int ringedIndex() const { return m_ringed; }
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    ClipboardViewModel& m_model;
    PaperCard* m_card;
    KitLabel* m_message;
    ConfirmChoiceButton* m_cancel;
    ConfirmChoiceButton* m_delete;
    int m_ringed = 0;
};

} // namespace plim
