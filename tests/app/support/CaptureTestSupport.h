#pragma once

#include "AimTestSupport.h"
#include "PlimSamples.h"

#include "app/control/ContextCaptureCoordinator.h"
#include "app/control/PlimContextSource.h"
#include "capture/scrolling/RegionCapture.h"
#include "platform/sim/LogEntry.h"

#include <deque>
#include <functional>
#include <vector>

namespace plim::test {

// Contexts as a test scripts them: each build answers the next queued result (the last one
// again when the queue runs dry), and every request is kept.
class FakeContextSource final : public PlimContextSource {
public:
    struct ElementRequest {
        Point point;
        double moment;
        bool outlined;
    };
    struct RegionRequest {
        Rect rect;
        std::optional<Rect> box;
    };

    std::deque<ContextBuilder::Result> results;
    std::vector<ElementRequest> elementRequests;
    std::vector<RegionRequest> regionRequests;

    ContextBuilder::Result buildElement(Point point, double moment, bool outlined) override
    {
        elementRequests.push_back(ElementRequest { point, moment, outlined });
        return next();
    }
    // What a staged build leaves for after the clipboard write (none: nothing), and how many ran.
    std::function<std::optional<ContextBuilder::Result>()> rest;
    int restsRun = 0;
    ContextBuilder::Staged buildElementStaged(Point point, double moment, bool outlined) override
    {
        ContextBuilder::Staged staged { buildElement(point, moment, outlined), {} };
        if (rest) {
            staged.rest = [this] {
                ++restsRun;
                return rest();
            };
        }
        return staged;
    }
    ContextBuilder::Result buildRegion(const Rect& rect, const std::optional<Rect>& box) override
    {
        regionRequests.push_back(RegionRequest { rect, box });
        return next();
    }

private:
    ContextBuilder::Result next()
    {
        if (results.empty()) {
            return ContextBuilder::BuildError::nothingReadable(std::nullopt);
        }
        ContextBuilder::Result result = results.front();
        if (results.size() > 1) {
            results.pop_front();
        }
        return result;
    }
};

inline ContextBuilder::Built builtText(QString text, std::optional<Rect> frame = Rect(100, 500, 300, 40),
    std::optional<Rect> visible = std::nullopt)
{
    ContextItem item = textPlim(std::move(text));
    return ContextBuilder::Built { std::move(item), frame, std::nullopt, visible, std::nullopt };
}

// A picture element: its frame to photograph, its description when it has one.
inline ContextBuilder::Built builtPicture(std::optional<QString> alt, Rect frame = Rect(600, 300, 200, 150))
{
    ContextItem item = textPlim(QString());
    item.source.selection.reset();
    item.source.imageAlt = alt;
    item.source.kind = SourceContext::Kind::element;
    item.content = ContextItem::TextContent { alt.value_or(QString()) };
    return ContextBuilder::Built { std::move(item), frame, frame, frame, std::nullopt };
}

// The whole capture road on the simulated desktop over scripted contexts: the container
// (history kept), the coordinator, a fake desktop of rectangles for the aim, the simulated
// screen capture, and records of the permission guide and comment mode.
class CaptureTestBed {
public:
    static inline const std::map<QString, DefaultsValue> keepHistory
        = { { QStringLiteral("clipboard.historyConsent"), QStringLiteral("keep") } };

    explicit CaptureTestBed(std::map<QString, DefaultsValue> defaults = keepHistory)
        : fixture(std::move(defaults))
    {
        fixture.sim->permissions().setScreenCaptureGranted(true);
        environment = fixture.makeEnvironment();
        environment->start();
        regionCapture = std::make_unique<RegionCapture>(
            fixture.sim->screenCapture(), fixture.sim->clock(), fixture.sim->scheduler());
        coordinator = std::make_unique<ContextCaptureCoordinator>(*environment,
            CaptureServices { targeting, contexts, *regionCapture,
                [this](Permission permission) { guideOpenings.push_back(permission); },
                [this](const CommentPick& pick) { comments.push_back(pick); } });
        coordinator->aim().start();
    }

    ~CaptureTestBed()
    {
        // Effects still fading hold overlay panels: let them finish while the desktop exists.
        fixture.advance(10);
        coordinator.reset();
        environment.reset();
    }

    sim::SimEventSystem& events() { return fixture.sim->eventSystem(); }
    sim::SimPasteboard& pasteboard() { return fixture.sim->pasteboard(); }
    AppSettings& settings() { return environment->settings(); }
    void advance(double seconds) { fixture.advance(seconds); }

    void pointerAt(Point screen)
    {
        events().injectMouse(InputEventType::mouseMoved, toAccessibilitySpace(screen, 900));
    }
    // Holds the aim modifier at `point` until aiming.
    void aimAt(Point point)
    {
        pointerAt(point);
        events().injectFlagsChanged(AimTestBed::leftOption);
        advance(0.15);
    }

    QString boardText() const
    {
        const auto items = fixture.sim->pasteboard().contents();
        if (items.isEmpty()) {
            return {};
        }
        return QString::fromUtf8(items.front().data.value(QStringLiteral("public.utf8-plain-text")));
    }
    bool boardHasPicture() const
    {
        for (const auto& item : fixture.sim->pasteboard().contents()) {
            if (item.types.contains(QStringLiteral("public.png"))) {
                return true;
            }
        }
        return false;
    }
    const std::vector<QString>& toasts() const { return fixture.announcer.messages(); }
    bool logged(const QString& message) const
    {
        for (const auto& entry : fixture.sim->log().entries()) {
            if (entry.message == message) {
                return true;
            }
        }
        return false;
    }
    int postedCopies() const
    {
        int copies = 0;
        for (const auto& posted : fixture.sim->eventSystem().postedEvents()) {
            if (posted.event.type == InputEventType::keyDown && posted.event.keyCode == 8) {
                ++copies;
            }
        }
        return copies;
    }

    StartupFixture fixture;
    std::unique_ptr<AppEnvironment> environment;
    FakeAimTargeting targeting;
    FakeContextSource contexts;
    std::unique_ptr<RegionCapture> regionCapture;
    std::vector<Permission> guideOpenings;
    std::vector<CommentPick> comments;
    std::unique_ptr<ContextCaptureCoordinator> coordinator;
};

} // namespace plim::test
