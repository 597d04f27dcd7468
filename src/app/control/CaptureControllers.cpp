/*
 * Wires the capture side together and passes the hot keys on to it. The constructor hands each
 * member references to the platform's services and to members made before it, so the readers share
 * one cache, one slider memory and one region state. Key calls then go to the coordinator or its
 * aim controller, while the permission watcher starts and stops that same aim through callbacks.
 */
#include "app/control/CaptureControllers.h"

#include "app/control/AppEnvironment.h"
#include "app/control/PeekRegionReading.h"
#include "capture/context/ContentClassifierFileType.h"
#include "capture/targeting/RegionPeek.h"
#include "platform/Scheduler.h"

namespace plim {

namespace {

// Audio and video files, judged by the extension of the address alone.
bool isMediaAddress(const QUrl& url)
{
    // An address whose extension gives no type counts as not media.
    const std::optional<ContentClassifier::FileType> type = ContentClassifier::FileType::of(url);
    return type && (type->isAudio || type->isMovie);
}

} // namespace

// Members are built in the order the header declares them, not the order written here, so a member
// must stay declared below everything it is given. Destruction runs the other way, so the watcher
// and the coordinator go before the readers they call. The empty last field of CaptureServices is
// the comment handler, which the coordinator tests before calling.
CaptureControllers::CaptureControllers(AppEnvironment& env)
    : m_env(env)
    , m_cache(env.platform().scheduler)
    , m_memory(env.platform().scheduler)
    , m_nudge(env.platform().eventSystem)
    , m_sliders(MediaSliders::Facilities { env.platform().accessibility, env.platform().workspace,
          env.platform().clock, env.platform().sleeper, m_memory })
    , m_reveal(PlayerReveal::Facilities { env.platform().accessibility, env.platform().workspace,
          env.platform().screens, env.platform().eventSystem, env.platform().clock, env.platform().sleeper,
          m_nudge, m_roleRules })
    , m_followUp(MediaFollowUp::Facilities { env.platform().accessibility, env.platform().workspace,
          env.platform().screens, env.platform().eventSystem, env.platform().clock, env.platform().scheduler,
          env.platform().sleeper, m_nudge, m_sliders, m_memory, m_cache, isMediaAddress })
    , m_lines(env.platform().accessibility)
    , m_regionState(env.platform().scheduler.main())
    , m_points(PointObserver::Facilities { env.platform().accessibility, env.platform().workspace,
          env.platform().screens, env.platform().clock, env.platform().sleeper, env.switches(), m_roleRules,
          m_cache, m_sliders, m_memory, m_reveal, isMediaAddress,
          [this](const AXObservation& observation) {
              // The deeper read is worth it only where the builder would find something to plim.
              return ContextBuilder::item(observation, m_env.platform().clock.now()).has_value();
          },
          [this](Point screenPoint) { m_followUp.revealInBackground(screenPoint); } })
    , m_regions(RegionObserver::Facilities { env.platform().accessibility, env.platform().workspace,
          env.platform().screens, env.platform().clock, env.platform().sleeper, m_regionState, &m_lines, &env.platform().log })
    , m_observations(m_points, m_regions, env.platform().screens)
    , m_pdf(env.platform().scheduler)
    , m_builder(m_observations, env.platform().screens, env.platform().clock, &m_pdf)
    , m_contexts(m_builder, env.platform().screens)
    , m_regionCapture(env.platform().screenCapture, env.platform().clock, env.platform().scheduler)
    , m_reader(AimReader::Facilities { env.platform().accessibility, env.platform().workspace,
          env.platform().screens, env.platform().clock, env.switches(), m_roleRules, m_cache, m_memory,
          m_followUp })
    , m_targeting(m_reader,
          RegionAutoscroller::Facilities { env.platform().accessibility, env.platform().workspace,
              env.platform().screens, env.platform().screenCapture, env.platform().scheduler,
              env.platform().clock, &env.platform().log },
          env.platform().eventSystem,
          [this](Point anchor, std::function<void(const std::vector<Rect>&)> onBlocks) {
              // Runs when the targeting asks for a reading, not during construction. The reading
              // gets the same m_regionState and m_lines as m_regions, so both work on one state.
              const Platform& platform = m_env.platform();
              return std::make_unique<PeekRegionReading>(std::make_unique<RegionPeek>(
                  RegionPeek::Facilities { platform.accessibility, platform.workspace, platform.screens,
                      platform.clock, platform.scheduler, m_regionState, &m_lines, &platform.log },
                  anchor, std::move(onBlocks)));
          })
    , m_coordinator(env,
          CaptureServices { m_targeting, m_contexts, m_regionCapture,
              [&env](Permission permission) { env.openPermissionGuide(permission); }, {} })
    , m_watcher(env.platform(), env.permissions(), env.settings(), env.switches(),
          PermissionWatcher::Targets {
              .startAim = [this] { m_coordinator.aim().start(); },
              .stopAim = [this] { m_coordinator.aim().stop(); },
              .isGuideOpen = [&env] { return env.isPermissionGuideOpen(); },
              .openGuide = [&env](Permission permission) { env.openPermissionGuide(permission); },
          })
{
    // The connection has no receiver object that could end it, so its handle is kept for the
    // destructor.
    m_guideOpenings = QObject::connect(&env, &AppEnvironment::permissionGuideOpenChanged,
        [this](bool open) { m_watcher.guideOpenChanged(open); });
    // Comes last, when the coordinator behind the watcher's callbacks exists and guide changes
    // already reach the watcher.
    m_watcher.startObserving();
}

CaptureControllers::~CaptureControllers()
{
    // The container outlives this object: a later signal would otherwise call into a destroyed
    // watcher.
    QObject::disconnect(m_guideOpenings);
    // Done in the body, while the members the aim works with are all still alive.
    m_coordinator.aim().stop();
}

// A held selection decides the target first; without one the coordinator reads at the given place,
// or at the pointer when there is none.
void CaptureControllers::capture(HotkeyRoutes::Picture picture, std::optional<Point> at)
{
    m_coordinator.capture(picture, at);
}

void CaptureControllers::captureAndPaste(std::optional<Point> at)
{
    m_coordinator.captureAndPaste(at);
}

void CaptureControllers::comment()
{
    m_coordinator.comment();
}

// Goes straight to the aim controller, since anchoring copies nothing.
void CaptureControllers::anchorRegion(std::optional<Point> at)
{
    m_coordinator.aim().anchorRegion(at);
}

void CaptureControllers::resetAim()
{
    m_coordinator.aim().reset();
}

} // namespace plim
