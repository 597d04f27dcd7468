// The accessibility backend on a real desktop: one attribute read, a hit test from the desktop,
// the X window stack it starts from among a desktop's worth of windows, and the capture of a
// window of about 200 elements (the project's Qt sample with a grid of 180 labels). Needs the
// virtual desktop: run it as scripts/vdesk build/bench/AtspiBench. Without a display or
// accessibility bus it reports that and measures nothing.
#include "capture/elements/AccessibilityTreeCapture.h"
#include "AccessibilityLookups.h"
#include "PairedLatency.h"
#include "platform/linux/AtspiAccessibility.h"
#include "platform/linux/AtspiX11WindowStack.h"
#include "platform/linux/QtClock.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

struct Desktop {
    std::unique_ptr<AtspiAccessibility> backend;
    QProcess sample;
    AXUIElement window;
    AXUIElement label;
    Rect labelFrame;
};

Desktop* desktop = nullptr;



// Starts the sample and finds its window and label; false when the desktop is not there.
bool setUp(Desktop& state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QStringLiteral(PLIM_QT_SAMPLE).isEmpty()) {
        return false;
    }
    state.backend = std::make_unique<AtspiAccessibility>(std::make_unique<AtspiX11WindowStack>());
    if (!state.backend->isProcessTrusted()) {
        return false;
    }
    state.sample.start(QStringLiteral(PLIM_QT_SAMPLE), { QStringLiteral("--labels"), QStringLiteral("180") });
    if (!state.sample.waitForStarted()) {
        return false;
    }
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
        const AXUIElement application = state.backend->createApplication(ProcessId(state.sample.processId()));
        const std::optional<AXUIElement> window = childWithRole(*state.backend, application, "AXWindow");
        const std::optional<AXUIElement> label
            = window ? childWithRole(*state.backend, *window, "AXStaticText") : std::nullopt;
        const AXResult<AXValue> frame = label
            ? state.backend->copyAttributeValue(*label, QStringLiteral("AXFrame"))
            : AXResult<AXValue>(AXError::noValue);
        if (frame.ok() && frame->asRect() && frame->asRect()->width() > 0) {
            state.window = *window;
            state.label = *label;
            state.labelFrame = *frame->asRect();
            return true;
        }
    }
    return false;
}

void BM_AttributeRead(benchmark::State& state)
{
    if (desktop == nullptr) {
        state.SkipWithError("no virtual desktop");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            desktop->backend->copyAttributeValue(desktop->label, QStringLiteral("AXValue")));
    }
}
BENCHMARK(BM_AttributeRead)->Unit(benchmark::kMicrosecond);

void BM_HitTestFromDesktop(benchmark::State& state)
{
    if (desktop == nullptr) {
        state.SkipWithError("no virtual desktop");
        return;
    }
    const AXUIElement root = desktop->backend->createSystemWide();
    const float x = float(desktop->labelFrame.midX());
    const float y = float(desktop->labelFrame.midY());
    for (auto _ : state) {
        const AXResult<AXUIElement> hit = desktop->backend->copyElementAtPosition(root, x, y);
        if (!hit.ok()) {
            state.SkipWithError("the hit test failed");
            return;
        }
    }
}
BENCHMARK(BM_HitTestFromDesktop)->Unit(benchmark::kMillisecond);

enum class Between { nothing, oneWindowMoved };

// The window stack read on every hit test from the desktop, with as many more small mapped
// windows as a working desktop shows (made on a connection of the benchmark's own). Beside it,
// the floor: the one round trip that no read of the stack can spare, the list of the root's
// children on a bare connection. Unchanged between two calls, the stack is the one kept from the
// last; with one window moved by a pixel before each call (outside the timed calls, and carried out
// by the server before the call), every call reads it afresh.
void windowStack(benchmark::State& state, Between between)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no virtual desktop");
        return;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        state.SkipWithError("no X connection");
        return;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    std::vector<xcb_window_t> windows;
    for (int index = 0; index < state.range(0); ++index) {
        const xcb_window_t window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, std::int16_t(20 * index),
            std::int16_t(15 * index), 120, 80, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(connection, window);
        windows.push_back(window);
    }
    const auto sync = [&] { std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); };
    sync();

    AtspiX11WindowStack stack;
    bench::PairedLatency latency;
    std::uint32_t nudge = 0;
    for (auto _ : state) {
        if (between == Between::oneWindowMoved && !windows.empty()) {
            nudge ^= 1;
            xcb_configure_window(connection, windows.front(), XCB_CONFIG_WINDOW_X, &nudge);
            sync();
        }
        latency.time([&] { return stack.frontToBack().size(); },
            [&] {
                xcb_query_tree_reply_t* tree
                    = xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr);
                const std::size_t children = tree != nullptr ? std::size_t(xcb_query_tree_children_length(tree)) : 0;
                std::free(tree);
                return children;
            });
    }
    latency.report(state);
    // Its windows go with it.
    xcb_disconnect(connection);
}

void BM_WindowStack(benchmark::State& state) { windowStack(state, Between::nothing); }
BENCHMARK(BM_WindowStack)->Arg(5)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_WindowStackMoved(benchmark::State& state) { windowStack(state, Between::oneWindowMoved); }
BENCHMARK(BM_WindowStackMoved)->Arg(5)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_CaptureWindow(benchmark::State& state)
{
    if (desktop == nullptr) {
        state.SkipWithError("no virtual desktop");
        return;
    }
    QtClock clock;
    std::size_t nodes = 0;
    for (auto _ : state) {
        AccessibilityTarget::NodeBudget budget(1000);
        const std::optional<AXTreeNode> tree = AccessibilityTarget::captureTree(*desktop->backend, clock,
            desktop->window, std::nullopt, 0, budget, clock.now().addingSeconds(60), nullptr);
        nodes = tree ? tree->allNodes().size() : 0;
    }
    state.counters["nodes"] = double(nodes);
}
BENCHMARK(BM_CaptureWindow)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace plim

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    plim::Desktop state;
    if (plim::setUp(state)) {
        plim::desktop = &state;
    } else {
        std::fprintf(stderr, "AtspiBench: no virtual desktop with an accessibility bus; nothing measured\n");
    }
    benchmark::RunSpecifiedBenchmarks();
    plim::desktop = nullptr;
    state.sample.kill();
    state.sample.waitForFinished(5000);
    benchmark::Shutdown();
    return 0;
}
