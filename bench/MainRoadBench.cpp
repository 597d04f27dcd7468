// The two latencies a user feels on the main road, measured on the real desktop: from the copy
// key to the clipboard holding the plim, and from a pointer move to the outline framing the new
// element. The program's own services run in this process on the real X11 and AT-SPI backends
// (built as the program builds them), against the project's Qt sample window; keys and pointer
// moves are posted through the event system (XTest), so they travel through the X server exactly
// as a user's would, and the end of each measurement is read from the program's own state.
//
// Needs the virtual desktop: run it as scripts/vdesk build/bench/MainRoadBench (it starts openbox
// there when no window manager runs). Without a display, accessibility bus or window manager it
// says so and measures nothing. The figures are mostly waiting on other processes (each
// accessibility read is a D-Bus round trip to the sample), so the machine's load shows in them.
#include "app/launch/AppDelegate.h"
#include "app/control/CaptureControllers.h"
#include "app/control/ContextHUDController.h"
#include "app/control/PlatformEffects.h"
#include "effects/AccessibilityAnnouncer.h"
#include "effects/QtTextMeasurer.h"
#include "AccessibilityLookups.h"
#include "platform/Accessibility.h"
#include "platform/Pasteboard.h"
#include "platform/Scheduler.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/TempDataRoot.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#ifndef PLIM_QT_SAMPLE
// Built without the tests, there is no sample window to measure.
#define PLIM_QT_SAMPLE ""
#endif

namespace plim {
namespace {

using bench::childWithRole;
using bench::stringOf;

using Steady = std::chrono::steady_clock;

// Virtual key codes as the settings store them: left Option (Alt_L here) and C.
constexpr std::uint16_t leftOptionKey = 58;
constexpr std::uint16_t copyKey = 8;
constexpr int settleMilliseconds = 10000;

// No screen reader to speak to in a benchmark.
class SilentAnnouncer final : public AccessibilityAnnouncer {
public:
    void announce(const QString&, AnnouncementPriority) override { }
};

// The program, as `main` assembles it, over a throw-away data root.
struct Program {
    test::TempDataRoot root;
    std::unique_ptr<LinuxPlatform> desktop;
    SilentAnnouncer announcer;
    QtTextMeasurer measurer;
    std::unique_ptr<PlatformEffects> effects;
    CaptureControllers* controllers = nullptr;
    std::unique_ptr<AppDelegate> delegate;
    QProcess windowManager;
    QProcess sample;
    // Where the label and the text view are, in the accessibility space.
    Point labelPoint;
    Point textPoint;

    const Platform& platform() const { return desktop->platform(); }
    EventSystem& events() const { return platform().eventSystem; }
    PointerAimController& aim() const { return controllers->coordinator().aim(); }
};

Program* program = nullptr;

// Runs the event loop until `done` holds or the deadline passes. Once the program runs, the loop
// sleeps until something happens (so the end of a measurement is seen on the turn that brings
// it, without spinning beside the program), and a tick on the program's own scheduler wakes it
// now and then so that a deadline is seen even when nothing else happens.
bool waitUntil(const std::function<bool()>& done, int milliseconds = settleMilliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    TaskHandle tick;
    bool ticked = true;
    while (!done()) {
        if (deadline.hasExpired()) {
            tick.cancel();
            return false;
        }
        if (program == nullptr || !program->desktop) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
            continue;
        }
        if (ticked) {
            ticked = false;
            tick = program->platform().scheduler.main().postAfter(0.05, [&ticked] { ticked = true; });
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    tick.cancel();
    return true;
}

// Lets the program's event loop run for `seconds` without waiting on anything in particular.
void idle(double seconds)
{
    bool done = false;
    program->platform().scheduler.main().postAfter(seconds, [&done] { done = true; });
    waitUntil([&done] { return done; });
}

bool postKey(std::uint16_t keyCode, KeyDirection direction, EventFlags flags)
{
    return program->events().postKeyEvent(
        keyCode, direction, flags, EventSourceState::combinedSession, EventTapLocation::hid);
}

bool moveTo(Point point)
{
    return program->events().postMouseMoved(point, EventSourceState::combinedSession, EventTapLocation::hid);
}


std::optional<Point> middleOf(Accessibility& accessibility, const std::optional<AXUIElement>& element)
{
    if (!element) {
        return std::nullopt;
    }
    const AXResult<AXValue> frame = accessibility.copyAttributeValue(*element, QStringLiteral("AXFrame"));
    if (!frame.ok() || !frame->asRect() || frame->asRect()->width() <= 0 || frame->asRect()->height() <= 0) {
        return std::nullopt;
    }
    return Point { frame->asRect()->midX(), frame->asRect()->midY() };
}

// The root window's property as xprop prints it; empty when it cannot be read.
QByteArray rootProperty(const char* name)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), { QStringLiteral("-root"), QString::fromLatin1(name) });
    if (!xprop.waitForStarted(5000) || !waitUntil([&] { return xprop.state() == QProcess::NotRunning; })) {
        xprop.kill();
        xprop.waitForFinished(2000);
        return {};
    }
    return xprop.readAllStandardOutput();
}

