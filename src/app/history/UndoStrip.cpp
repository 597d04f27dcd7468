/*
 * Builds a row of trash mark, message and Undo button, and turns a click on the button into
 * undoRequested; the strip itself restores nothing. The whole message stays in m_full, and each
 * resize cuts a fresh copy of it to the label's width.
 */
#include "app/history/UndoStrip.h"

#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/SymbolImage.h"
#include "app/foundation/Theme.h"
#include "app/history/KeyHint.h"
#include "app/kit/KitLabel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace plim {

// m_full has to stay declared before m_message, whose initializer reads it.
UndoStrip::UndoStrip(const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_full(QStringLiteral("Deleted “") + title + QStringLiteral("”"))
    , m_message(new KitLabel(m_full, ThemeFont { 12, ThemeFont::Weight::medium }, Theme::ink(), this))
    , m_undo(new QPushButton(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* trash = new QLabel(this);
    hideFromAccessibility(*trash);
    const QIcon icon = SymbolImage::icon(QStringLiteral("trash"), Theme::inkSecondary().color(*this));
    if (!icon.isNull()) {
        trash->setPixmap(icon.pixmap(11, 11));
    }
    row->addWidget(trash);
    // The visible text may be cut, so the accessible name carries the whole message.
    m_message->setAccessibleName(m_full);
    m_message->setMinimumWidth(40);
    // Ignoring the label's own width hint lets a long title give way to the button instead of
    // widening the strip.
    m_message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_message, 1);

    auto* undo = static_cast<QPushButton*>(m_undo);
    undo->setFlat(true);
    undo->setFocusPolicy(Qt::NoFocus);
    undo->setCursor(Qt::PointingHandCursor);
    undo->setAccessibleName(QStringLiteral("Undo"));
    auto* undoRow = new QHBoxLayout(undo);
    undoRow->setContentsMargins(4, 0, 4, 0);
    undoRow->setSpacing(5);
    undoRow->addWidget(new KitLabel(
        QStringLiteral("Undo"), ThemeFont { 12, ThemeFont::Weight::semibold }, Theme::accent(), undo));
    undoRow->addWidget(KeyHint::keyGroup(KeyHint::caps({ QStringLiteral("⌘"), QStringLiteral("Z") }), undo));
    // A push button sizes itself by its own text, which is empty here, so the size of the inner
    // row has to be handed over as a minimum.
    undo->setMinimumSize(undoRow->sizeHint());
    undo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(undo);
    connect(undo, &QPushButton::clicked, this, &UndoStrip::undoRequested);
}

QString UndoStrip::message() const
{
    return m_full;
}

void UndoStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    elide();
}

void UndoStrip::elide()
{
    // Cutting from m_full and not from the text on show lets the title grow back when the strip
    // widens.
    m_message->setText(
        QFontMetrics(m_message->font()).elidedText(m_full, Qt::ElideRight, m_message->width()));
}

} // namespace plim
