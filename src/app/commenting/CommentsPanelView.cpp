#include "app/commenting/CommentsPanelView.h"

#include "app/commenting/CommentRowView.h"
#include "app/commenting/CommentsPanelModel.h"
#include "app/foundation/DesktopWords.h"
#include "comments/CommentPresentation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace plim {

namespace {

    QPushButton* headerButton(const QString& help, QWidget* parent)
    {
        auto* button = new QPushButton(help, parent);
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(help);
        button->setAccessibleName(help);
        return button;
    }

} // namespace

QString CommentsPanelView::shortcutHint(const QStringList& keycaps)
{
    const QStringList caps = keycaps.isEmpty() ? QStringList { QStringLiteral("N") } : keycaps;
    return QStringLiteral("Hold ") + caps.mid(0, caps.size() - 1).join(QLatin1Char(' '))
        + QStringLiteral(" over an element and press ") + caps.back() + QStringLiteral(" to comment on it");
}

CommentsPanelView::CommentsPanelView(CommentsPanelModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("CommentsPanelView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    header->addWidget(m_title, 1);
    m_badge = new QLabel(this);
    m_badge->setTextFormat(Qt::PlainText);
    header->addWidget(m_badge);
    column->addLayout(header);

    auto* commands = new QHBoxLayout;
    m_copy = headerButton(QStringLiteral("Copy all as Markdown"), this);
    connect(m_copy, &QPushButton::clicked, this, [this] { m_model.copyAll(); });
    m_reveal = headerButton(DesktopWords::text(QStringLiteral("Reveal in Finder")), this);
    connect(m_reveal, &QPushButton::clicked, this, [this] { m_model.revealInFiles(); });
    m_export = headerButton(QStringLiteral("Export to folder…"), this);
    connect(m_export, &QPushButton::clicked, this, [this] { m_model.exportToFolder(); });
    m_past = headerButton(QStringLiteral("Past sessions"), this);
    m_past->setCheckable(true);
    connect(m_past, &QPushButton::clicked, this, [this] { m_model.togglePastSessions(); });
    m_end = headerButton(QStringLiteral("End session"), this);
    connect(m_end, &QPushButton::clicked, this, [this] {
        m_model.setShowsPast(false);
        if (auto end = m_model.actions().endSession) {
            end();
        }
    });
    for (QPushButton* button : { m_copy, m_reveal, m_export, m_past, m_end }) {
        commands->addWidget(button);
    }
    column->addLayout(commands);

    m_empty = new QLabel(this);
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setWordWrap(true);
    m_empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget(scroll);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(6);
    m_listLayout->addStretch(1);
    scroll->setWidget(m_list);
    column->addWidget(scroll, 1);

    connect(&m_model, &CommentsPanelModel::changed, this, [this] { rebuild(); });
    rebuild();
}

void CommentsPanelView::rebuild()
{
    const bool hasSession = m_model.title().has_value();
    const auto& comments = m_model.comments();
    m_title->setText(m_model.title().value_or(QString()));
    m_badge->setVisible(!comments.isEmpty());
    m_badge->setText(CommentPresentation::countText(m_model.openCount(), comments.size()));
    m_copy->setEnabled(!comments.isEmpty());
    m_reveal->setEnabled(hasSession);
    m_export->setEnabled(!comments.isEmpty());
    m_past->setChecked(m_model.showsPast());
    m_end->setEnabled(hasSession);

    for (CommentRowView* row : m_rows) {
        row->deleteLater();
    }
    m_rows.clear();
    for (QPushButton* row : m_pastRows) {
        row->deleteLater();
    }
    m_pastRows.clear();

    if (m_model.showsPast()) {
        const auto& sessions = m_model.pastSessions();
        m_empty->setVisible(sessions.isEmpty());
        m_empty->setText(QStringLiteral("No earlier sessions"));
        for (const CommentSession& session : sessions) {
            auto* row = new QPushButton(QStringLiteral("%1 · %2").arg(session.title, CommentPresentation::countText(session.openCount(), session.comments.size())), m_list);
            row->setFlat(true);
            row->setFocusPolicy(Qt::NoFocus);
            row->setAccessibleName(QStringLiteral("Reopen ") + session.title);
            const QString id = session.id;
            connect(row, &QPushButton::clicked, this, [this, id] {
                m_model.setShowsPast(false);
                if (auto resume = m_model.actions().resume) {
                    resume(id);
                }
            });
            m_listLayout->insertWidget(m_listLayout->count() - 1, row);
            m_pastRows.push_back(row);
        }
        return;
    }

    m_empty->setVisible(comments.isEmpty());
    m_empty->setText(shortcutHint(m_model.aimKeycaps()));
    for (const Comment& comment : comments) {
        auto* row = new CommentRowView(comment, m_model.imageURL(comment), m_list);
        const QString id = comment.id;
        const bool done = comment.status == CommentStatus::done;
        const CommentsPanelModel::Actions& actions = m_model.actions();
        row->toggleDone = [set = actions.setStatus, id, done] {
            if (set) {
                set(id, done ? CommentStatus::open : CommentStatus::done);
            }
        };
        row->focus = [focus = actions.focus, id] {
            if (focus) {
                focus(id);
            }
        };
        row->edit = [edit = actions.edit, id] {
            if (edit) {
                edit(id);
            }
        };
        row->remove = [remove = actions.remove, id] {
            if (remove) {
                remove(id);
            }
        };
        m_listLayout->insertWidget(m_listLayout->count() - 1, row);
        m_rows.push_back(row);
    }
}

} // namespace plim
