#include "app/commenting/SessionBarView.h"

#include "app/commenting/BarButton.h"
#include "app/commenting/CountButton.h"
#include "app/commenting/SessionBarModel.h"
#include "comments/SessionSummary.h"

#include <QHBoxLayout>
#include <QLabel>

namespace plim {

SessionBarView::SessionBarView(SessionBarModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("SessionBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(0);

    m_normal = new QWidget(this);
    auto* normal = new QHBoxLayout(m_normal);
    normal->setContentsMargins(0, 0, 0, 0);
    normal->setSpacing(10);
    m_count = new CountButton(m_normal);
    QObject::connect(m_count, &QPushButton::clicked, m_normal, [this] { m_model.openPanel(); });
    normal->addWidget(m_count);
    m_hint = new QLabel(m_normal);
    m_hint->setTextFormat(Qt::PlainText);
    normal->addWidget(m_hint);
    m_copy = new BarButton(QStringLiteral("Copy"), QStringLiteral("Copy all comments as Markdown"), m_normal);
    QObject::connect(m_copy, &QPushButton::clicked, m_normal, [this] { m_model.copyAll(); });
    normal->addWidget(m_copy);
    m_export = new BarButton(QStringLiteral("Export"), QStringLiteral("Save the comments as a Markdown file"), m_normal);
    QObject::connect(m_export, &QPushButton::clicked, m_normal, [this] { m_model.exportSession(); });
    normal->addWidget(m_export);
    m_end = new BarButton(QStringLiteral("End"), QStringLiteral("End the session"), m_normal);
    QObject::connect(m_end, &QPushButton::clicked, m_normal, [this] { m_model.setConfirmingEnd(true); });
    normal->addWidget(m_end);
    row->addWidget(m_normal);

    m_confirming = new QWidget(this);
    auto* confirming = new QHBoxLayout(m_confirming);
    confirming->setContentsMargins(6, 0, 0, 0);
    confirming->setSpacing(10);
    auto* question = new QLabel(QStringLiteral("End session?"), m_confirming);
    question->setTextFormat(Qt::PlainText);
    confirming->addWidget(question);
    m_confirm = new QPushButton(QStringLiteral("End"), m_confirming);
    m_confirm->setFocusPolicy(Qt::NoFocus);
    m_confirm->setAccessibleName(QStringLiteral("End"));
    m_confirm->setAccessibleDescription(QStringLiteral("Ends the session and removes its pins"));
    QObject::connect(m_confirm, &QPushButton::clicked, m_confirming, [this] { m_model.confirmEnd(); });
    confirming->addWidget(m_confirm);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), m_confirming);
    m_cancel->setFocusPolicy(Qt::NoFocus);
    QObject::connect(m_cancel, &QPushButton::clicked, m_confirming, [this] { m_model.setConfirmingEnd(false); });
    confirming->addWidget(m_cancel);
    row->addWidget(m_confirming);

    QObject::connect(&m_model, &SessionBarModel::changed, this, [this] { update(); });
    update();
}

void SessionBarView::update()
{
    m_count->setLabel(sessionSummary(m_model.open(), m_model.total()));
    const QStringList keycaps = m_model.aimKeycaps();
    m_hint->setVisible(!keycaps.isEmpty());
    if (!keycaps.isEmpty()) {
        m_hint->setText(keycaps.join(QLatin1Char(' ')) + QStringLiteral("  comment"));
        const QString help = QStringLiteral("Press ") + keycaps.join(QString())
            + QStringLiteral(", then point and pause to comment with a screenshot");
        m_hint->setToolTip(help);
        m_hint->setAccessibleName(help);
    }
    m_copy->setText(m_model.copied() ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    m_copy->setEnabled(m_model.total() > 0);
    m_export->setEnabled(m_model.total() > 0);
    m_normal->setVisible(!m_model.confirmingEnd());
    m_confirming->setVisible(m_model.confirmingEnd());
    adjustSize();
}

} // namespace plim
