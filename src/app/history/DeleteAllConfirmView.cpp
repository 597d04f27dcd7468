#include "app/history/DeleteAllConfirmView.h"

#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/Theme.h"
#include "app/history/ClipboardViewModel.h"
#include "app/kit/KitLabel.h"
#include "app/kit/PaperButton.h"
#include "app/kit/PaperCard.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace plim {

namespace {

// A button inside a frame that draws the keyboard's ring around it when asked.
QFrame* ringAround(QWidget* button, QWidget* parent)
{
    auto* ring = new QFrame(parent);
    auto* layout = new QHBoxLayout(ring);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(button);
    return ring;
}

void setRinged(QFrame* ring, bool on)
{
    const QColor accent = Theme::accent().color(*ring);
    ring->setStyleSheet(on
            ? QStringLiteral("QFrame { border: 2px solid %1; border-radius: 10px; }").arg(accent.name())
            : QStringLiteral("QFrame { border: 2px solid transparent; border-radius: 10px; }"));
}

} // namespace

DeleteAllConfirmView::DeleteAllConfirmView(ClipboardViewModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_card(new PaperCard(12, Theme::card(), PaperCard::Elevation::plimmed, this))
    , m_message(new KitLabel(QString(), ThemeFont { 12 }, Theme::inkSecondary(), m_card))
    , m_cancel(new PaperButton(QStringLiteral("Cancel"), PaperButtonStyle::Prominence::ordinary))
    , m_delete(new PaperButton(QStringLiteral("Delete All"), PaperButtonStyle::Prominence::prominent,
          PaperButtonStyle::Role::destructive))
{
    m_card->setAccessibleName(QStringLiteral("Delete all history?"));
    m_card->setFixedWidth(320);
    auto* content = new QWidget(m_card);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(new KitLabel(QStringLiteral("Delete all history?"),
        ThemeFont { 14, ThemeFont::Weight::semibold }, Theme::ink(), content));
    m_message->setParent(content);
    m_message->setWordWrap(true);
    column->addWidget(m_message);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel->setFocusPolicy(Qt::NoFocus);
    m_delete->setFocusPolicy(Qt::NoFocus);
    m_cancelRing = ringAround(m_cancel, content);
    m_deleteRing = ringAround(m_delete, content);
    buttons->addWidget(m_cancelRing);
    buttons->addWidget(m_deleteRing);
    column->addLayout(buttons);
    m_card->column()->addWidget(content);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_model.setConfirmingDeleteAll(false); });
    connect(m_delete, &QPushButton::clicked, this, [this] { m_model.confirmDeleteAll(); });
    refresh();
}

QString DeleteAllConfirmView::message() const
{
    return m_message->text();
}

void DeleteAllConfirmView::refresh()
{
    if (m_model.isConfirmingDeleteAll()) {
        m_message->setText(m_model.deleteAllMessage());
    }
    m_ringed = m_model.confirmIndex();
    setRinged(m_cancelRing, m_ringed == 0);
    setRinged(m_deleteRing, m_ringed == 1);
    m_card->adjustSize();
    place();
}

void DeleteAllConfirmView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.22f));
}

void DeleteAllConfirmView::mousePressEvent(QMouseEvent* event)
{
    if (!m_card->geometry().contains(event->position().toPoint())) {
        m_model.setConfirmingDeleteAll(false);
    }
    event->accept();
}

void DeleteAllConfirmView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void DeleteAllConfirmView::place()
{
    m_card->move((width() - m_card->width()) / 2, (height() - m_card->height()) / 2);
}

} // namespace plim
