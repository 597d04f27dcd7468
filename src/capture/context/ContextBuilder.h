#pragma once

#include "capture/elements/AXCapture.h"
#include "capture/elements/AXObservation.h"
#include "capture/context/ContextBuilderBuildError.h"
#include "capture/context/ContextBuilderBuilt.h"
#include "capture/context/ContextBuilderObservationSource.h"
#include "model/ContextItem.h"
#include "model/Date.h"
#include "model/Point.h"
#include "model/Rect.h"
#include "model/SourceContext.h"
#include "platform/Clock.h"
#include "platform/Screens.h"

#include <QString>
#include <QUrl>

#include <array>
#include <functional>
#include <optional>
#include <variant>

namespace plim {

class PDFSourceAdapter;

// Turns one accessibility read into the context record of a plim: what was plimmed (text, a
// picture, media at a moment), where it came from (application, window, document, page, link,
// element selector), what kind of content it is, what a cached PDF description knows, and the
// rectangles to photograph and highlight.
//
// Made once at start-up. Holds nothing but its collaborators; every build is a function of its
// arguments, the reads and the PDF adapter's cache. Builds run on the caller's thread and block
// it while the other application is read. Failures are returned, never thrown.
class ContextBuilder final {
public:
    using Built = ContextBuilderBuilt;
    using BuildError = ContextBuilderBuildError;
    using Result = std::variant<Built, BuildError>;

    // Roles plimmed as an element only when a media player was read with them.
    static const std::array<QString, 5>& skippedRoles();
    // Each accessibility message of a build waits at most this long.
    static constexpr float messagingTimeout = 0.25f;
    // A read that found nothing because the application answered too late is made once more,
    // each message then waiting at most this long.
    static constexpr float patientMessagingTimeout = 1.0f;
    // A visible frame narrower or lower than this is not used.
    static constexpr double minimumFrameSide = 4;

    // `pdfAdapter` may be absent; when given it must outlive the builder.
    ContextBuilder(ContextBuilderObservationSource& source, const Screens& screens, const Clock& clock,
        const PDFSourceAdapter* pdfAdapter);
    ContextBuilder(const ContextBuilder&) = delete;
    ContextBuilder& operator=(const ContextBuilder&) = delete;

    // The element at `point` (accessibility space, passed on to the read as it is). `plimMoment`
    // (system uptime) is the moment media positions are carried forward to.
    Result buildElement(Point point, std::optional<double> plimMoment, bool preferAimed) const;

    // buildElement in two steps, for a plim whose clipboard is written before it searches for a
    // media player: `result` without that search where it can only add a player, and `rest`, when
    // set, which makes the search (blocking the caller's thread) and gives the build again when a
    // player changed it, none otherwise. `rest` once, while the builder lives.
    struct Staged {
        Result result;
        std::function<std::optional<Result>()> rest;
    };
    Staged buildElementStaged(Point point, std::optional<double> plimMoment, bool preferAimed) const;

    // The screen region `rect` (screen space); `box` is the frame it was anchored on.
    Result buildRegion(const Rect& rect, const std::optional<Rect>& box) const;

    // The item of an observation, captured at `capturedAt`; none when it holds nothing to plim.
    static std::optional<ContextItem> item(const AXObservation& observation, Date capturedAt);

    // Words for a picture: its alternative text, else its visible text, trimmed; none when blank.
    static std::optional<QString> readableText(const SourceContext& context);

    // The steps of the builds, public for their callers in accessibility targeting and for tests.
    static std::optional<ContextItem> regionItem(
        const AXObservation& observation, const std::optional<AXCapture>& capture, Date capturedAt);
    static BuildError failureReason(const AXObservation& observation);
    // A bare "AXImage" under the pointer, without a selection or a media player.
    static bool isPicture(const AXObservation& observation);
    // Document address, file name, page address and document title of the observation.
    static void applyDocument(const AXObservation& observation, SourceContext& context);
    // The URL when its scheme is http, https or file (any case); none otherwise.
    static std::optional<QUrl> webOrFileURL(const std::optional<QUrl>& url);
    // The frame when it is not null and at least `minimumFrameSide` wide and high.
    static std::optional<Rect> usableFrame(const std::optional<Rect>& frame);
    // Kind, title, page count and abstract from the PDF adapter's cache; never opens a file.
    void enrichPDF(ContextItem& item) const;

private:
    // The build of an element's observation; a read that found nothing for want of answers is made
    // once more with more time.
    Result elementFrom(AXObservation observation, Point point, std::optional<double> plimMoment,
        bool preferAimed, Date capturedAt) const;

    ContextBuilderObservationSource& m_source;
    const Screens& m_screens;
    const Clock& m_clock;
    const PDFSourceAdapter* m_pdfAdapter;
};

} // namespace plim
