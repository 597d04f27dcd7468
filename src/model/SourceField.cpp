/*
 * Turns a source field into its display label through one switch, and builds the set that holds
 * every field from allCases. The labels are separate from the raw values in the header, so
 * rewording one changes what is shown and not the raw value.
 */
#include "model/SourceField.h"

namespace plim {

QString label(SourceField field)
{
    // The switch has no default, so a compiler that warns about unhandled enumerators points here
    // when a field is added.
    switch (field) {
    case SourceField::source:
        return QStringLiteral("Source");
    case SourceField::contentType:
        return QStringLiteral("Type");
    case SourceField::document:
        return QStringLiteral("Document");
    case SourceField::file:
        return QStringLiteral("File");
    case SourceField::url:
        return QStringLiteral("URL");
    case SourceField::link:
        return QStringLiteral("Link");
    case SourceField::image:
        return QStringLiteral("Image");
    case SourceField::page:
        return QStringLiteral("Page");
    case SourceField::section:
        return QStringLiteral("Section");
    case SourceField::abstract:
        return QStringLiteral("Abstract");
    case SourceField::element:
        return QStringLiteral("Element");
    case SourceField::screenshot:
        return QStringLiteral("Screenshot");
    case SourceField::mediaTitle:
        return QStringLiteral("Media");
    case SourceField::mediaTime:
        return QStringLiteral("Time");
    case SourceField::timestampURL:
        return QStringLiteral("Open at");
    case SourceField::visibleText:
        return QStringLiteral("Visible text");
    case SourceField::htmlSnippet:
        return QStringLiteral("HTML snippet");
    case SourceField::selection:
        return QStringLiteral("Selection");
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return {};
}

SourceFieldSet allSourceFields()
{
    const auto cases = allCases<SourceField>();
    return SourceFieldSet(cases.begin(), cases.end());
}

} // namespace plim
