#pragma once

#include "comments/CommentSession.h"
#include "comments/CommentStore.h"

#include <QPointer>
#include <QPushButton>

namespace plim {

class OuterLayer;

// One earlier session in the comments panel's past list, a button 34 points high on a card:
// a bubble, the title (cut at its end), the open count on a faint capsule, and the day or time of
// its last change, which gives way to a return arrow while the pointer is over the row (the card
// then gets a thin accent edge and rises like a paper card). Pressing it asks for the session to be opened again. Read as a
// button named by the title, its count and date as the description.
//
// A session whose comments.json no longer reads has a row of its own: a warning sign, its
// folder's path (cut in the middle) and a "Damaged" capsule; pressing it shows the folder in
// Files (the pointer over it turns the sign into a folder). Read as a button named "Damaged
// session" and the folder's name, with the path and the reason as the description. Main thread.
class PastSessionRow final : public QPushButton {
public:
    static constexpr int rowHeight = 34;
    static constexpr double radius = 8;

    PastSessionRow(const CommentSession& session, Date now, QWidget* parent = nullptr);
    PastSessionRow(const CommentStore::DamagedSession& damaged, QWidget* parent = nullptr);
    ~PastSessionRow() override;

    // The time alone (short, in the user's locale) for a change on the same day as `now`, else
    // the abbreviated month and the day.
    static QString dateText(Date date, Date now);

    const QString& sessionID() const { return m_id; }
    const QString& shownDate() const { return m_date; }
    bool isDamaged() const { return m_damaged; }
    bool isHovering() const { return m_hovering; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setUp();

    QString m_id;
    QString m_title;
    QString m_count;
    QString m_date;
    bool m_hovering = false;
    bool m_damaged = false;
    QPointer<OuterLayer> m_outer;
};

} // namespace plim
