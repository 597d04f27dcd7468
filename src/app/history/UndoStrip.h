#pragma once

#include <QWidget>

class QAbstractButton;

namespace plim {

class KitLabel;

// The footer's left part while a deleted item can still come back: a trash mark, "Deleted “…”"
// (the item's title, cut at the tail on one line) and the Undo button with its keys, which keeps
// its full size. Its parts stay separate elements for assistive technologies.
class UndoStrip final : public QWidget {
    Q_OBJECT
public:
    UndoStrip(const QString& title, QWidget* parent = nullptr);

    QString message() const;
    QAbstractButton* undoButton() const { return m_undo; }

signals:
    void undoRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString m_full;
    KitLabel* m_message;
    QAbstractButton* m_undo;
};

} // namespace plim
