#include "app/commenting/CommentRowView.h"

#include "comments/CommentPresentation.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace plim {

namespace {

    QPushButton* toolButton(const QString& title, const QString& help, QWidget* parent)
    {
        auto* button = new QPushButton(title, parent);
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(help);
        button->setAccessibleName(help);
        return button;
    }

    void call(const std::function<void()>& action)
    {
        if (auto copy = action) {
            copy();
        }
    }

} // namespace

CommentRowView::CommentRowView(const Comment& comment, const std::optional<QString>& imagePath, QWidget* parent)
    : QWidget(parent)
{
    const bool done = comment.status == CommentStatus::done;
    setObjectName(QStringLiteral("CommentRow"));
    setAccessibleName(QStringLiteral("Comment %1: %2").arg(comment.number).arg(comment.text));
    setAccessibleDescription(done ? QStringLiteral("Done") : QStringLiteral("Open"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(10);
    row->setAlignment(Qt::AlignTop);

    m_status = new QPushButton(done ? QString(QChar(0x2714)) : QString(QChar(0x25CB)), this);
    m_status->setCheckable(true);
    m_status->setChecked(done);
    m_status->setFlat(true);
    m_status->setFocusPolicy(Qt::NoFocus);
    m_status->setFixedSize(22, 22);
    m_status->setAccessibleName(QStringLiteral("Done: comment %1").arg(comment.number));
    m_status->setToolTip(done ? QStringLiteral("Mark as open") : QStringLiteral("Mark as done"));
    connect(m_status, &QPushButton::clicked, this, [this] { call(toggleDone); });
    row->addWidget(m_status, 0, Qt::AlignTop);

    auto* badge = new QLabel(QString::number(comment.number), this);
    badge->setTextFormat(Qt::PlainText);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(20, 20);
    badge->setAccessibleName(QStringLiteral("Comment %1").arg(comment.number));
    row->addWidget(badge, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* text = new QLabel(comment.text, this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    if (done) {
        QFont struck = text->font();
        struck.setStrikeOut(true);
        text->setFont(struck);
    }
    column->addWidget(text);
    auto* source = new QLabel(CommentPresentation::sourceLine(comment.target), this);
    source->setTextFormat(Qt::PlainText);
    source->setWordWrap(true);
    column->addWidget(source);

    auto* tools = new QHBoxLayout;
    tools->setSpacing(4);
    m_showPin = toolButton(QStringLiteral("Show pin"), QStringLiteral("Show its pin"), this);
    connect(m_showPin, &QPushButton::clicked, this, [this] { call(focus); });
    m_edit = toolButton(QStringLiteral("Edit"), QStringLiteral("Edit comment"), this);
    connect(m_edit, &QPushButton::clicked, this, [this] { call(edit); });
    m_delete = toolButton(QStringLiteral("Delete…"), QStringLiteral("Delete comment"), this);
    connect(m_delete, &QPushButton::clicked, this, [this] { setConfirming(true); });
    m_confirmDelete = toolButton(QStringLiteral("Delete"), QStringLiteral("Delete comment"), this);
    connect(m_confirmDelete, &QPushButton::clicked, this, [this] { call(remove); });
    m_keep = toolButton(QStringLiteral("Keep"), QStringLiteral("Keep comment"), this);
    connect(m_keep, &QPushButton::clicked, this, [this] { setConfirming(false); });
    for (QPushButton* button : { m_showPin, m_edit, m_delete, m_confirmDelete, m_keep }) {
        tools->addWidget(button);
    }
    tools->addStretch(1);
    column->addLayout(tools);
    row->addLayout(column, 1);

    m_thumbnail = new QLabel(this);
    m_thumbnail->setFixedSize(52, 38);
    m_thumbnail->setAccessibleName(QStringLiteral("Screenshot"));
    if (imagePath) {
        QImageReader reader(*imagePath);
        // Never decode more than a thumbnail needs, whatever size the file claims.
        const QSize full = reader.size();
        if (full.isValid()) {
            reader.setScaledSize(full.scaled(128, 128, Qt::KeepAspectRatio));
        }
        const QImage image = reader.read();
        if (!image.isNull()) {
            m_thumbnail->setPixmap(QPixmap::fromImage(image).scaled(52, 38, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        }
    }
    m_thumbnail->setVisible(!m_thumbnail->pixmap().isNull());
    row->addWidget(m_thumbnail, 0, Qt::AlignTop);

    setConfirming(false);
}

bool CommentRowView::hasThumbnail() const
{
    return !m_thumbnail->pixmap().isNull();
}

void CommentRowView::setConfirming(bool confirming)
{
    m_confirming = confirming;
    m_showPin->setVisible(!confirming);
    m_edit->setVisible(!confirming);
    m_delete->setVisible(!confirming);
    m_confirmDelete->setVisible(confirming);
    m_keep->setVisible(confirming);
}

} // namespace plim
