/*
 * Reads another application through the observation source and turns the answer into a context
 * item with the rectangles that go with it. Both element builds pass through elementFrom, which
 * makes the item, reads again with more patience if the application stayed silent, adds PDF
 * details and converts frames to screen space. The staged build runs the same step on a first
 * observation and, when the source offers more, hands back a function that runs it again on the
 * whole one. Region builds take their own read and share only the PDF step.
 */
#include "capture/context/ContextBuilder.h"

#include "capture/elements/AccessibilityCoordinates.h"
#include "model/TextHelpers.h"
#include "sources/PDFSourceAdapter.h"

namespace plim {

// The source, screens and clock are held by reference and must outlive the builder, as must any
// function returned by a staged build that is still to be called.
ContextBuilder::ContextBuilder(ContextBuilderObservationSource& source, const Screens& screens,
    const Clock& clock, const PDFSourceAdapter* pdfAdapter)
    : m_source(source)
    , m_screens(screens)
    , m_clock(clock)
    , m_pdfAdapter(pdfAdapter)
{
}

ContextBuilder::Result ContextBuilder::buildElement(
    Point point, std::optional<double> plimMoment, bool preferAimed) const
{
    std::optional<AXObservation> observation = m_source.observe(point, preferAimed, messagingTimeout);
    if (!observation)
        return BuildError::notTrusted();
    return elementFrom(std::move(*observation), point, plimMoment, preferAimed, m_clock.now());
}

ContextBuilder::Staged ContextBuilder::buildElementStaged(
    Point point, std::optional<double> plimMoment, bool preferAimed) const
{
    ContextBuilderObservationSource::Staged first
        = m_source.observeStaged(point, preferAimed, messagingTimeout);
    if (!first.observation)
        return Staged { BuildError::notTrusted(), {} };
    // Taken once after the first read and shared by every build below, so an item rebuilt with its
    // player bears the same time as the first one. Only the patient second read in elementFrom
    // stamps a new time.
    const Date capturedAt = m_clock.now();
    Result result = elementFrom(std::move(*first.observation), point, plimMoment, preferAimed, capturedAt);
    if (!first.rest)
        return Staged { std::move(result), {} };
    // If this read gives nothing either, the first error stands.
    if (std::holds_alternative<BuildError>(result)) {
        // Nothing to plim yet: what a player would bring is not left for later.
        if (std::optional<AXObservation> whole = first.rest())
            result = elementFrom(std::move(*whole), point, plimMoment, preferAimed, capturedAt);
        return Staged { std::move(result), {} };
    }
    // The plim keeps the moment of its key whenever its player is found.
    auto later = [this, rest = std::move(first.rest), point, plimMoment, preferAimed,
                     capturedAt]() -> std::optional<Result> {
        std::optional<AXObservation> whole = rest();
        if (!whole)
            return std::nullopt;
        return elementFrom(std::move(*whole), point, plimMoment, preferAimed, capturedAt);
    };
    return Staged { std::move(result), std::move(later) };
}

ContextBuilder::Result ContextBuilder::elementFrom(AXObservation read, Point point,
    std::optional<double> plimMoment, bool preferAimed, Date capturedAt) const
{
    std::optional<AXObservation> observation = std::move(read);
    observation->plimMoment = plimMoment;
    std::optional<ContextItem> built = item(*observation, capturedAt);
    // Both conditions are needed: a read that already gave an item is kept even if some messages
    // went unanswered, and an empty read that was fully answered would only be empty again.
    if (!built && observation->unanswered) {
        // A busy application answers late, not never: given longer, it is read after all.
        if (std::optional<AXObservation> again = m_source.observe(point, preferAimed, patientMessagingTimeout)) {
            observation = std::move(again);
            // The new observation replaces the old one together with its plim moment, so the
            // moment must be set again before the item is built. If the second read fails, the
            // first observation stays and supplies the failure reason.
            observation->plimMoment = plimMoment;
            built = item(*observation, m_clock.now());
        }
    }
    if (!built)
        return failureReason(*observation);
    enrichPDF(*built);

    // A selection of nothing but blanks does not count. A real one is the content by itself, so
    // the result carries no rectangles, media or whole text.
    const bool hasSelection = observation->selectedText && trimmedOrNil(*observation->selectedText);
    if (hasSelection)
        return Built { std::move(*built), std::nullopt, std::nullopt, std::nullopt, std::nullopt };

    auto toScreen = [this](const Rect& rect) { return AccessibilityTarget::appKitRect(m_screens, rect); };
    // The size check runs on the frame as read, before conversion. A frame that is too small
    // leaves visible empty, and with it the image rectangle and the replacement for a player's
    // element.
    std::optional<Rect> visible = usableFrame(observation->visibleFrame);
    if (visible)
        visible = toScreen(*visible);
    std::optional<Rect> element;
    if (observation->pointed && observation->pointed->frame)
        element = toScreen(*observation->pointed->frame);
    // A player's element is often a thin control; its visible part is what shows the media.
    if (observation->media && visible)
        element = visible;
    const std::optional<Rect> image = isPicture(*observation) ? visible : std::nullopt;
    return Built { std::move(*built), element, image, visible, observation->media, observation->wholeText };
}

ContextBuilder::Result ContextBuilder::buildRegion(const Rect& rect, const std::optional<Rect>& box) const
{
    const std::optional<ContextBuilderObservationSource::RegionObservation> read
        = m_source.observeRegion(box, rect, messagingTimeout);
    if (!read)
        return BuildError::notTrusted();
    std::optional<ContextItem> built = regionItem(read->observation, read->capture, m_clock.now());
    if (!built) {
        // No capture, or a root without children, means the application exposed no tree to read.
        // With children present the tree was there but held nothing usable, which is a different
        // error for the user.
        if (!read->capture || read->capture->root.children.empty())
            return BuildError::appNotAccessible(read->observation.appName);
        return BuildError::nothingReadable(read->observation.appName);
    }
    built->source.regionBounds = rect.standardized();
    enrichPDF(*built);
    // The region stands for both the element and the visible part, exactly as passed in, while the
    // item's source keeps the standardized form. A region has no picture rectangle and no media.
    return Built { std::move(*built), rect, std::nullopt, rect, std::nullopt, read->observation.wholeText };
}

void ContextBuilder::enrichPDF(ContextItem& item) const
{
    SourceContext& context = item.source;
    if (m_pdfAdapter == nullptr || !PDFSourceAdapter::isPDFDocument(context))
        return;
    // The dereference relies on isPDFDocument holding only for a context that has a document URL.
    // Without metadata the item stays as it was, its kind included.
    const std::optional<PDFSourceAdapter::Metadata> metadata = m_pdfAdapter->metadata(*context.documentURL);
    if (!metadata)
        return;
    context.kind = SourceContext::Kind::pdf;
    // The title already in the context survives when the PDF has none; page count and abstract are
    // assigned as the metadata gives them.
    if (metadata->title)
        context.documentTitle = metadata->title;
    context.pdfPageCount = metadata->pageCount;
    context.abstract = metadata->abstract;
}

} // namespace plim
