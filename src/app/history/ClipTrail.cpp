/*
 * Condenses a clip's labelled info rows into two lines of small text. present() is the entry
 * point: path() picks the address and element for the upper line, and trailText() joins the
 * remaining facts for the lower one. Both look rows up by their exact label text, so a label
 * changed where the rows are made silently drops its part here. The static functions touch no
 * widgets and work without an instance.
 */
#include "app/history/ClipTrail.h"

#include "app/foundation/Theme.h"
#include "app/kit/KitLabel.h"

#include <QHBoxLayout>
#include <QStringList>
#include <QVBoxLayout>

namespace plim {

// m_pathLine is declared before the labels and so is initialised first; three of them take it as
// their parent.
ClipTrail::ClipTrail(QWidget* parent)
    : QWidget(parent)
    , m_pathLine(new QWidget(this))
    , m_url(new KitLabel(QString(), Theme::codeSmallFont(), Theme::inkSecondary(), m_pathLine))
    , m_separator(new KitLabel(QStringLiteral("›"), Theme::codeSmallFont(), Theme::accent(), m_pathLine))
    , m_element(new KitLabel(QString(), Theme::codeSmallFont(), Theme::inkSecondary(), m_pathLine))
    , m_trail(new KitLabel(QString(), Theme::codeSmallFont(), Theme::inkSecondary(), this))
{
    // Addresses and elements may contain markup characters, and plain text keeps the label from
    // rendering them as rich text. The Ignored policy stops a long address from widening the pane:
    // the label takes the width the layout gives it.
    for (KitLabel* label : { m_url, m_element }) {
        label->setTextFormat(Qt::PlainText);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    auto* path = new QHBoxLayout(m_pathLine);
    path->setContentsMargins(0, 0, 0, 0);
    path->setSpacing(5);
    // The address keeps its width before the element gives way.
    path->addWidget(m_url, 2);
    path->addWidget(m_separator);
    path->addWidget(m_element, 1);
    m_trail->setTextFormat(Qt::PlainText);
    m_trail->setWordWrap(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(m_pathLine);
    column->addWidget(m_trail);
}

// With duplicate labels the first row wins; without a match the result is empty, which callers
// treat as "leave this part out".
std::optional<QString> ClipTrail::firstInfoRow(const QList<HistoryInfoRow>& rows, const QString& label)
{
    for (const HistoryInfoRow& row : rows) {
        if (row.label == label) {
            return row.value;
        }
    }
    return std::nullopt;
}

QString ClipTrail::trailText(const QList<HistoryInfoRow>& rows)
{
    QStringList parts;
    if (const auto type = firstInfoRow(rows, QStringLiteral("Type"))) {
        parts << *type;
    }
    if (const auto sizes = firstInfoRow(rows, QStringLiteral("Characters · Words"))) {
        // "342 · 57" becomes "342 characters" and "57 words". A value that doesn't split into
        // exactly two pieces is shown as it stands.
        const QStringList pieces = sizes->split(QStringLiteral(" · "));
        if (pieces.size() == 2) {
            parts << pieces[0] + QStringLiteral(" characters") << pieces[1] + QStringLiteral(" words");
        } else {
            parts << *sizes;
        }
    }
    // A missing or unreadable count falls back to 1, which selects the single-copy wording below.
    long long count = 1;
    if (const auto times = firstInfoRow(rows, QStringLiteral("Times copied"))) {
        bool ok = false;
        const long long read = times->toLongLong(&ok, 10);
        count = ok ? read : 1;
    }
    const auto last = firstInfoRow(rows, QStringLiteral("Last copied"));
    const auto first = firstInfoRow(rows, QStringLiteral("First copied"));
    // One copy needs one date, so the last is used and the first only stands in when there is no
    // last.
    if (count < 2) {
        if (last) {
            parts << QStringLiteral("Copied ") + *last;
        } else if (first) {
            parts << QStringLiteral("Copied ") + *first;
        }
    } else {
        parts << QStringLiteral("Copied %1 times").arg(QString::number(count));
        if (last) {
            parts << QStringLiteral("last ") + *last;
        }
        // Equal dates are not repeated: a count of 3 with both dates "Today" ends as "Copied 3
        // times · last Today".
        if (first && (!last || *first != *last)) {
            parts << QStringLiteral("first ") + *first;
        }
    }
    return parts.join(QStringLiteral(" · "));
}

ClipTrail::Path ClipTrail::path(ClipKind kind, const QList<HistoryInfoRow>& rows)
{
    Path path;
    if (kind != ClipKind::url) {
        path.url = firstInfoRow(rows, QStringLiteral("URL"));
    }
    path.element = firstInfoRow(rows, QStringLiteral("Element"));
    return path;
}

void ClipTrail::present(ClipKind kind, const QList<HistoryInfoRow>& rows)
{
    const Path parts = path(kind, rows);
    m_pathLine->setVisible(parts.url || parts.element);
    m_url->setVisible(parts.url.has_value());
    // An absent part also clears its text and tooltip, so nothing of the previously presented item
    // stays behind in the hidden label.
    m_url->setText(parts.url.value_or(QString()));
    m_url->setToolTip(parts.url.value_or(QString()));
    // The separator makes sense only between two parts, so it is hidden when either is missing.
    m_separator->setVisible(parts.url && parts.element);
    m_element->setVisible(parts.element.has_value());
    m_element->setText(parts.element.value_or(QString()));
    m_element->setToolTip(parts.element.value_or(QString()));
    QStringList spoken;
    if (parts.url) {
        spoken << QStringLiteral("URL ") + *parts.url;
    }
    if (parts.element) {
        spoken << QStringLiteral("Element ") + *parts.element;
    }
    // The line is given to assistive technology as one name, "URL …, Element …", with the
    // separator sign left out; it is empty when neither part is known.
    m_pathLine->setAccessibleName(spoken.join(QStringLiteral(", ")));
    m_trail->setText(trailText(rows));
}

QString ClipTrail::trailLine() const { return m_trail->text(); }

// Asks whether the line would show if this widget did, so the answer is right even before the
// window is shown, when isVisible() would be false.
bool ClipTrail::hasPathLine() const { return m_pathLine->isVisibleTo(this); }

QString ClipTrail::pathAccessibleName() const { return m_pathLine->accessibleName(); }

} // namespace plim