// A desktop has a window manager, and the hit test reads its stacking order: without one, the
// program's own overlays (outline, caption, the string of the preview panel) are plain children of
// the root and stand in front of what the pointer aims at. Openbox without key bindings of its
// own, so it takes none of the keys posted here.
bool startWindowManager(Program& state)
{
    if (rootProperty("_NET_SUPPORTING_WM_CHECK").contains("window id")) {
        return true;
    }
    static const QByteArray config = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc"><keyboard></keyboard><mouse></mouse></openbox_config>
)";
    QFile file(state.root.root() + QStringLiteral("/openbox.xml"));
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size()) {
        return false;
    }
    file.close();
    state.windowManager.start(QStringLiteral("openbox"),
        { QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), file.fileName() });
    return state.windowManager.waitForStarted(5000)
        && waitUntil([] { return rootProperty("_NET_SUPPORTING_WM_CHECK").contains("window id"); });
}

// Finds the label and the text view of the sample window through the accessibility bus.
bool findSampleWidgets(Program& state)
{
    Accessibility& accessibility = state.platform().accessibility;
    return waitUntil(
        [&] {
            const AXUIElement application
                = accessibility.createApplication(ProcessId(state.sample.processId()));
            const std::optional<AXUIElement> window = childWithRole(accessibility, application, "AXWindow");
            if (!window) {
                return false;
            }
            const std::optional<Point> label
                = middleOf(accessibility, childWithRole(accessibility, *window, "AXStaticText"));
            const std::optional<Point> text
                = middleOf(accessibility, childWithRole(accessibility, *window, "AXTextArea"));
            if (!label || !text) {
                return false;
            }
            state.labelPoint = *label;
            state.textPoint = *text;
            return true;
        },
        20000);
}

