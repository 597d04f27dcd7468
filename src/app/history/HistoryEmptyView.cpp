/*
 * Fills the history pane with a centred symbol, a title and a one-line message when there are no
 * items to list or something failed. Both entry points, setState and setFailure, replace the whole
 * display: they set the title, clear the old message, then append its new pieces from left to
 * right. Each piece goes both into the row as a widget and into a plain string, from which
 * setState builds the accessible name, so the spoken text follows what is drawn.
 */
#include "app/history/HistoryEmptyView.h"

#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/DesktopWords.h"
#include "app/foundation/SymbolImage.h"
#include "app/foundation/Theme.h"
#include "app/history/KeyHint.h"
#include "app/kit/KitLabel.h"
#include "model/HistoryFilter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace plim {

namespace {

const ThemeFont messageFont { 12.5 };

} // namespace

HistoryEmptyView::HistoryEmptyView(QWidget* parent)
    : QWidget(parent)
    , m_symbolLabel(new QLabel(this))
    , m_title(new KitLabel(QString(), Theme::headlineFont(), Theme::ink(), this))
    , m_messageRow(new QWidget(this))
    , m_messageLayout(new QHBoxLayout(m_messageRow))
{
    hideFromAccessibility(*m_symbolLabel);
    m_symbolLabel->setAlignment(Qt::AlignCenter);
    m_symbolLabel->setContentsMargins(0, 0, 0, 4);
    m_title->setAlignment(Qt::AlignCenter);
    m_messageLayout->setContentsMargins(0, 0, 0, 0);
    m_messageLayout->setSpacing(6);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 0, 40, 0);
    column->setSpacing(8);
    // Equal stretches here and at the end share the spare height, which keeps the group vertically
    // centred.
    column->addStretch(1);
    column->addWidget(m_symbolLabel, 0, Qt::AlignHCenter);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    column->addWidget(m_messageRow, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

QString HistoryEmptyView::title() const
{
    return m_title->text();
}

void HistoryEmptyView::setState(const HistoryEmptyState& state, const QStringList& shortcutCaps)
{
    m_title->setText(state.title());
    clearMessage();
    switch (state.kind()) {
    case HistoryEmptyState::Case::noHistory:
        setSymbol(QStringLiteral("clock.arrow.circlepath"));
        addWords(QStringLiteral("Copy with"));
        addCaps(KeyHint::caps({ QStringLiteral("⌘"), QStringLiteral("C") }));
        addWords(QStringLiteral("— it shows up here. Open History with"));
        addCaps(shortcutCaps);
        break;
    case HistoryEmptyState::Case::noMatches:
        setSymbol(QStringLiteral("magnifyingglass"));
        addWords(DesktopWords::text(
            QStringLiteral("Text inside screenshots is searchable once Plim has read it on this Mac.")));
        break;
    case HistoryEmptyState::Case::noneOfType:
        // A state that carries no filter falls back to the symbol for all types.
        setSymbol(symbol(state.filter().value_or(HistoryFilter::all)));
        addWords(QStringLiteral("Nothing of this type has been copied. Press"));
        addCaps(KeyHint::caps({ QStringLiteral("⌘"), QStringLiteral("P") }));
        addWords(QStringLiteral("to see other types."));
        break;
    }
    // Has to follow the switch, since m_message is only complete once the last piece is added.
    setAccessibleName(m_title->text() + QLatin1Char(' ') + m_message);
}

void HistoryEmptyView::setFailure(const QString& title, const QString& message)
{
    m_title->setText(title);
    clearMessage();
    setSymbol(QStringLiteral("exclamationmark.triangle"));
    addWords(message);
    setAccessibleName(title + QLatin1Char(' ') + message);
}

void HistoryEmptyView::setSymbol(const QString& name)
{
    m_symbol = name;
    const QIcon icon = SymbolImage::icon(name, Theme::inkTertiary().color(*this));
    // The pixmap is rendered once in the colour resolved here and stays so until the next call; a
    // null icon clears the previous symbol.
    m_symbolLabel->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(26, 26));
}

void HistoryEmptyView::addWords(const QString& words)
{
    auto* label = new KitLabel(words, messageFont, Theme::inkSecondary(), m_messageRow);
    label->setAlignment(Qt::AlignCenter);
    m_messageLayout->addWidget(label);
    m_message += (m_message.isEmpty() ? QString() : QStringLiteral(" ")) + words;
}

// Key caps are drawn as one group but recorded joined by plus signs, so caps A and B after "Press"
// give "Press A+B".
void HistoryEmptyView::addCaps(const QStringList& caps)
{
    m_messageLayout->addWidget(KeyHint::keyGroup(caps, m_messageRow));
    m_message += (m_message.isEmpty() ? QString() : QStringLiteral(" ")) + caps.join(QLatin1Char('+'));
}

void HistoryEmptyView::clearMessage()
{
    // takeAt hands over the layout item, which does not own its widget, so both are deleted; it
    // returns null once the row is empty, ending the loop.
    while (QLayoutItem* item = m_messageLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_message.clear();
}

} // namespace plim
