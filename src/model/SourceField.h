#pragma once

#include "model/RawEnum.h"

#include <QString>

#include <array>
#include <set>
#include <string_view>
#include <utility>

namespace plim {

// The context fields a user can include in a plim. Declaration order is the order in which every
// list of fields is shown or written; allCases<SourceField>() gives it.
enum class SourceField {
    source,
    contentType,
    document,
    file,
    url,
    link,
    image,
    page,
    section,
    abstract,
    element,
    screenshot,
    mediaTitle,
    mediaTime,
    timestampURL,
    visibleText,
    htmlSnippet,
    selection,
};

template <> struct RawValues<SourceField> {
    static constexpr std::array values {
        std::pair { SourceField::source, std::string_view("source") },
        std::pair { SourceField::contentType, std::string_view("contentType") },
        std::pair { SourceField::document, std::string_view("document") },
        std::pair { SourceField::file, std::string_view("file") },
        std::pair { SourceField::url, std::string_view("url") },
        std::pair { SourceField::link, std::string_view("link") },
        std::pair { SourceField::image, std::string_view("image") },
        std::pair { SourceField::page, std::string_view("page") },
        std::pair { SourceField::section, std::string_view("section") },
        std::pair { SourceField::abstract, std::string_view("abstract") },
        std::pair { SourceField::element, std::string_view("element") },
        std::pair { SourceField::screenshot, std::string_view("screenshot") },
        std::pair { SourceField::mediaTitle, std::string_view("mediaTitle") },
        std::pair { SourceField::mediaTime, std::string_view("mediaTime") },
        std::pair { SourceField::timestampURL, std::string_view("timestampURL") },
        std::pair { SourceField::visibleText, std::string_view("visibleText") },
        std::pair { SourceField::htmlSnippet, std::string_view("htmlSnippet") },
        std::pair { SourceField::selection, std::string_view("selection") },
    };
};

// A choice of included fields. Ordered by declaration, so iterating it walks the fields in the
// order they are shown, whatever order they were inserted in.
using SourceFieldSet = std::set<SourceField>;

// The text shown beside the field's value in a context block and in the history's field list.
// Fixed English, never translated.
QString label(SourceField field);

// Every field: what a new context item includes, and what the history detail falls back to.
SourceFieldSet allSourceFields();

} // namespace plim
