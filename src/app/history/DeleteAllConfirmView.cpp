/*
 * Lays a question card over a dimmed area and passes the answer to the view model. The view
 * decides nothing itself: buttons and outside presses call the model, and refresh copies the
 * model's message and chosen index back into the widgets. After a change in the model, refresh has
 * to be called for the view to show it. The card is centred by hand in place, as no layout manages
 * it.
 */
#include "app/history/DeleteAllConfirmView.h"

#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/Theme.h"
#include "app/history/ClipboardViewModel.h"
#include "app/history/ConfirmChoiceButton.h"
#include "app/kit/KitLabel.h"
#include "app/kit/PaperCard.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace plim {

DeleteAllConfirmView::DeleteAllConfirmView(ClipboardViewModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_card(new PaperCard(12, Theme::card(), PaperCard::Elevation::floating, this))
    , m_message(new KitLabel(QString(), ThemeFont { 12 }, Theme::inkSecondary(), m_card))
    , m_cancel(new ConfirmChoiceButton(QStringLiteral("Cancel"), ConfirmChoiceButton::Kind::cancel))
    , m_delete(new ConfirmChoiceButton(QStringLiteral("Delete All"), ConfirmChoiceButton::Kind::destructive))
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
    // Both buttons were made without a parent; from here the content widget owns and deletes them.
    m_cancel->setParent(content);
    m_delete->setParent(content);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_delete);
    column->addLayout(buttons);
    m_card->column()->addWidget(content);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_model.setConfirmingDeleteAll(false); });
    connect(m_delete, &QAbstractButton::clicked, this, [this] { m_model.confirmDeleteAll(); });
    refresh();
}

QString DeleteAllConfirmView::message() const
{
    return m_message->text();
}

void DeleteAllConfirmView::refresh()
{
    // Outside the question the message keeps its last text, and only the ring and the card's place
    // are brought up to date.
    if (m_model.isConfirmingDeleteAll()) {
        m_message->setText(m_model.deleteAllMessage());
    }
    m_ringed = m_model.confirmIndex();
    m_cancel->setRinged(m_ringed == 0);
    m_delete->setRinged(m_ringed == 1);
    // The message wraps inside a fixed width, so new text can change the card's height. The size
    // must be settled before place centres by it.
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
    // Presses that the card leaves unhandled travel up to this parent, so the position has to be
    // tested to tell them from presses on the dimmed area.
    if (!m_card->geometry().contains(event->position().toPoint())) {
        m_model.setConfirmingDeleteAll(false);
    }
    // Accepted in both cases, so the press does not go on to the parent widget.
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