// Builds the program and starts the sample; false (with the reason on standard error) when the
// desktop is not there.
bool setUp(Program& state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != QLatin1String("xcb")
        || QStringLiteral(PLIM_QT_SAMPLE).isEmpty()) {
        std::fputs("MainRoadBench: no X display (run under scripts/vdesk)\n", stderr);
        return false;
    }
    // The user has agreed to keep a history, so each plim takes the whole road, history included.
    if (!QDir().mkpath(state.root.plimConfigDirectory())) {
        return false;
    }
    QFile settings(state.root.plimConfigDirectory() + QStringLiteral("/app.plim.mac.json"));
    if (!settings.open(QIODevice::WriteOnly)
        || settings.write(R"({ "clipboard.historyConsent": { "type": "string", "value": "keep" } })") < 0) {
        return false;
    }
    settings.close();

    // As on a user's desktop, the window manager is there before the program starts.
    program = &state;
    if (!startWindowManager(state)) {
        std::fputs("MainRoadBench: no window manager (openbox) could be started\n", stderr);
        return false;
    }
    state.desktop = std::make_unique<LinuxPlatform>(
        LinuxPlatform::Options { state.root.plimConfigDirectory(), LogLevel::error });
    if (!state.platform().accessibility.isProcessTrusted()) {
        std::fputs("MainRoadBench: no accessibility bus\n", stderr);
        return false;
    }
    state.effects = std::make_unique<PlatformEffects>(state.platform(), state.announcer, state.measurer);
    AppDelegate::Hooks hooks;
    hooks.terminate = [] {};
    hooks.makeControllers = [&state](AppEnvironment& environment) -> std::shared_ptr<HotkeyRoutes> {
        auto controllers = std::make_shared<CaptureControllers>(environment);
        state.controllers = controllers.get();
        return controllers;
    };
    state.delegate = std::make_unique<AppDelegate>(state.platform(), state.effects->environment(),
        AppEnvironment::Options { QCoreApplication::applicationFilePath(), nullptr }, std::move(hooks));
    state.delegate->applicationDidFinishLaunching();
    if (state.controllers == nullptr) {
        std::fputs("MainRoadBench: the program did not start\n", stderr);
        return false;
    }

    state.sample.start(QStringLiteral(PLIM_QT_SAMPLE), {});
    // Shown, and taken over by the window manager: then it is in the stacking order.
    if (!state.sample.waitForStarted(5000)
        || !waitUntil([&] { return state.sample.readAllStandardOutput().contains("ready"); })
        || !waitUntil([] { return rootProperty("_NET_CLIENT_LIST_STACKING").contains("window id"); })) {
        std::fputs("MainRoadBench: the sample window did not show\n", stderr);
        return false;
    }
    if (!findSampleWidgets(state)) {
        std::fputs("MainRoadBench: the sample's label and text view cannot be read\n", stderr);
        return false;
    }
    // The aim runs once the permission watcher has seen the Accessibility permission.
    if (!waitUntil([&] { return state.aim().monitorCount() > 0; })) {
        std::fputs("MainRoadBench: the aim never started\n", stderr);
        return false;
    }
    return true;
}

void tearDown(Program& state)
{
    if (state.delegate) {
        state.delegate->applicationWillTerminate();
    }
    for (QProcess* process : { &state.sample, &state.windowManager }) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    state.delegate.reset();
    state.controllers = nullptr;
}

// Holds the aim modifier over `point` until the outline frames what lies there; the frame, or
// none when it never showed.
std::optional<Rect> aimAt(Point point)
{
    if (!moveTo(point) || !postKey(leftOptionKey, KeyDirection::down, 0)) {
        return std::nullopt;
    }
    if (!waitUntil([] { return program->aim().isAiming() && program->aim().outlinedFrame().has_value(); })) {
        return std::nullopt;
    }
    return program->aim().outlinedFrame();
}

bool releaseAim()
{
    return postKey(leftOptionKey, KeyDirection::up, 0)
        && waitUntil([] { return !program->aim().isAiming() && !program->aim().isArming(); });
}

// The latencies of one run, each measured by hand: the benchmark's own figure is their mean;
// the counters give the median, the spread (min, 90th percentile, max) in milliseconds.
void reportLatencies(benchmark::State& state, std::vector<double> seconds)
{
    if (seconds.empty()) {
        return;
    }
    std::sort(seconds.begin(), seconds.end());
    const auto at = [&seconds](double fraction) {
        return 1000 * seconds[std::size_t(fraction * double(seconds.size() - 1) + 0.5)];
    };
    state.counters["median_ms"] = at(0.5);
    state.counters["min_ms"] = at(0);
    state.counters["p90_ms"] = at(0.9);
    state.counters["max_ms"] = at(1);
}

double secondsBetween(Steady::time_point start, Steady::time_point end)
{
    return std::chrono::duration<double>(end - start).count();
}

