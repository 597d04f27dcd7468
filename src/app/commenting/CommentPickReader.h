#pragma once

#include "app/commenting/CommentorController.h"
#include "app/control/CommentPick.h"
#include "effects/ToastOverlay.h"
#include "security/Permission.h"

#include <functional>
#include <memory>
#include <optional>

namespace plim {

class Clock;
class ContextFormatter;
class PlimContextSource;
class RegionCapture;
class Scheduler;
class Screens;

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
    };

    explicit CommentPickReader(Services services);

    std::optional<PendingComment> read(const CommentPick& pick);

    // A screenshot of `rect` (screen space) on the screen holding its centre; none, after the
    // capture toast, when no screen holds it or the capture cannot be asked for.
    std::shared_ptr<CommentScreenshot> startScreenshot(const Rect& rect);

    // Runs of white space become one space; at most 200 characters, the last an ellipsis; none
    // when nothing is left.
    static std::optional<QString> excerpt(const QString& text);

private:
    Services m_services;
};

} // namespace plim
