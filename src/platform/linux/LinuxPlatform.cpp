/*
 * Builds the X11 backends in one constructor and bundles them into the `Platform` that callers
 * receive. On the way it renames the old settings file, maps native pixels to accessibility points
 * for hot keys and input events, and logs what the display lacks. Members are initialised in the
 * order the header declares them, so the log exists before the settings move and the screens
 * before the mappings. The scheduler's input pump calls back into the hot keys and is taken out
 * again at destruction.
 */
#include "platform/linux/LinuxPlatform.h"

#include "platform/FormerFileName.h"
#include "platform/linux/AtspiX11WindowStack.h"
#include "platform/linux/X11ScreenGeometry.h"

#include <iostream>

namespace plim {

namespace {

// Native pixels of the root window and the accessibility space, as the screens see them now: the
// origin is the first monitor's corner, and one point is `scale` pixels.
X11PointMapping pointMapping(const X11Screens& screens)
{
    // Without a monitor the corner falls back to (0, 0), so a mapping still gives a point.
    const auto origin = [&screens](const X11ScreenGeometry& geometry) {
        return geometry.monitors().empty() ? QPointF()
                                           : QPointF(geometry.monitors().front().geometry.topLeft());
    };
    // Both lambdas keep a reference to `screens`, which must outlive the mapping. They ask for the
    // geometry at each call, so a changed layout or scale applies to the next point.
    X11PointMapping mapping;
    // With a first monitor at (1920, 0) and scale 2, native (2120, 100) becomes point (100, 50);
    // `toNative` turns it back by multiplying first and adding the corner after.
    mapping.toAccessibility = [&screens, origin](QPointF native) {
        const X11ScreenGeometry geometry = screens.geometry();
        const QPointF corner = origin(geometry);
        return Point { (native.x() - corner.x()) / geometry.scale(),
            (native.y() - corner.y()) / geometry.scale() };
    };
    mapping.toNative = [&screens, origin](Point point) {
        const X11ScreenGeometry geometry = screens.geometry();
        const QPointF corner = origin(geometry);
        return QPointF(point.x * geometry.scale() + corner.x(), point.y * geometry.scale() + corner.y());
    };
    return mapping;
}

// The settings file of the former application id becomes the present one's before it is read.
const QString& movedOverSettings(const QString& configDirectory, Log& log)
{
    const QString path = configDirectory + QLatin1Char('/') + QLatin1String(Log::subsystem) + QStringLiteral(".json");
    const QString formerPath = configDirectory + QLatin1Char('/') + FormerFileName::formerIdentifier + QStringLiteral(".json");
    const FormerFileName::Outcome outcome = FormerFileName::moveOver(formerPath, path);
    Logger logger(log, QStringLiteral("defaults"));
    // Any outcome other than `moved` or `failed` passes without a log line.
    if (outcome == FormerFileName::Outcome::moved) {
        logger.info(QStringLiteral("moved the settings from ") + formerPath + QStringLiteral(" to ") + path);
    } else if (outcome == FormerFileName::Outcome::failed) {
        logger.error(QStringLiteral("could not move the settings from ") + formerPath + QStringLiteral(" to ") + path
            + QStringLiteral("; they stay there"));
    }
    // Handing the argument back lets the move sit inside the initialiser of `m_defaults`, so it is
    // done before the store is opened. The reference stays valid because `options` lives through
    // the constructor.
    return configDirectory;
}

} // namespace

LinuxPlatform::LinuxPlatform(Options options)
    : m_log(std::cerr, options.minimumLogLevel)
    , m_defaults(JsonFileDefaultsStore::openStandard(movedOverSettings(options.configDirectory, m_log), m_log))
    , m_accessibility(std::make_unique<AtspiX11WindowStack>())
    , m_screens(m_connection, m_rootEvents)
    , m_firstFrame(m_screens)
    , m_windowHints(m_connection)
    , m_markStacking(m_connection, m_rootEvents)
    , m_hotKeys({}, pointMapping(m_screens))
    , m_workspace(m_connection, m_rootEvents)
    , m_screenCapture(m_connection, m_screens)
    , m_eventSystem({}, pointMapping(m_screens))
    , m_platform { m_clock, m_scheduler, m_log, m_defaults, m_accessibility, m_workspace, m_eventSystem,
        m_screens, m_permissions, m_pasteboard, m_hotKeys, m_screenCapture, m_sleeper, m_pointerDevices,
        m_desktopScrollSettings }
{
    // A frame about to be drawn lets a hot key that has arrived act first.
    m_scheduler.setInputPump([this] { return m_hotKeys.handlePendingPresses(); });
    Logger log(m_log, QStringLiteral("app"));
    if (!m_hotKeys.isAvailable()) {
        log.error(QStringLiteral("global hot keys are not available on this display"));
    }
    if (!m_eventSystem.isAvailable()) {
        log.error(QStringLiteral("input events are not available on this display"));
    }
    if (!m_pointerDevices.isAvailable()) {
        log.error(QStringLiteral("input device properties are not available on this display"));
    }
}

LinuxPlatform::~LinuxPlatform()
{
    // The pump captures `this`, and the scheduler, declared before the hot keys, is destroyed
    // after them; left in place, the pump could reach hot keys that are gone.
    m_scheduler.setInputPump({});
}

bool LinuxPlatform::finishBackgroundWork(double seconds)
{
    // Refusing comes first, so that the wait below is not spent on requests to other applications.
    m_accessibility.refuseRequests();
    return m_scheduler.finishBackgroundWork(seconds);
}

} // namespace plim