void BM_CopyKeyToClipboard(benchmark::State& state)
{
    if (program == nullptr) {
        state.SkipWithError("no virtual desktop");
        return;
    }
    Pasteboard& pasteboard = program->platform().pasteboard;
    ContextCaptureCoordinator& coordinator = program->controllers->coordinator();
    std::vector<double> latencies;
    for (auto _ : state) {
        // Not timed: the pointer on the label, the modifier held until the outline shows.
        if (!aimAt(program->labelPoint)) {
            state.SkipWithError("the label was never outlined");
            releaseAim();
            break;
        }
        const std::int64_t before = pasteboard.changeCount();
        const Steady::time_point pressed = Steady::now();
        postKey(copyKey, KeyDirection::down, EventFlag::option | EventFlag::leftOption);
        // The plim's own write is the one the coordinator noted last; another program's copy
        // would move the count without it.
        const bool written = waitUntil([&] {
            return pasteboard.changeCount() != before
                && coordinator.lastOwnWrite() == pasteboard.changeCount();
        });
        const Steady::time_point copied = Steady::now();
        state.SetIterationTime(secondsBetween(pressed, copied));
        postKey(copyKey, KeyDirection::up, EventFlag::option | EventFlag::leftOption);
        const bool released = releaseAim();
        if (!written) {
            state.SkipWithError("the clipboard never held the plim");
            break;
        }
        const QString text = QGuiApplication::clipboard()->text();
        if (!text.contains(QStringLiteral("Sample label"))) {
            state.SkipWithError(("the clipboard holds something else: " + text.toStdString()).c_str());
            break;
        }
        if (!released) {
            state.SkipWithError("the aim did not end with the modifier");
            break;
        }
        latencies.push_back(secondsBetween(pressed, copied));
    }
    reportLatencies(state, std::move(latencies));
}
BENCHMARK(BM_CopyKeyToClipboard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_PointerMoveToOutline(benchmark::State& state)
{
    if (program == nullptr) {
        state.SkipWithError("no virtual desktop");
        return;
    }
    // The preview panel of the last plim hangs below the label, over the text view, and the aim
    // does not read through the program's own panel.
    ContextCaptureCoordinator& coordinator = program->controllers->coordinator();
    if (coordinator.hasHUD() && coordinator.hud().isShown()) {
        coordinator.hud().dismiss();
        if (!waitUntil([&] { return !coordinator.hud().isShown(); })) {
            state.SkipWithError("the preview panel stayed");
            return;
        }
    }
    // The two frames, as the aim outlines them: the label's, then the text view's.
    const std::optional<Rect> labelFrame = aimAt(program->labelPoint);
    if (!labelFrame) {
        state.SkipWithError("the label was never outlined");
        releaseAim();
        return;
    }
    moveTo(program->textPoint);
    if (!waitUntil(
            [&] { return program->aim().outlinedFrame() && program->aim().outlinedFrame() != labelFrame; })) {
        state.SkipWithError("the text view was never outlined");
        releaseAim();
        return;
    }
    const Rect textFrame = *program->aim().outlinedFrame();
    std::vector<double> latencies;
    bool towardsLabel = true;
    for (auto _ : state) {
        // The aim redraws at most 30 times a second and leaves the rest to a trailing update;
        // waiting that out first measures the move itself, not the rate limit.
        idle(PointerAimController::updateInterval);
        const Rect expected = towardsLabel ? *labelFrame : textFrame;
        const Steady::time_point moved = Steady::now();
        moveTo(towardsLabel ? program->labelPoint : program->textPoint);
        const bool followed = waitUntil([&] { return program->aim().outlinedFrame() == expected; });
        const Steady::time_point shown = Steady::now();
        state.SetIterationTime(secondsBetween(moved, shown));
        if (!followed) {
            state.SkipWithError("the outline did not follow the pointer");
            break;
        }
        latencies.push_back(secondsBetween(moved, shown));
        towardsLabel = !towardsLabel;
    }
    releaseAim();
    reportLatencies(state, std::move(latencies));
}
BENCHMARK(BM_PointerMoveToOutline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace
} // namespace plim

int main(int argc, char** argv)
{
    // Without a display Qt would end the process before the benchmark could say why.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    {
        plim::Program state;
        if (!plim::setUp(state)) {
            std::fputs("MainRoadBench: nothing measured\n", stderr);
            plim::tearDown(state);
            plim::program = nullptr;
        }
        benchmark::RunSpecifiedBenchmarks();
        if (plim::program != nullptr) {
            plim::tearDown(state);
            plim::program = nullptr;
        }
    }
    benchmark::Shutdown();
    return 0;
}
