#pragma once

#include "app/control/AimReaderTargeting.h"
#include "app/control/ContextBuilderContextSource.h"
#include "app/control/ContextCaptureCoordinator.h"
#include "app/control/HotkeyRoutes.h"
#include "app/control/PermissionWatcher.h"
#include "capture/targeting/AccessibilityObservationSource.h"
#include "capture/targeting/AimCache.h"
#include "capture/targeting/AimReader.h"
#include "capture/context/ContextBuilder.h"
#include "capture/elements/EventPointerNudge.h"
#include "capture/targeting/MediaFollowUp.h"
#include "capture/media/MediaSliders.h"
#include "capture/parser/ParserRoleRules.h"
#include "capture/targeting/PlayerReveal.h"
#include "capture/targeting/PointObserver.h"
#include "capture/scrolling/RegionCapture.h"
#include "capture/targeting/RegionObserver.h"
#include "capture/targeting/RegionReadingState.h"
#include "capture/media/SliderMemory.h"
#include "capture/parser/TextLineNodes.h"
#include "sources/PDFSourceAdapter.h"

#include <QMetaObject>

namespace plim {

class AppEnvironment;

// The capture side of the program over the service container: the reads of other applications
// (aim reads, point and region observations, the live region reading), the context builder with
// its PDF adapter, the region capture, the capture coordinator with its aim controller, and the
// watcher that runs the aim exactly while the Accessibility permission is granted. It is what the
// hot keys reach: the copy keys plim, the paste key plims and pastes, the region key anchors a
// region, Escape drops the aim, the comment key picks a comment target for comment mode once it
// is given (`coordinator().setCommentHandler`). The menu bar's coordinator owns it and routes
// those keys here. The coordinator and the watcher open the permission guide through the
// container's route, and the watcher hears from the container when the guide opens and closes.
//
// Main thread only. Made once the container has started (startObserving is called here); the
// container and its facilities must outlive it. Dropping it stops the aim, its monitors and the
// watcher's timers.
class CaptureControllers final {
public:
    explicit CaptureControllers(AppEnvironment& env);
    ~CaptureControllers();
    CaptureControllers(const CaptureControllers&) = delete;
    CaptureControllers& operator=(const CaptureControllers&) = delete;

    void capture(HotkeyRoutes::Picture picture, std::optional<Point> at);
    void captureAndPaste(std::optional<Point> at);
    void comment();
    void anchorRegion(std::optional<Point> at);
    void resetAim();

    ContextCaptureCoordinator& coordinator() { return m_coordinator; }
    const ContextBuilder& builder() const { return m_builder; }
    PlimContextSource& contexts() { return m_contexts; }
    RegionCapture& regionCapture() { return m_regionCapture; }
    AimReader& aimReader() { return m_reader; }
    PermissionWatcher& permissionWatcher() { return m_watcher; }
    // What the live region reading gathered, for the desktop benchmark.
    const RegionReadingState& regionState() const { return m_regionState; }

private:
    AppEnvironment& m_env;
    ParserRoleRules m_roleRules;
    AimCache m_cache;
    SliderMemory m_memory;
    EventPointerNudge m_nudge;
    MediaSliders m_sliders;
    PlayerReveal m_reveal;
    MediaFollowUp m_followUp;
    TextLineNodes m_lines;
    RegionReadingState m_regionState;
    PointObserver m_points;
    RegionObserver m_regions;
    AccessibilityObservationSource m_observations;
    PDFSourceAdapter m_pdf;
    ContextBuilder m_builder;
    ContextBuilderContextSource m_contexts;
    RegionCapture m_regionCapture;
    AimReader m_reader;
    AimReaderTargeting m_targeting;
    ContextCaptureCoordinator m_coordinator;
    PermissionWatcher m_watcher;
    QMetaObject::Connection m_guideOpenings;
};

} // namespace plim
