#pragma once

#include "model/HistoryEmptyState.h"

#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace plim {

class KitLabel;

// What the history window shows in place of the list when nothing is listed: a symbol, a title
// ("No history yet", "No matches", "No images yet") and a line that says what to do, with the key
// caps of the keys it names — for an empty history, the copy keys and the Show History shortcut
// the user has set. Read as one element: the title and the line.
class HistoryEmptyView final : public QWidget {
    Q_OBJECT
public:
    explicit HistoryEmptyView(QWidget* parent = nullptr);

    // `shortcutCaps`: the caps of the Show History shortcut, for an empty history.
    void setState(const HistoryEmptyState& state, const QStringList& shortcutCaps);
    // Shown in place of the empty states when the search itself failed.
    void setFailure(const QString& title, const QString& message);

    QString title() const;
    // The line under the title, its key caps written as the desktop names them.
    const QString& message() const { return m_message; }
    const QString& symbolName() const { return m_symbol; }

private:
    void setSymbol(const QString& name);
    void addWords(const QString& words);
    void addCaps(const QStringList& caps);
    void clearMessage();

    QLabel* m_symbolLabel;
    KitLabel* m_title;
    QWidget* m_messageRow;
    QHBoxLayout* m_messageLayout;
    QString m_symbol;
    QString m_message;
};

} // namespace plim
