#pragma once

#include "model/ContentType.h"
#include "model/RawEnum.h"
#include "model/Rect.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace plim {

// Where one capture came from. A plain value: every field is public and assigned by whoever
// builds it; nothing here validates what a builder stores.
//
// Build it by designated initialisers in declaration order, e.g.
//   SourceContext { .kind = SourceContext::Kind::element, .appName = u"Files"_s }
// Fields not given start absent.
//
// `regionBounds` is kept standardized by its builders (smallest x and y, non-negative width and
// height: Rect::standardized()).
//
// Equality compares text by canonical equivalence (a precomposed "é" equals "e" with a combining
// accent), addresses by QUrl equality, numbers and cases by value, and the rectangle's numbers
// exactly (0 equals -0, NaN equals nothing). qHash is consistent with it.
struct SourceContext {
    // What kind of capture this is.
    enum class Kind {
        selection,
        element,
        region,
        webElement,
        pdf,
        clipboard,
    };

    // How `pdfSection` was found.
    enum class SectionOrigin {
        pdfOutline,
        heuristic,
    };

    Kind kind = Kind::selection;
    std::optional<ContentType> contentType;
    std::optional<QString> contentFormat;
    std::optional<QUrl> fileURL;
    std::optional<QString> appName;
    std::optional<QString> bundleIdentifier;
    std::optional<QString> windowTitle;
    std::optional<QString> documentTitle;
    std::optional<QUrl> documentURL;
    std::optional<QString> fileName;
    std::optional<QUrl> url;
    std::optional<QString> elementSelector;
    std::optional<QUrl> linkURL;
    std::optional<QUrl> imageURL;
    std::optional<QString> imageAlt;
    std::optional<QString> visibleText;
    std::optional<QString> mediaTitle;
    std::optional<QString> mediaTime;
    std::optional<QUrl> timestampURL;
    std::optional<QString> htmlSnippet;
    std::optional<std::int64_t> pdfPage;
    std::optional<std::int64_t> pdfPageCount;
    std::optional<QString> pdfSection;
    std::optional<SectionOrigin> sectionOrigin;
    std::optional<QString> abstract;
    std::optional<Rect> regionBounds;
    std::optional<QString> screenshotPath;
    std::optional<QString> selection;

    bool operator==(const SourceContext& other) const;

    // The JSON object of this record: `kind` always, every other field only when present, with
    // the field names as member names; addresses as their fully encoded text, `regionBounds` as
    // {"x","y","width","height"}. Write it with the clip payload's format (compact, sorted keys,
    // "/" escaped). A non-finite number in `regionBounds` makes JsonWriter throw JsonWriteError;
    // an address that would not read back (empty or invalid) throws JsonWriteError here.
    nlohmann::ordered_json toJson() const;

    // Reads the JSON object back. `kind` is required; other members may be missing or null;
    // unknown members are ignored. Throws JsonReadError on a missing kind, a member of the wrong
    // type, an enumeration text that names no case or an address that does not parse.
    static SourceContext fromJson(const nlohmann::json& json);

    // A copy without the members that toJson() cannot write: a `regionBounds` with a non-finite
    // number, an address that is empty or invalid. Each dropped member adds a line to `dropped`
    // (when given) naming it, so the caller can log what the stored record loses.
    SourceContext writableForJson(QStringList* dropped = nullptr) const;

    // Whether toJson() writes this address, i.e. a reader will take its text back.
    static bool isWritableAddress(const QUrl& address);
};

template <> struct RawValues<SourceContext::Kind> {
    static constexpr std::array values {
        std::pair { SourceContext::Kind::selection, std::string_view("selection") },
        std::pair { SourceContext::Kind::element, std::string_view("element") },
        std::pair { SourceContext::Kind::region, std::string_view("region") },
        std::pair { SourceContext::Kind::webElement, std::string_view("webElement") },
        std::pair { SourceContext::Kind::pdf, std::string_view("pdf") },
        std::pair { SourceContext::Kind::clipboard, std::string_view("clipboard") },
    };
};

template <> struct RawValues<SourceContext::SectionOrigin> {
    static constexpr std::array values {
        std::pair { SourceContext::SectionOrigin::pdfOutline, std::string_view("pdfOutline") },
        std::pair { SourceContext::SectionOrigin::heuristic, std::string_view("heuristic") },
    };
};

std::size_t qHash(const SourceContext& context, std::size_t seed = 0) noexcept;

} // namespace plim

template <> struct std::hash<plim::SourceContext> {
    std::size_t operator()(const plim::SourceContext& context) const noexcept { return plim::qHash(context); }
};
