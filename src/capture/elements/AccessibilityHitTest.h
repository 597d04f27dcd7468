#pragma once

#include "capture/elements/AccessibilityTargetHitResult.h"
#include "model/Point.h"
#include "platform/Accessibility.h"
#include "platform/ProcessId.h"
#include "platform/Workspace.h"

#include <optional>

namespace plim::AccessibilityTarget {

// The element under a point (accessibility space), asked of `root` (the system-wide element at
// every call site).
// - The desktop that cannot complete the hit test gives `busy`, unless a target is given.
// - A hit on one of this program's own windows that is neither a sheet, a standard window nor a
//   dialog (a floating panel, an overlay) is dropped; a hit on an own element outside any window
//   stays.
// - With a target process, a hit in another process falls back to the target's windows: the
//   first whose frame holds the point. The target's application element is asked with the root's
//   messaging time-out, so the fallback is bounded like the hit test.
// Synchronous; never throws.
HitResult hitTest(Accessibility& accessibility, const Workspace& workspace, const AXUIElement& root,
    std::optional<ProcessId> target, Point point);

} // namespace plim::AccessibilityTarget
