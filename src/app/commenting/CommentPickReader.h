#pragma once

#include "app/commenting/CommentPinsOverlay.h"
#include "app/commenting/CommentorController.h"
#include "app/control/CommentPick.h"
#include "effects/ToastOverlay.h"
#include "security/Permission.h"

#include <functional>
#include <memory>
#include <optional>

namespace plim {

class Accessibility;
class Clock;
class ContextFormatter;
class PlimContextSource;
class RegionCapture;
class Scheduler;
class Screens;
class Workspace;

// Turns what the user picked into a comment being written: the screenshot is started first, so
// it shows the target as it was when picked and is taken while the user types; then the context
// is built and the target filled from it. Failures are told to the user here (toast, permission
// guide) and give none. Main thread.
class CommentPickReader {
public:
    static constexpr int excerptLimit = 200;

    struct Services {
        PlimContextSource& contexts;
        RegionCapture& regionCapture;
        const Screens& screens;
        const Clock& clock;
        Scheduler& scheduler;
        const ContextFormatter& formatter;
        std::function<void(Permission)> openPermissionGuide;
        std::function<void(const QString&, ToastOverlay::Style)> toast;
        Accessibility& accessibility;
        const Workspace& workspace;
        // The element under a point, as the aim outline shows it.
        CommentPinsOverlay::AimedElement aimedElement;
    };

    // Reads of other applications made while the editor waits: short, so a hung application
    // holds the editor back by at most this much per read.
    static constexpr float probeTimeout = 0.15f;

    explicit CommentPickReader(Services services);

    std::optional<PendingComment> read(const CommentPick& pick);

    // A screenshot of `rect` (screen space) on the screen holding its centre; none, after the
    // capture toast, when no screen holds it or the capture cannot be asked for.
    std::shared_ptr<CommentScreenshot> startScreenshot(const Rect& rect);

    // Runs of white space become one space; at most 200 characters, the last an ellipsis; none
    // when nothing is left.
    static std::optional<QString> excerpt(const QString& text);

private:
    // The window holding a region: what lies at its centre, else near its top-left corner, else
    // near its bottom-right one.
    std::optional<AXUIElement> regionWindow(const Rect& rect);
    // Process id, role, frame and window of an element, read with the short time-out.
    std::optional<PinElementState> probe(const AXUIElement& element);

    Services m_services;
};

} // namespace plim
