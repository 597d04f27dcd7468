/*
 * Canned answers stand in for the desktop: a test sets an observation or a region, runs the
 * context builder against PreparedReads and then checks the arguments it recorded. The free
 * helpers make the values to put in and take results apart, so that element() feeds observing(),
 * and sourceOf() runs the builder on the outcome at the fixed capturedAt. The asked fields keep
 * the latest call only, and point and region reads share askedTimeout.
 */
#pragma once

#include "capture/context/ContextBuilder.h"

#include <QString>

#include <optional>
#include <variant>

// Prepared reads and observations for the context builder's tests.
namespace plim::test {

// Hands the builder prepared reads and remembers what it was asked.
class PreparedReads final : public ContextBuilderObservationSource {
public:
    std::optional<AXObservation> observation;
    std::optional<RegionObservation> region;
    std::optional<Point> askedPoint;
    std::optional<bool> askedPreferAimed;
    std::optional<float> askedTimeout;
    std::optional<Rect> askedBox;

    std::optional<AXObservation> observe(Point point, bool preferAimed, float messagingTimeout) override
    {
        askedPoint = point;
        askedPreferAimed = preferAimed;
        askedTimeout = messagingTimeout;
        return observation;
    }
    // With `staged`, observeStaged() hands `observation` with a rest that gives `rest`.
    bool staged = false;
    std::optional<AXObservation> rest;
    Staged observeStaged(Point point, bool preferAimed, float messagingTimeout) override
    {
        // Goes through observe(), so a staged read records its arguments just as a plain one does.
        Staged result { observe(point, preferAimed, messagingTimeout), {} };
        // The lambda holds `this` and looks at `rest` only when called, so a test may still change
        // `rest` later, but this object must outlive the result.
        if (staged)
            result.rest = [this] { return rest; };
        return result;
    }
    std::optional<RegionObservation> observeRegion(
        const std::optional<Rect>& box, const Rect&, float messagingTimeout) override
    {
        askedBox = box;
        askedTimeout = messagingTimeout;
        return region;
    }
};

// A null role or value leaves that field unset, which is not the same as an empty string.
inline AXNodeSnapshot element(const char* role, const char* value = nullptr)
{
    AXNodeSnapshot snapshot;
    if (role != nullptr)
        snapshot.role = QString::fromLatin1(role);
    if (value != nullptr)
        snapshot.value = QString::fromUtf8(value);
    return snapshot;
}

inline AXObservation observing(std::optional<AXNodeSnapshot> pointed)
{
    AXObservation observation;
    observation.appName = QStringLiteral(" Editor ");
    observation.bundleIdentifier = QStringLiteral(" org.example.editor");
    observation.windowTitle = QStringLiteral(" notes.txt ");
    observation.pointed = std::move(pointed);
    return observation;
}

inline MediaObservation mediaAt(std::optional<double> position, std::optional<double> duration = std::nullopt)
{
    MediaObservation media;
    media.positionSeconds = position;
    media.durationSeconds = duration;
    return media;
}

inline const Date capturedAt { 1'800'000'000 };

inline std::optional<SourceContext> sourceOf(const AXObservation& observation)
{
    const std::optional<ContextItem> item = ContextBuilder::item(observation, capturedAt);
    if (!item)
        return std::nullopt;
    return item->source;
}

// std::get throws std::bad_variant_access when the item holds something other than text.
inline QString textOf(const ContextItem& item)
{
    return std::get<ContextItem::TextContent>(item.content).text;
}

} // namespace plim::test
