/*
 * Builds a titled section entirely in its constructor: a header with the title and an optional
 * detail, then the content widget beneath it.
 */
#include "app/kit/SettingsGroup.h"

#include "app/foundation/Theme.h"
#include "app/kit/KitHeading.h"
#include "app/kit/OuterLayer.h"

#include <QVBoxLayout>

namespace plim {

SettingsGroup::SettingsGroup(
    const QString& title, const std::optional<QString>& detail, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
{
    OuterLayer::markTransparent(*this);
    setAccessibleName(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(contentSpacing);

    // The header has its own layout so that its inset doesn't narrow the content.
    auto* header = new QVBoxLayout;
    header->setContentsMargins(headerInset, 0, headerInset, 0);
    header->setSpacing(headerSpacing);
    m_title = new KitHeading(title.toUpper(), title, Theme::sectionFont(), Theme::inkSecondary(), this);
    // Starts from the heading's current font, so only the letter spacing changes.
    QFont tracked = m_title->font();
    tracked.setLetterSpacing(QFont::AbsoluteSpacing, titleTracking);
    m_title->setFont(tracked);
    header->addWidget(m_title);
    // Without a detail no label is made and detailLabel() returns null.
    if (detail) {
        m_detail = new KitLabel(*detail, ThemeFont { 12 }, Theme::inkSecondary(), this);
        m_detail->setWordWrap(true);
        header->addWidget(m_detail);
    }
    column->addLayout(header);
    if (content != nullptr) {
        column->addWidget(content);
    }
}

} // namespace plim
