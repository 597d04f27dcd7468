// The two latencies a user feels on the main road, measured on the real desktop: from the copy
// key to the clipboard holding the plim, and from a pointer move to the outline framing the new
// element. The program's own services run in this process on the real X11 and AT-SPI backends
// (built as the program builds them), against another application's window; keys and pointer
// moves are posted through the event system (XTest), so they travel through the X server exactly
// as a user's would, and the end of each measurement is read from the program's own state.
//
// Beside each time stand the floor, the same read made with nothing but the unavoidable calls on
// a bare bus connection (BareBusFloor) and measured between the program's own iterations, the
// ratio of the two, the accessibility calls the backend sent (its counter) and the process's CPU
// time. BM_ResidentMemory plims 500 times and reports the resident memory after the first ten
// and after all of them.
//
// The window measured is chosen with --plim_target: "qt-sample" (default; the project's Qt sample
// window), "qt-rows" (the same window with a list of 2,000 rows, about 2,000 elements),
// "gtk3-demo" (GTK 3's demo browser), "gedit" (a file in GTK 3's text editor: the copy key plims a
// paragraph of its text view, the moves go between the window's title and the text view) or
// "firefox-page" (a web page in Firefox ESR: a paragraph and a text area), "chromium-page" (the
// same page in Chromium, whose window holds its page some fifty objects down) or "gtk3-widget-factory"
// (GTK 3's widget factory: a label and the text view of its first page). --plim_trace prints the
// calls of every move and plim. --plim_log shows the program's debug log. --plim_compositor runs a
// compositing manager (xcompmgr) on the desktop, so the overlays are blended whole instead of cut to
// what they draw. --plim_review=DIR
// saves, once the moves are measured, grabs of the whole screen with the outline on the label and
// then on the text view into DIR: sixty over a second or so for each, so that all the drawings the
// ants come round to are there to compare ("label-NN.png", "text-NN.png").
//
// A move whose outline does not frame the element under the pointer within `missedMoveSeconds`
// is counted as missed (the counter "missed", each one described on standard error) and the run
// goes on. PLIM_BENCH_SMOKE=1 makes every run a few iterations long.
//
// Needs the virtual desktop: run it as scripts/vdesk build/bench/MainRoadBench (it starts openbox
// there when no window manager runs). Without a display, accessibility bus or window manager it
// says so and measures nothing. The figures are mostly waiting on other processes (each
// accessibility read is a D-Bus round trip to the other application), so the machine's load shows
// in them: compare a figure with the floor of the same run.
#include "app/launch/AppDelegate.h"
#include "app/control/CaptureControllers.h"
#include "app/control/ContextHUDController.h"
#include "app/control/PlatformEffects.h"
#include "capture/scrolling/Autoscroll.h"
#include "capture/scrolling/RegionAutoscrollerEngine.h"
#include "capture/scrolling/ScrollSelection.h"
#include "effects/AccessibilityAnnouncer.h"
#include "effects/QtTextMeasurer.h"
#include "AccessibilityLookups.h"
#include "BareBusFloor.h"
#include "platform/Accessibility.h"
#include "platform/Pasteboard.h"
#include "platform/Scheduler.h"
#include "platform/linux/AtspiElementRef.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/CaptureKeyRoutes.h"
#include "support/FirefoxProfile.h"
#include "support/TempDataRoot.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

#ifndef PLIM_QT_SAMPLE
// Built without the tests, there is no sample window to measure.
#define PLIM_QT_SAMPLE ""
#endif

namespace plim {
namespace {

using bench::childWithRole;
using bench::findBelow;
using bench::stringOf;

using Steady = std::chrono::steady_clock;

// Virtual key codes as the settings store them: left Option (Alt_L here) and C.
constexpr std::uint16_t leftOptionKey = 58;
constexpr std::uint16_t copyKey = 8;
constexpr std::uint16_t regionKey = 15;
constexpr int settleMilliseconds = 10000;
// The plims of the memory benchmark, and after how many the first figure is taken.
constexpr int memoryPlims = 500;
constexpr int memoryWarmUp = 10;
// A move that has not brought the outline to its element by then is missed.
constexpr int missedMoveMilliseconds = 3000;

// The iterations of a run: `full`, or a few when CI only checks that the benchmark runs.
int iterations(int full, int smoke)
{
    const char* value = std::getenv("PLIM_BENCH_SMOKE");
    return value != nullptr && std::strcmp(value, "1") == 0 ? smoke : full;
}
// The outline held still before the move loop: settled first, then measured over this many rounds
// of the loop's own wait (about four seconds).
constexpr double heldSettleSeconds = 0.3;
// The held outline is measured once it has settled: its crawl comes round to drawings it keeps
// after two rounds (0.6 s), and is shown from them from then on.
constexpr double heldSteadySeconds = 1.0;
constexpr int heldRounds = 120;

// No screen reader to speak to in a benchmark.
class SilentAnnouncer final : public AccessibilityAnnouncer {
public:
    void announce(const QString&, AnnouncementPriority, QWidget&) override { }
};

// The capture side's routes, noting when a copy key reached the program (its handler began) and
// when its handler was over with the clipboard written (a plain plim writes it on the key's own
// turn). The main loop turn that handled the key may go on with other work (a frame of an
// overlay) before the benchmark's wait sees the clipboard: that is no wait of the user's, so the
// plim ends where its handler wrote the clipboard.
class TimedKeyRoutes final : public HotkeyRoutes {
public:
    explicit TimedKeyRoutes(AppEnvironment& env)
        : m_routes(env)
    {
    }

    CaptureControllers& controllers() { return m_routes.controllers(); }
    std::optional<Steady::time_point> keyReached;
    std::optional<Steady::time_point> keyHandled;
    // Whether the clipboard holds the plim measured; asked as the copy key's handler ends.
    std::function<bool()> isWritten;
    std::optional<Steady::time_point> writtenByHandler;

    void closePopover() override { m_routes.closePopover(); }
    void toggleHistoryPanel() override { m_routes.toggleHistoryPanel(); }
    void capture(Picture picture, std::optional<Point> at) override
    {
        keyReached = Steady::now();
        m_routes.capture(picture, at);
        keyHandled = Steady::now();
        if (isWritten && isWritten()) {
            writtenByHandler = keyHandled;
        }
    }
    void captureAndPaste(std::optional<Point> at) override { m_routes.captureAndPaste(at); }
    void comment() override { m_routes.comment(); }
    void anchorRegion(std::optional<Point> at) override { m_routes.anchorRegion(at); }
    void resetAim() override { m_routes.resetAim(); }

private:
    test::CaptureKeyRoutes m_routes;
};

// The window measured: which program shows it and how to find its two elements, the one the copy
// key plims (a label, with text the clipboard must then hold) and a text view to move to and fro.
struct Target {
    QString name;
    QString program;
    QStringList arguments;
    // Printed on standard output once the window is shown; empty: wait for the window on the bus.
    QByteArray readyLine;
    // Whether the plim must hold the label's text. gtk3-demo starts with its description selected,
    // and a plim in a window with a selection copies the selection.
    bool copiesLabel = true;
    // A web page in the browser: the profile and the page are written, and the arguments made,
    // when the program starts.
    bool browser = false;
    // A file in the text editor: the file is written, and the arguments made, when the program
    // starts; the copy key plims a paragraph of the text view, not the label.
    bool editor = false;
    // The browser is Chromium rather than Firefox.
    bool chromium = false;
};

// The web page measured: its paragraph is the label, its text area the text view.
const QString pageTitle = QStringLiteral("Bench Page");
const QString pageParagraph = QStringLiteral("The paragraph of the page that the copy key plims.");

// The box of rows below the text area, which the region autoscroll measure reads whole.
constexpr int boxRows = 40;
QString boxRow(int row)
{
    return QStringLiteral("Row %1 of the box").arg(row, 2, 10, QLatin1Char('0'));
}

// The file in the text editor: every paragraph holds these words.
const QString fileName = QStringLiteral("bench.txt");
const QString fileWords = QStringLiteral("of the bench file");

QByteArray benchFile()
{
    QByteArray lines;
    for (int line = 1; line <= 80; ++line) {
        lines += "Line " + QByteArray::number(line) + " " + fileWords.toUtf8() + ", a paragraph of its own.\n";
    }
    return lines;
}

QByteArray benchPage()
{
    QByteArray lines;
    for (int line = 1; line <= 30; ++line) {
        lines += "Line " + QByteArray::number(line) + " of the text area, long enough to wrap once or twice "
                 "in a box of this width, as written text does.\n";
    }
    QByteArray rows;
    for (int row = 1; row <= boxRows; ++row) {
        rows += "<li>" + boxRow(row).toUtf8() + "</li>";
    }
    return "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>" + pageTitle.toUtf8()
        + "</title><style>body { font: 16px/1.4 \"DejaVu Sans\", sans-serif; margin: 20px; } "
          "textarea { width: 600px; height: 300px; } "
          "ul { width: 400px; height: 200px; overflow: auto; margin: 10px 0; }</style></head><body><p>"
        + pageParagraph.toUtf8() + "</p><textarea>" + lines + "</textarea><ul>" + rows + "</ul></body></html>\n";
}

std::optional<Target> targetNamed(const QString& name)
{
    if (name == QLatin1String("qt-sample")) {
        return Target { name, QStringLiteral(PLIM_QT_SAMPLE), {}, "ready" };
    }
    if (name == QLatin1String("qt-rows")) {
        return Target { name, QStringLiteral(PLIM_QT_SAMPLE), { QStringLiteral("--rows"), QStringLiteral("2000") },
            "ready" };
    }
    if (name == QLatin1String("gtk3-demo")) {
        return Target { name, QStandardPaths::findExecutable(QStringLiteral("gtk3-demo")), {}, {}, false };
    }
    if (name == QLatin1String("firefox-page")) {
        return Target { name, test::firefoxProgram(), {}, {}, true, true };
    }
    if (name == QLatin1String("chromium-page")) {
        return Target { name, QStandardPaths::findExecutable(QStringLiteral("chromium")), {}, {}, true, true, false, true };
    }
    if (name == QLatin1String("gedit")) {
        return Target { name, QStandardPaths::findExecutable(QStringLiteral("gedit")), {}, {}, false, false, true };
    }
    if (name == QLatin1String("gtk3-widget-factory")) {
        return Target { name, QStandardPaths::findExecutable(QStringLiteral("gtk3-widget-factory")), {}, {}, false };
    }
    return std::nullopt;
}

// The program, as `main` assembles it, over a throw-away data root.
struct Program {
    Target target;
    test::TempDataRoot root;
    std::unique_ptr<LinuxPlatform> desktop;
    SilentAnnouncer announcer;
    QtTextMeasurer measurer;
    std::unique_ptr<PlatformEffects> effects;
    CaptureControllers* controllers = nullptr;
    TimedKeyRoutes* routes = nullptr;
    std::unique_ptr<AppDelegate> delegate;
    QProcess windowManager;
    // xcompmgr, with --plim_compositor.
    QProcess compositor;
    QProcess other;
    // The other application's window on the bus, and its two elements (accessibility space).
    AtspiWire::ObjectPath window;
    Point labelPoint;
    QString labelText;
    Point textPoint;
    // Where the copy key plims, and what the clipboard must then hold (nothing asked when empty).
    Point copyPoint;
    QString copyText;
    // The web page's box of rows: its frame, and the middle of its first row's text, as the page
    // shows them scrolled to the top.
    std::optional<Rect> box;
    Point firstRow;
    // The box's last row: the page lists every row on the bus, shown or not, so the box is read
    // whole when this row shows within it.
    std::optional<AXUIElement> lastRow;
    std::unique_ptr<bench::BareBusFloor> floor;

    const Platform& platform() const { return desktop->platform(); }
    EventSystem& events() const { return platform().eventSystem; }
    PointerAimController& aim() const { return controllers->coordinator().aim(); }
    AtspiCallCounter::Counts calls() const { return desktop->accessibility().callCounter().counts(); }
};

Program* program = nullptr;
// --plim_compositor: measure with a compositing manager blending the windows.
bool withCompositor = false;
// --plim_log: the program's log down to its debug lines (the region's and the autoscroller's
// stories among them) on standard error, not its errors alone.
bool programLog = false;
// --plim_trace: print every call of the last move and of the last plim to standard error.
bool traceCalls = false;
// --plim_review: the folder the outline's screen grabs go to; empty: none are taken.
QString reviewFolder;

// Starts recording the backend's calls when tracing; the recording is printed by printTrace().
void startTrace()
{
    if (traceCalls) {
        program->desktop->accessibility().callLog().startRecording(4000);
    }
}

// Each call with when it was sent and answered, in milliseconds from `since` (the key or the move).
void printTrace(const char* what, Steady::time_point since)
{
    if (!traceCalls) {
        return;
    }
    AtspiCallLog& log = program->desktop->accessibility().callLog();
    std::fprintf(stderr, "--- calls of %s (ms from its start: sent, answered)\n", what);
    const auto at = [since](Steady::time_point moment) {
        return std::chrono::duration<double, std::milli>(moment - since).count();
    };
    for (const AtspiCallRecord& call : log.calls()) {
        std::fprintf(stderr, "%7.2f %7.2f %s %s %s.%s\n", at(call.sent), at(call.answered), qPrintable(call.busName),
            qPrintable(call.path), qPrintable(call.interface.section(u'.', -1)), qPrintable(call.method));
    }
    log.stopRecording();
}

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

// As idle, but the loop sleeps until the program has something to do or the time is up, without
// waitUntil's tick: what the process spends meanwhile (the held aim's cost and its idle floor) is
// then the program's, not twenty wake-ups a second of the benchmark's own.
void idleQuietly(double seconds)
{
    bool done = false;
    program->platform().scheduler.main().postAfter(seconds, [&done] { done = true; });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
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

// CPU time of the whole process (every thread: main, accessibility worker, D-Bus), in seconds.
double processSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Hands `read` the contents of one file (`stat`, `status`) of each of the process's threads.
void forEachThread(const char* file, const std::function<void(const QByteArray&)>& read)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile contents(tasks.filePath(task) + QLatin1Char('/') + QLatin1String(file));
        if (contents.open(QIODevice::ReadOnly)) {
            read(contents.readAll());
        }
    }
}

// CPU time of the process's threads by name ("MainRoadBench" is the main thread, "accessibility"
// the AT-SPI worker, "QDBusConnection" Qt's bus thread), in seconds; the kernel counts it in
// ticks, so it is worth comparing only over many moves.
std::map<QString, double> threadSeconds()
{
    std::map<QString, double> seconds;
    const double tick = double(sysconf(_SC_CLK_TCK));
    forEachThread("stat", [&](const QByteArray& line) {
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open) {
            return;
        }
        const QString name = QString::fromUtf8(line.mid(open + 1, close - open - 1));
        // After the name: state is field 3, utime and stime fields 14 and 15.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 12) {
            seconds[name] += (fields[11].toDouble() + fields[12].toDouble()) / tick;
        }
    });
    return seconds;
}

// How often each of the process's threads went to sleep and was woken again (its voluntary context
// switches), by name as threadSeconds: each costs a turn of its loop and two switches.
std::map<QString, double> threadWakeups()
{
    std::map<QString, double> wakeups;
    forEachThread("status", [&](const QByteArray& status) {
        QString name;
        double switches = 0;
        for (const QByteArray& line : status.split('\n')) {
            if (line.startsWith("Name:")) {
                name = QString::fromUtf8(line.mid(5).trimmed());
            } else if (line.startsWith("voluntary_ctxt_switches:")) {
                switches = line.mid(24).trimmed().toDouble();
            }
        }
        wakeups[name] += switches;
    });
    return wakeups;
}

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

std::optional<Rect> frameOf(Accessibility& accessibility, const AXUIElement& element)
{
    const AXResult<AXValue> frame = accessibility.copyAttributeValue(element, QStringLiteral("AXFrame"));
    if (!frame.ok() || !frame->asRect() || frame->asRect()->width() <= 0 || frame->asRect()->height() <= 0) {
        return std::nullopt;
    }
    return *frame->asRect();
}

std::optional<Point> middleOf(Accessibility& accessibility, const std::optional<AXUIElement>& element)
{
    const std::optional<Rect> frame = element ? frameOf(accessibility, *element) : std::nullopt;
    if (!frame) {
        return std::nullopt;
    }
    return Point { frame->midX(), frame->midY() };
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

bool hasRole(Accessibility& accessibility, const AXUIElement& element, const char* role)
{
    return stringOf(accessibility, element, "AXRole") == QLatin1String(role);
}

// Finds the window and its two elements through the accessibility bus.
bool findWidgets(Program& state)
{
    Accessibility& accessibility = state.platform().accessibility;
    return waitUntil(
        [&] {
            const AXUIElement application = accessibility.createApplication(ProcessId(state.other.processId()));
            std::optional<AXUIElement> window;
            for (const AXUIElement& child : bench::childrenOf(accessibility, application)) {
                // A browser keeps hidden windows beside the one that shows the page.
                if (hasRole(accessibility, child, "AXWindow")
                    && (!state.target.browser
                        || stringOf(accessibility, child, "AXTitle").value_or(QString()).startsWith(pageTitle))) {
                    window = child;
                    break;
                }
            }
            if (!window) {
                return false;
            }
            std::optional<AXUIElement> label;
            std::optional<AXUIElement> text;
            if (state.target.name == QLatin1String("gtk3-widget-factory")) {
                // A named label of its first page, and the text view in its scrolled window.
                label = findBelow(accessibility, *window, [&](const AXUIElement& element) {
                    return hasRole(accessibility, element, "AXStaticText")
                        && (!stringOf(accessibility, element, "AXTitle").value_or(QString()).isEmpty()
                            || !stringOf(accessibility, element, "AXValue").value_or(QString()).isEmpty())
                        && frameOf(accessibility, element);
                });
                text = findBelow(accessibility, *window, [&](const AXUIElement& element) {
                    const bool area = hasRole(accessibility, element, "AXTextArea");
                    if (area && traceCalls) {
                        std::fprintf(stderr, "MainRoadBench: a text area %s\n", frameOf(accessibility, element) ? "shown" : "hidden");
                    }
                    return area && frameOf(accessibility, element);
                });
                if (traceCalls) {
                    std::fprintf(stderr, "MainRoadBench: label %s, text view %s\n", label ? "found" : "missing", text ? "found" : "missing");
                }
            } else if (state.target.name == QLatin1String("gtk3-demo")) {
                // A named tab of the notebook, and the demo's description beside the list.
                label = findBelow(accessibility, *window, [&](const AXUIElement& element) {
                    return hasRole(accessibility, element, "AXRadioButton")
                        && !stringOf(accessibility, element, "AXTitle").value_or(QString()).isEmpty();
                });
                text = findBelow(accessibility, *window,
                    [&](const AXUIElement& element) { return hasRole(accessibility, element, "AXTextArea"); });
            } else if (state.target.editor) {
                // The window's title in its header bar, and the text view far down in its tabs.
                label = findBelow(accessibility, *window, [&](const AXUIElement& element) {
                    const bool named = stringOf(accessibility, element, "AXTitle").value_or(QString()).startsWith(fileName)
                        || stringOf(accessibility, element, "AXValue").value_or(QString()).startsWith(fileName);
                    if (named && traceCalls) {
                        const std::optional<Rect> frame = frameOf(accessibility, element);
                        std::fprintf(stderr, "MainRoadBench: %s named %s at %s\n",
                            qPrintable(stringOf(accessibility, element, "AXRole").value_or(QString())), qPrintable(fileName),
                            frame ? qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame->minX()).arg(frame->minY()).arg(frame->width()).arg(frame->height())) : "nowhere");
                    }
                    return named && hasRole(accessibility, element, "AXStaticText") && frameOf(accessibility, element);
                });
                text = findBelow(accessibility, *window,
                    [&](const AXUIElement& element) { return hasRole(accessibility, element, "AXTextArea"); });
            } else if (state.target.browser) {
                const std::optional<AXUIElement> page
                    = findBelow(accessibility, *window, [&](const AXUIElement& element) {
                          return hasRole(accessibility, element, "AXWebArea")
                              && stringOf(accessibility, element, "AXTitle") == pageTitle;
                      });
                if (!page) {
                    return false;
                }
                label = findBelow(accessibility, *page, [&](const AXUIElement& element) {
                    return stringOf(accessibility, element, "AXValue") == pageParagraph
                        || stringOf(accessibility, element, "AXTitle") == pageParagraph;
                });
                text = findBelow(accessibility, *page,
                    [&](const AXUIElement& element) { return hasRole(accessibility, element, "AXTextArea"); });
                // The box of rows, for the region measure. Its rows' frames come a moment after the page
                // is on the bus: looked for again until they have.
                // A row: an element shown as high as one line whose text ends with the row's (a list item
                // may start with its bullet; the list's own text holds every row).
                const auto findRow = [&](int number) {
                    const QString wanted = boxRow(number);
                    return findBelow(accessibility, *page, [&](const AXUIElement& element) {
                        if (!stringOf(accessibility, element, "AXValue").value_or(QString()).endsWith(wanted)
                            && !stringOf(accessibility, element, "AXTitle").value_or(QString()).endsWith(wanted)) {
                            return false;
                        }
                        const std::optional<Rect> frame = frameOf(accessibility, element);
                        return frame && frame->height() < 60;
                    });
                };
                const std::optional<AXUIElement> row = findRow(1);
                const std::optional<Rect> rowFrame = row ? frameOf(accessibility, *row) : std::nullopt;
                // The box is the first element above the row as high as the style makes it.
                std::optional<AXUIElement> above = row;
                state.box.reset();
                for (int level = 0; rowFrame && above && level < 6 && !state.box; ++level) {
                    const AXResult<AXValue> parent = accessibility.copyAttributeValue(*above, QStringLiteral("AXParent"));
                    above = parent.ok() && parent->asElement() ? std::optional(*parent->asElement()) : std::nullopt;
                    const std::optional<Rect> frame = above ? frameOf(accessibility, *above) : std::nullopt;
                    if (frame && frame->height() > 150 && frame->height() < 260) {
                        state.box = frame;
                    }
                }
                if (rowFrame) {
                    state.firstRow = Point { rowFrame->minX() + 10, rowFrame->midY() };
                }
                state.lastRow = findRow(boxRows);
                if (!state.box || !state.lastRow) {
                    return false;
                }

            } else {
                label = childWithRole(accessibility, *window, "AXStaticText");
                text = childWithRole(accessibility, *window, "AXTextArea");
            }
            const std::optional<Point> labelPoint = middleOf(accessibility, label);
            const std::optional<Point> textPoint = middleOf(accessibility, text);
            if (!labelPoint || !textPoint) {
                return false;
            }
            state.labelText = state.target.browser
                ? pageParagraph
                : stringOf(accessibility, *label, "AXTitle")
                      .value_or(stringOf(accessibility, *label, "AXValue").value_or(QString()));
            const auto* ref = window->refAs<AtspiElementRef>();
            if (ref == nullptr || state.labelText.isEmpty()) {
                return false;
            }
            // A browser lists a page's elements before its hit test finds them there.
            const auto hits = [&](Point point, const AXUIElement& element) {
                const AXResult<AXUIElement> hit = accessibility.copyElementAtPosition(
                    accessibility.createSystemWide(), float(point.x), float(point.y));
                return hit.ok() && hit.value() == element;
            };
            if ((state.target.browser || state.target.editor)
                && (!hits(*labelPoint, *label) || !hits(*textPoint, *text))) {
                return false;
            }
            state.window = AtspiWire::ObjectPath { ref->busName(), ref->path() };
            state.labelPoint = *labelPoint;
            state.textPoint = *textPoint;
            state.copyPoint = state.target.editor ? *textPoint : *labelPoint;
            state.copyText = state.target.editor ? fileWords : state.target.copiesLabel ? state.labelText : QString();
            return true;
        },
        // A browser takes long to start on a busy machine.
        state.target.browser ? 120000 : 60000);
}

// Builds the program and starts the other application; false (with the reason on standard error)
// when the desktop is not there.
bool setUp(Program& state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fputs("MainRoadBench: no X display (run under scripts/vdesk)\n", stderr);
        return false;
    }
    if (state.target.program.isEmpty()) {
        std::fprintf(stderr, "MainRoadBench: no program for %s (the Qt sample is built with the tests; "
                             "gtk3-demo comes with gtk-3-examples, gedit with gedit, firefox-page needs firefox-esr, "
                             "chromium-page chromium)\n",
            qPrintable(state.target.name));
        return false;
    }
    // The user has agreed to keep a history, so each plim takes the whole road, history included.
    if (!QDir().mkpath(state.root.plimConfigDirectory())) {
        return false;
    }
    QFile settings(state.root.plimConfigDirectory() + QStringLiteral("/app.plim.Plim.json"));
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
    state.desktop = std::make_unique<LinuxPlatform>(LinuxPlatform::Options {
        state.root.plimConfigDirectory(), programLog ? LogLevel::debug : LogLevel::error });
    if (!state.platform().accessibility.isProcessTrusted()) {
        std::fputs("MainRoadBench: no accessibility bus\n", stderr);
        return false;
    }
    if (withCompositor) {
        state.compositor.start(QStringLiteral("xcompmgr"), {});
        if (!state.compositor.waitForStarted(5000)
            || !waitUntil([&] { return state.platform().workspace.compositesWindows(); })) {
            std::fputs("MainRoadBench: no compositing manager (xcompmgr) could be started\n", stderr);
            return false;
        }
    }
    state.effects = std::make_unique<PlatformEffects>(state.platform(), state.announcer, state.measurer);
    AppDelegate::Hooks hooks;
    hooks.terminate = [] {};
    hooks.makeControllers = [&state](AppEnvironment& environment) -> std::shared_ptr<HotkeyRoutes> {
        auto routes = std::make_shared<TimedKeyRoutes>(environment);
        state.controllers = &routes->controllers();
        state.routes = routes.get();
        return routes;
    };
    state.delegate = std::make_unique<AppDelegate>(state.platform(), state.effects->environment(),
        AppEnvironment::Options { QCoreApplication::applicationFilePath(), nullptr }, std::move(hooks));
    state.delegate->applicationDidFinishLaunching();
    if (state.controllers == nullptr) {
        std::fputs("MainRoadBench: the program did not start\n", stderr);
        return false;
    }

    if (state.target.chromium) {
        QFile page(state.root.root() + QStringLiteral("/page.html"));
        if (!page.open(QIODevice::WriteOnly) || page.write(benchPage()) < 0) {
            std::fputs("MainRoadBench: the browser's page could not be written\n", stderr);
            return false;
        }
        page.close();
        // A browser of its own, its first-run questions skipped, its page's tree built for the bus
        // from the start (as the program's own request turns it on); no sandbox where the bench
        // runs as root, which Chromium's sandbox refuses.
        state.target.arguments = { QStringLiteral("--user-data-dir=") + state.root.root() + QStringLiteral("/chromium"),
            QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
            QStringLiteral("--disable-gpu"), QStringLiteral("--password-store=basic"),
            QStringLiteral("--force-renderer-accessibility"), QStringLiteral("--window-position=0,0"),
            QStringLiteral("--window-size=900,760"), QUrl::fromLocalFile(page.fileName()).toString() };
        if (::geteuid() == 0) {
            state.target.arguments.prepend(QStringLiteral("--no-sandbox"));
        }
    } else if (state.target.browser) {
        const QString profile = state.root.root() + QStringLiteral("/firefox");
        QFile page(state.root.root() + QStringLiteral("/page.html"));
        if (!QDir().mkpath(profile) || !test::writeFirefoxProfile(profile, QRect(0, 0, 900, 760))
            || !page.open(QIODevice::WriteOnly) || page.write(benchPage()) < 0) {
            std::fputs("MainRoadBench: the browser's profile or page could not be written\n", stderr);
            return false;
        }
        page.close();
        state.other.setProcessEnvironment(test::firefoxEnvironment());
        state.target.arguments = test::firefoxArguments(profile, QUrl::fromLocalFile(page.fileName()).toString());
    }
    if (state.target.editor) {
        // Standalone, so that the process started is the one that shows the file; its settings
        // in memory, so that nothing of the user's own comes in.
        QFile file(state.root.root() + QLatin1Char('/') + fileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(benchFile()) < 0) {
            std::fputs("MainRoadBench: the editor's file could not be written\n", stderr);
            return false;
        }
        file.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        state.other.setProcessEnvironment(environment);
        state.target.arguments = { QStringLiteral("--standalone"), file.fileName() };
    }
    state.other.start(state.target.program, state.target.arguments);
    // Shown, and taken over by the window manager: then it is in the stacking order.
    if (!state.other.waitForStarted(5000)
        || (!state.target.readyLine.isEmpty()
            && !waitUntil([&] { return state.other.readAllStandardOutput().contains(state.target.readyLine); }))
        || !waitUntil([] { return rootProperty("_NET_CLIENT_LIST_STACKING").contains("window id"); })) {
        std::fputs("MainRoadBench: the window to measure did not show\n", stderr);
        return false;
    }
    if (!findWidgets(state)) {
        std::fputs("MainRoadBench: the window's label and text view cannot be read\n", stderr);
        return false;
    }
    state.floor = std::make_unique<bench::BareBusFloor>();
    if (!state.floor->isConnected()) {
        std::fputs("MainRoadBench: no bare connection to the accessibility bus for the floor\n", stderr);
        return false;
    }
    // The aim runs once the permission watcher has seen the Accessibility permission.
    if (!waitUntil([&] { return state.aim().monitorCount() > 0; })) {
        std::fputs("MainRoadBench: the aim never started\n", stderr);
        return false;
    }
    std::fprintf(stderr, "MainRoadBench: %s%s, copying \"%s\"\n", qPrintable(state.target.name),
        withCompositor ? " under xcompmgr" : "", qPrintable(state.copyText));
    return true;
}

void tearDown(Program& state)
{
    if (state.delegate) {
        state.delegate->applicationWillTerminate();
    }
    if (state.target.browser && state.other.state() != QProcess::NotRunning) {
        // Asked first, so its content processes go with it.
        state.other.terminate();
        state.other.waitForFinished(10000);
    }
    for (QProcess* process : { &state.other, &state.compositor, &state.windowManager }) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    state.floor.reset();
    state.delegate.reset();
    state.controllers = nullptr;
    state.routes = nullptr;
}

// Holds the aim modifier over `point` until the outline frames what lies there; the frame, or
// none when it never showed.
std::optional<Rect> aimAt(Point point)
{
    if (!moveTo(point) || !postKey(leftOptionKey, KeyDirection::down, 0)) {
        return std::nullopt;
    }
    const auto outlined = [] { return program->aim().isAiming() && program->aim().outlinedFrame().has_value(); };
    if (waitUntil(outlined, 3000)) {
        return program->aim().outlinedFrame();
    }
    // A read that a busy application answered too late shows nothing until the pointer moves
    // again, as a hand would move it: this aim is not measured, so it gets one nudge.
    if (!moveTo(Point { point.x + 2 * PointerAimController::minimumMove, point.y })) {
        return std::nullopt;
    }
    idle(2 * PointerAimController::updateInterval);
    if (!moveTo(point) || !waitUntil(outlined)) {
        return std::nullopt;
    }
    return program->aim().outlinedFrame();
}

bool releaseAim()
{
    return postKey(leftOptionKey, KeyDirection::up, 0)
        && waitUntil([] { return !program->aim().isAiming() && !program->aim().isArming(); });
}

double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The figures of one run. Latencies are measured by hand: the benchmark's own figure is their mean;
// the counters give the median, the spread (min, 90th percentile, max) in milliseconds, the floor
// measured between the iterations, the ratio of the medians, the bus calls and the CPU time.
struct Figures {
    std::vector<double> seconds;
    std::vector<double> floorSeconds;
    std::vector<double> floorCalls;
    // Calls sent while the user waited (from the key or the move to what it brought).
    std::vector<double> waitedCalls;
    // Of a plim: from the key's post to its handler's start (the X server's delivery and the
    // main loop's turn it waited for).
    std::vector<double> keyWaitSeconds;
    // Of a plim: from the key's post to the benchmark's wait seeing the clipboard written, which
    // may come after the rest of the main loop's turn that wrote it.
    std::vector<double> seenSeconds;
    // Of a plim: its time over the floor read right after it. The machine's load drifts over a
    // run; the median of these follows it closer than the ratio of the two medians.
    std::vector<double> pairedRatios;
    AtspiCallCounter::Counts allCalls;
    double cpuSeconds = 0;
    std::size_t rounds = 0;
    // CPU time the bare reads of the floor took, beside the program's.
    double floorCpuSeconds = 0;
    std::map<QString, double> threadsAtStart = threadSeconds();
    std::map<QString, double> wakeupsAtStart = threadWakeups();

    void report(benchmark::State& state, const char* benchmark, const char* per) const
    {
        if (seconds.empty()) {
            return;
        }
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        const auto at = [&sorted](double fraction) {
            return 1000 * sorted[std::size_t(fraction * double(sorted.size() - 1) + 0.5)];
        };
        state.counters["median_ms"] = at(0.5);
        state.counters["min_ms"] = at(0);
        state.counters["p90_ms"] = at(0.9);
        state.counters["max_ms"] = at(1);
        const double floor = 1000 * median(floorSeconds);
        state.counters["floor_ms"] = floor;
        state.counters["ratio"] = floor > 0 ? at(0.5) / floor : 0;
        state.counters["floor_calls"] = median(floorCalls);
        state.counters[std::string("calls_waited_") + per] = median(waitedCalls);
        if (!keyWaitSeconds.empty()) {
            state.counters["key_wait_ms"] = 1000 * median(keyWaitSeconds);
        }
        if (!seenSeconds.empty()) {
            state.counters["seen_ms"] = 1000 * median(seenSeconds);
        }
        if (!pairedRatios.empty()) {
            state.counters["paired_ratio"] = median(pairedRatios);
        }
        const double perRound = rounds > 0 ? 1.0 / double(rounds) : 0;
        state.counters[std::string("calls_") + per] = double(allCalls.total()) * perRound;
        state.counters[std::string("cpu_ms_") + per] = 1000 * cpuSeconds * perRound;
        state.counters["floor_cpu_ms"] = floorSeconds.empty() ? 0 : 1000 * floorCpuSeconds / double(floorSeconds.size());
        // Where the CPU went, by thread, over the whole run, and how often each was woken (the
        // floor's reads included, on the main thread and Qt's bus thread, a wake-up each).
        const auto byThread = [&](const std::map<QString, double>& atStart, const std::map<QString, double>& now,
                                  double scale) {
            std::string threads;
            for (const auto& [name, total] : now) {
                const auto before = atStart.find(name);
                const double used = total - (before == atStart.end() ? 0 : before->second);
                if (used > 0) {
                    char part[96];
                    std::snprintf(part, sizeof part, " %s=%.1f", qPrintable(name), scale * used * perRound);
                    threads += part;
                }
            }
            return threads;
        };
        std::fprintf(stderr, "%s: cpu ms %s by thread:%s\n", benchmark, per,
            byThread(threadsAtStart, threadSeconds(), 1000).c_str());
        std::fprintf(stderr, "%s: wake-ups %s by thread:%s\n", benchmark, per,
            byThread(wakeupsAtStart, threadWakeups(), 1).c_str());
        // Where the calls went, for whoever wants to know why there are so many.
        std::string kinds;
        for (std::size_t kind = 0; kind < std::size_t(AtspiCallCounter::Kind::count); ++kind) {
            const auto each = AtspiCallCounter::Kind(kind);
            if (allCalls.of(each) > 0) {
                char part[64];
                std::snprintf(part, sizeof part, " %s=%.1f", AtspiCallCounter::nameOf(each),
                    double(allCalls.of(each)) * perRound);
                kinds += part;
            }
        }
        std::fprintf(stderr, "%s: calls %s by kind:%s\n", benchmark, per, kinds.c_str());
    }

    // The floor's read, when it went through.
    std::optional<double> addFloor(Point point)
    {
        const double cpuBefore = processSeconds();
        const bench::BareBusFloor::Read read = program->floor->read(program->window, point);
        floorCpuSeconds += processSeconds() - cpuBefore;
        if (!read.ok) {
            return std::nullopt;
        }
        floorSeconds.push_back(read.seconds);
        floorCalls.push_back(read.calls);
        return read.seconds;
    }
};

double secondsBetween(Steady::time_point start, Steady::time_point end)
{
    return std::chrono::duration<double>(end - start).count();
}

// One plim of the label; false (with the reason given to the benchmark) when it went wrong.
// `settle`: how long the outline is held before the key (none: the key comes as soon as the
// outline shows, while it and the last plim's feedback still animate).
bool plimLabel(benchmark::State& state, Figures* figures, double settle = 0)
{
    Pasteboard& pasteboard = program->platform().pasteboard;
    ContextCaptureCoordinator& coordinator = program->controllers->coordinator();
    // Not timed: the pointer on what the key plims, the modifier held until the outline shows.
    if (!aimAt(program->copyPoint)) {
        state.SkipWithError("what the copy key plims was never outlined");
        releaseAim();
        return false;
    }
    if (settle > 0) {
        idle(settle);
    }
    const std::int64_t before = pasteboard.changeCount();
    startTrace();
    const AtspiCallCounter::Counts callsBefore = program->calls();
    const double cpuBefore = processSeconds();
    // The plim's own write is the one the coordinator noted last; another program's copy would
    // move the count without it.
    const auto isWritten
        = [&] { return pasteboard.changeCount() != before && coordinator.lastOwnWrite() == pasteboard.changeCount(); };
    TimedKeyRoutes& routes = *program->routes;
    routes.keyReached.reset();
    routes.keyHandled.reset();
    routes.writtenByHandler.reset();
    routes.isWritten = isWritten;
    const Steady::time_point pressed = Steady::now();
    postKey(copyKey, KeyDirection::down, EventFlag::alt | EventFlag::leftAlt);
    const bool written = waitUntil(isWritten);
    const Steady::time_point seen = Steady::now();
    routes.isWritten = nullptr;
    const std::optional<Steady::time_point> reached = routes.keyReached;
    const Steady::time_point copied = routes.writtenByHandler.value_or(seen);
    if (traceCalls && reached && routes.keyHandled) {
        const auto at = [pressed](Steady::time_point moment) {
            return std::chrono::duration<double, std::milli>(moment - pressed).count();
        };
        std::fprintf(stderr,
            "--- the key reached the program at %.2f ms, its handler ended at %.2f (%s), the wait saw it at %.2f\n",
            at(*reached), at(*routes.keyHandled), routes.writtenByHandler ? "written" : "not written yet", at(seen));
    }
    printTrace("a plim", pressed);
    if (figures != nullptr) {
        figures->cpuSeconds += processSeconds() - cpuBefore;
        const AtspiCallCounter::Counts made = program->calls().since(callsBefore);
        figures->waitedCalls.push_back(double(made.total()));
        if (reached) {
            figures->keyWaitSeconds.push_back(secondsBetween(pressed, *reached));
        }
        for (std::size_t i = 0; i < made.byKind.size(); ++i) {
            figures->allCalls.byKind[i] += made.byKind[i];
        }
        ++figures->rounds;
        state.SetIterationTime(secondsBetween(pressed, copied));
    }
    postKey(copyKey, KeyDirection::up, EventFlag::alt | EventFlag::leftAlt);
    const bool released = releaseAim();
    if (!written) {
        state.SkipWithError("the clipboard never held the plim");
        return false;
    }
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty() || !text.contains(program->copyText)) {
        state.SkipWithError(("the clipboard holds something else: " + text.toStdString()).c_str());
        return false;
    }
    if (!released) {
        state.SkipWithError("the aim did not end with the modifier");
        return false;
    }
    if (figures != nullptr) {
        figures->seconds.push_back(secondsBetween(pressed, copied));
        figures->seenSeconds.push_back(secondsBetween(pressed, seen));
        if (const std::optional<double> floor = figures->addFloor(program->copyPoint); floor && *floor > 0) {
            figures->pairedRatios.push_back(secondsBetween(pressed, copied) / *floor);
        }
    }
    return true;
}

void BM_CopyKeyToClipboard(benchmark::State& state)
{
    if (program == nullptr) {
        state.SkipWithError("no virtual desktop");
        return;
    }
    Figures figures;
    for (auto _ : state) {
        if (!plimLabel(state, &figures)) {
            break;
        }
    }
    figures.report(state, "BM_CopyKeyToClipboard", "per_plim");
}
BENCHMARK(BM_CopyKeyToClipboard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations(40, 4));

// The copy key pressed once the outline has settled, as a person presses it after reading what
// the outline frames: the last plim's feedback is over and the outline's crawl runs on its own
// (on the X server where it can), so the main loop is idle when the key comes.
void BM_CopyKeyToClipboardSettled(benchmark::State& state)
{
    if (program == nullptr) {
        state.SkipWithError("no virtual desktop");
        return;
    }
    constexpr double settleSeconds = 1.0;
    Figures figures;
    for (auto _ : state) {
        if (!plimLabel(state, &figures, settleSeconds)) {
            break;
        }
    }
    figures.report(state, "BM_CopyKeyToClipboardSettled", "per_plim");
}
BENCHMARK(BM_CopyKeyToClipboardSettled)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(iterations(20, 2));

// With --plim_review, the screen with the outline on each element, over a crawl period and more,
// several times a step.
constexpr int reviewGrabs = 60;
void saveOutlineGrabs(const Rect& labelFrame, const Rect& textFrame)
{
    if (reviewFolder.isEmpty() || !QDir().mkpath(reviewFolder)) {
        return;
    }
    const std::pair<const char*, std::pair<Point, Rect>> elements[] = {
        { "label", { program->labelPoint, labelFrame } },
        { "text", { program->textPoint, textFrame } },
    };
    if (!aimAt(program->labelPoint)) {
        std::fputs("MainRoadBench: the label was not outlined for its grabs\n", stderr);
        releaseAim();
        return;
    }
    for (const auto& [name, place] : elements) {
        const Rect frame = place.second;
        moveTo(place.first);
        if (!waitUntil([&] { return program->aim().outlinedFrame() == frame; })) {
            std::fprintf(stderr, "MainRoadBench: the %s was not outlined for its grabs\n", name);
            continue;
        }
        idle(heldSteadySeconds);
        // Kept in memory until the last: saving one takes longer than a step of the crawl.
        QScreen* screen = QGuiApplication::primaryScreen();
        std::vector<QImage> grabs;
        for (int grab = 0; screen != nullptr && grab < reviewGrabs; ++grab) {
            grabs.push_back(screen->grabWindow(0).toImage());
            idle(0.01);
        }
        for (std::size_t grab = 0; grab < grabs.size(); ++grab) {
            const QString file = QStringLiteral("%1-%2.png").arg(QLatin1String(name)).arg(grab, 2, 10, QLatin1Char('0'));
            grabs[grab].save(QDir(reviewFolder).filePath(file), "PNG");
        }
    }
    releaseAim();
}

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
    // The floor of the held aim's cost: the same process over the same time with nothing aimed at
    // and nothing shown.
    const auto cpuPerSecondOver = [](double seconds) {
        const double before = processSeconds();
        const Steady::time_point since = Steady::now();
        idleQuietly(seconds);
        return (processSeconds() - before) / secondsBetween(since, Steady::now());
    };
    idle(heldSettleSeconds);
    const double idleCpuPerSecond
        = cpuPerSecondOver(iterations(heldRounds, 10) * PointerAimController::updateInterval);
    // The two frames, as the aim outlines them: the label's, then the text view's.
    const std::optional<Rect> labelFrame = aimAt(program->labelPoint);
    if (!labelFrame) {
        state.SkipWithError("the label was never outlined");
        releaseAim();
        return;
    }
    // The text view's, once two visits agree: an application may answer its first reads of a
    // text too late for the line under the pointer, and the aim then outlines the whole view.
    std::optional<Rect> seenText;
    for (int visit = 0;; ++visit) {
        moveTo(program->textPoint);
        if (!waitUntil([&] {
                return program->aim().outlinedFrame() && program->aim().outlinedFrame() != labelFrame;
            })) {
            state.SkipWithError("the text view was never outlined");
            releaseAim();
            return;
        }
        const bool agrees = program->aim().outlinedFrame() == seenText;
        seenText = program->aim().outlinedFrame();
        if (agrees || visit == 3) {
            break;
        }
        moveTo(program->labelPoint);
        if (!waitUntil([&] { return program->aim().outlinedFrame() == labelFrame; })) {
            state.SkipWithError("the label was not outlined again");
            releaseAim();
            return;
        }
    }
    const Rect textFrame = *seenText;
    Figures figures;
    // The two elements apart: a label is read at once, a text view is searched for and aimed at
    // the line under the pointer.
    std::vector<double> toLabel;
    std::vector<double> toText;
    std::vector<double> labelCalls;
    std::vector<double> textCalls;
    bool towardsLabel = true;
    int missed = 0;
    // What the outline costs while the pointer stays put (the ants crawling, whatever else keeps
    // running), per second: the move loop pays it too, between and during its moves.
    idle(heldSteadySeconds);
    const double heldCpuPerSecond
        = cpuPerSecondOver(iterations(heldRounds, 10) * PointerAimController::updateInterval);
    double loopSeconds = 0;
    for (auto _ : state) {
        // Counted from here: what the last move left to do in the background is part of its cost.
        const AtspiCallCounter::Counts callsBefore = program->calls();
        const double cpuBefore = processSeconds();
        const Steady::time_point roundStart = Steady::now();
        // The aim redraws at most 30 times a second and leaves the rest to a trailing update;
        // waiting that out first measures the move itself, not the rate limit.
        idle(PointerAimController::updateInterval);
        const Rect expected = towardsLabel ? *labelFrame : textFrame;
        startTrace();
        const AtspiCallCounter::Counts callsAtMove = program->calls();
        const Steady::time_point moved = Steady::now();
        moveTo(towardsLabel ? program->labelPoint : program->textPoint);
        const bool followed
            = waitUntil([&] { return program->aim().outlinedFrame() == expected; }, missedMoveMilliseconds);
        const Steady::time_point shown = Steady::now();
        printTrace(towardsLabel ? "a move to the label" : "a move to the text view", moved);
        if (traceCalls) {
            std::fprintf(stderr, "outline shown at %.2f ms\n", 1000 * secondsBetween(moved, shown));
        }
        state.SetIterationTime(secondsBetween(moved, shown));
        figures.cpuSeconds += processSeconds() - cpuBefore;
        loopSeconds += secondsBetween(roundStart, Steady::now());
        const AtspiCallCounter::Counts now = program->calls();
        figures.waitedCalls.push_back(double(now.since(callsAtMove).total()));
        const AtspiCallCounter::Counts made = now.since(callsBefore);
        for (std::size_t i = 0; i < made.byKind.size(); ++i) {
            figures.allCalls.byKind[i] += made.byKind[i];
        }
        ++figures.rounds;
        if (!followed) {
            // Counted, not measured: the next move starts from wherever the outline stayed.
            ++missed;
            const std::optional<Rect> shown = program->aim().outlinedFrame();
            std::fprintf(stderr,
                "BM_PointerMoveToOutline: move %zu to the %s missed: outline at %s, not %.0f,%.0f %.0fx%.0f\n",
                figures.rounds, towardsLabel ? "label" : "text view",
                shown ? qPrintable(QStringLiteral("%1,%2 %3x%4")
                                       .arg(shown->minX())
                                       .arg(shown->minY())
                                       .arg(shown->width())
                                       .arg(shown->height()))
                      : "none",
                expected.minX(), expected.minY(), expected.width(), expected.height());
            towardsLabel = !towardsLabel;
            continue;
        }
        figures.seconds.push_back(secondsBetween(moved, shown));
        figures.addFloor(towardsLabel ? program->labelPoint : program->textPoint);
        (towardsLabel ? toLabel : toText).push_back(secondsBetween(moved, shown));
        (towardsLabel ? labelCalls : textCalls).push_back(double(now.since(callsAtMove).total()));
        towardsLabel = !towardsLabel;
    }
    releaseAim();
    figures.report(state, "BM_PointerMoveToOutline", "per_move");
    // Beside the CPU per move: what holding the outline still costs a second, and what a move costs
    // beyond what the same time held still would have.
    state.counters["held_cpu_ms_per_s"] = 1000 * heldCpuPerSecond;
    state.counters["idle_cpu_ms_per_s_floor"] = 1000 * idleCpuPerSecond;
    state.counters["held_cpu_ratio_to_idle"] = idleCpuPerSecond > 0 ? heldCpuPerSecond / idleCpuPerSecond : 0;
    state.counters["missed"] = missed;
    if (figures.rounds > 0) {
        state.counters["cpu_ms_per_move_beyond_held"]
            = 1000 * (figures.cpuSeconds - heldCpuPerSecond * loopSeconds) / double(figures.rounds);
    }
    state.counters["label_ms"] = 1000 * median(toLabel);
    state.counters["text_ms"] = 1000 * median(toText);
    state.counters["calls_waited_label"] = median(labelCalls);
    state.counters["calls_waited_text"] = median(textCalls);
    // Taken once the figures are: grabbing the screen is no part of what is measured.
    saveOutlineGrabs(*labelFrame, textFrame);
}
BENCHMARK(BM_PointerMoveToOutline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations(120, 6));

// The region of the box measures: the box scrolled back to its top, the pointer away from it, a
// region anchored on its first row and dragged down as a hand drags to `held`, below the box.
// Returns an error to skip with, or nothing; `overflow` grows to how far the box's last row lies
// below its bottom at the top.
const char* holdRegionBelowBox(const Rect& box, Point held, double& overflow)
{
    moveTo(Point { box.midX(), box.midY() });
    program->events().postScrollWheel(ScrollUnit::pixel, 40 * 100, 0, Point { box.midX(), box.midY() },
        EventFlags { 0 }, EventSourceState::privateState, EventTapLocation::hid);
    idle(0.5);
    if (const std::optional<Rect> last = frameOf(program->platform().accessibility, *program->lastRow)) {
        overflow = std::max(overflow, last->maxY() - box.maxY());
    }
    if (!aimAt(program->firstRow)) {
        releaseAim();
        return "the first row was never outlined";
    }
    postKey(regionKey, KeyDirection::down, EventFlag::alt | EventFlag::leftAlt);
    postKey(regionKey, KeyDirection::up, EventFlag::alt | EventFlag::leftAlt);
    if (!waitUntil([] { return program->aim().regionAnchor().has_value(); })) {
        releaseAim();
        return "the region was never anchored";
    }
    for (double y = program->firstRow.y + 20; y < held.y; y += 20) {
        moveTo(Point { held.x, y });
        idle(0.03);
    }
    moveTo(held);
    return nullptr;
}

// Whether the text the region gathered so far holds row `row` of the box.
bool regionGathered(int row)
{
    const std::shared_ptr<ScrollSelection>& scroll = program->controllers->regionState().currentScroll;
    const std::optional<QString> text
        = scroll ? scroll->blocks.text(std::nullopt, scroll->offset) : std::nullopt;
    return text && text->contains(boxRow(row));
}

// The box's rows in a plim's text: the rows from the first to the last it holds, when each of them
// comes once, in order, and nothing of the page around the box (its paragraph, its text area) came
// with them; 0 otherwise.
int rowsOnceInOrder(const QString& text)
{
    if (text.contains(pageParagraph) || text.contains(QStringLiteral("of the text area"))) {
        return 0;
    }
    int last = 0;
    qsizetype from = 0;
    for (int row = 1; row <= boxRows; ++row) {
        const qsizetype count = text.count(boxRow(row));
        if (count == 0) {
            break;
        }
        const qsizetype at = text.indexOf(boxRow(row), from);
        if (count != 1 || at < from) {
            return 0;
        }
        from = at;
        last = row;
    }
    for (int row = last + 1; row <= boxRows; ++row) {
        if (text.contains(boxRow(row))) {
            return 0;
        }
    }
    return last;
}

// The web page's box of rows that the region measures hold below, or none (the measure skipped
// with the reason) without a desktop or on another target.
std::optional<Rect> boxOrSkip(benchmark::State& state)
{
    if (program == nullptr) {
        state.SkipWithError("no virtual desktop");
        return std::nullopt;
    }
    if (!program->box) {
        state.SkipWithError("only the web page has a box of rows (--plim_target=firefox-page)");
        return std::nullopt;
    }
    return *program->box;
}

// A region anchored on the first row of the web page's box of 40 rows, dragged to 30 px below the
// box and held there while the program scrolls the box under it: from the moment the pointer is
// there to the moment the region's reading has gathered the last row. Beside it the time the
// speed profile alone takes to carry the box's rows through it (its overflow at the profile's
// speed there, 16 ms a tick), with the ratio; then the copy key plims the region, which must hold
// every row once, in order, and nothing of the page around the box ("inexact" counts the plims
// that did not).
void BM_RegionAutoscroll(benchmark::State& state)
{
    const std::optional<Rect> shownBox = boxOrSkip(state);
    if (!shownBox) {
        return;
    }
    const Rect box = *shownBox;
    const Point held { box.midX(), box.maxY() + 30 };
    const double speed = Autoscroll::edgeSpeed(held.y, box.minY(), box.maxY(), Autoscroll::band);
    std::vector<double> seconds;
    double overflow = 0;
    int inexact = 0;
    for (auto _ : state) {
        if (const char* error = holdRegionBelowBox(box, held, overflow)) {
            state.SkipWithError(error);
            return;
        }
        const Steady::time_point since = Steady::now();
        Accessibility& accessibility = program->platform().accessibility;
        const auto gathered = [&] {
            const std::optional<Rect> last = program->lastRow ? frameOf(accessibility, *program->lastRow) : std::nullopt;
            return regionGathered(boxRows) && last && last->maxY() <= box.maxY() + 1;
        };
        const bool whole = waitUntil(gathered, 30000);
        const Steady::time_point read = Steady::now();
        state.SetIterationTime(secondsBetween(since, read));
        // The plim of what was gathered: every row once, in order.
        Pasteboard& pasteboard = program->platform().pasteboard;
        const std::int64_t before = pasteboard.changeCount();
        postKey(copyKey, KeyDirection::down, EventFlag::alt | EventFlag::leftAlt);
        const bool written = waitUntil([&] { return pasteboard.changeCount() != before; });
        postKey(copyKey, KeyDirection::up, EventFlag::alt | EventFlag::leftAlt);
        releaseAim();
        if (!whole) {
            state.SkipWithError("the region never gathered the box's last row");
            return;
        }
        seconds.push_back(secondsBetween(since, read));
        const QString text = written ? QGuiApplication::clipboard()->text() : QString();
        if (rowsOnceInOrder(text) != boxRows) {
            ++inexact;
            std::fprintf(stderr, "BM_RegionAutoscroll: the plim was not every row once in order:\n%s\n",
                qPrintable(text));
        }
    }
    if (seconds.empty()) {
        return;
    }
    const double profile = speed > 0 ? overflow / speed * RegionAutoscroller::Engine::tickInterval : 0;
    state.counters["median_s"] = median(seconds);
    state.counters["profile_s"] = profile;
    state.counters["ratio"] = profile > 0 ? median(seconds) / profile : 0;
    state.counters["scrolled_pt"] = overflow;
    state.counters["inexact"] = inexact;
}
BENCHMARK(BM_RegionAutoscroll)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(iterations(5, 1));

// The same region, with the copy key pressed while the box still scrolls, once the region's reading
// has gathered the box's row `midScrollRow`: from the key to the plim on the clipboard, beside the
// copy key's own time over the still box's first row (BM_CopyKeyToClipboard's kind of floor, taken
// here in the same run), with the ratio. The plim must hold the box's rows from the first, each
// once, in order, no further than the last row the box had shown when the plim was written, and
// nothing of the page around the box ("inexact" counts the plims that did not).
constexpr int midScrollRow = 12;

void BM_RegionCopyMidScroll(benchmark::State& state)
{
    const std::optional<Rect> shownBox = boxOrSkip(state);
    if (!shownBox) {
        return;
    }
    const Rect box = *shownBox;
    const Point held { box.midX(), box.maxY() + 30 };
    Accessibility& accessibility = program->platform().accessibility;
    Pasteboard& pasteboard = program->platform().pasteboard;
    double overflow = 0;
    std::vector<double> seconds;
    std::vector<double> floors;
    int inexact = 0;
    for (auto _ : state) {
        // The floor: the copy key over the first row of the box at rest.
        moveTo(Point { box.midX(), box.midY() });
        program->events().postScrollWheel(ScrollUnit::pixel, 40 * 100, 0, Point { box.midX(), box.midY() },
            EventFlags { 0 }, EventSourceState::privateState, EventTapLocation::hid);
        idle(0.5);
        const std::optional<Rect> lastAtTop = frameOf(accessibility, *program->lastRow);
        if (!lastAtTop || !aimAt(program->firstRow)) {
            state.SkipWithError("the first row was never outlined");
            releaseAim();
            return;
        }
        // A row's height, from the first and last rows with the box at its top, to tell which rows
        // the box has shown from where its last row is.
        const double rowHeight = (lastAtTop->midY() - program->firstRow.y) / (boxRows - 1);
        std::int64_t before = pasteboard.changeCount();
        const Steady::time_point floorPressed = Steady::now();
        postKey(copyKey, KeyDirection::down, EventFlag::alt | EventFlag::leftAlt);
        const bool floorWritten = waitUntil([&] { return pasteboard.changeCount() != before; });
        const Steady::time_point floorDone = Steady::now();
        postKey(copyKey, KeyDirection::up, EventFlag::alt | EventFlag::leftAlt);
        releaseAim();
        idle(0.3);

        if (const char* error = holdRegionBelowBox(box, held, overflow)) {
            state.SkipWithError(error);
            return;
        }
        if (!waitUntil(
                [] {
                    const std::shared_ptr<ScrollSelection>& scroll
                        = program->controllers->regionState().currentScroll;
                    return scroll && scroll->offset > 0 && regionGathered(midScrollRow);
                },
                30000)) {
            releaseAim();
            state.SkipWithError("the region never gathered the row to copy at");
            return;
        }
        before = pasteboard.changeCount();
        const Steady::time_point pressed = Steady::now();
        postKey(copyKey, KeyDirection::down, EventFlag::alt | EventFlag::leftAlt);
        const bool written = waitUntil([&] { return pasteboard.changeCount() != before; });
        const Steady::time_point done = Steady::now();
        // The rows the box had shown by then: those whose top lies above its bottom.
        const std::optional<Rect> last = frameOf(accessibility, *program->lastRow);
        postKey(copyKey, KeyDirection::up, EventFlag::alt | EventFlag::leftAlt);
        releaseAim();
        if (!written || !floorWritten || !last) {
            state.SkipWithError("the copy key wrote no plim");
            return;
        }
        state.SetIterationTime(secondsBetween(pressed, done));
        seconds.push_back(secondsBetween(pressed, done));
        floors.push_back(secondsBetween(floorPressed, floorDone));
        // How many rows the last row's top lies below the box's bottom: the rows above it were shown.
        const double below = rowHeight > 0 ? (last->midY() - rowHeight / 2 - box.maxY()) / rowHeight : 0;
        const int shown = below > 0 ? boxRows - int(std::floor(below)) - 1 : boxRows;
        const QString text = QGuiApplication::clipboard()->text();
        const int rows = rowsOnceInOrder(text);
        if (rows < midScrollRow || rows > shown + 1) {
            ++inexact;
            std::fprintf(stderr,
                "BM_RegionCopyMidScroll: the plim was not the box's rows from the first to no further "
                "than row %d (%d rows):\n%s\n",
                shown, rows, qPrintable(text));
        }
    }
    if (seconds.empty()) {
        return;
    }
    state.counters["median_ms"] = 1000 * median(seconds);
    state.counters["floor_ms"] = 1000 * median(floors);
    state.counters["ratio"] = median(floors) > 0 ? median(seconds) / median(floors) : 0;
    state.counters["inexact"] = inexact;
}
BENCHMARK(BM_RegionCopyMidScroll)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(iterations(5, 1));

// The program's resident memory must not grow with its plims: the first ten bring in what stays
// (caches, the history's first pages), and the next 490 should add next to nothing.
void BM_ResidentMemory(benchmark::State& state)
{
    if (program == nullptr) {
        state.SkipWithError("no virtual desktop");
        return;
    }
    double afterWarmUp = 0;
    int plims = 0;
    for (auto _ : state) {
        if (!plimLabel(state, nullptr)) {
            std::fprintf(stderr, "BM_ResidentMemory: stopped after %d plims\n", plims);
            break;
        }
        if (++plims == memoryWarmUp) {
            afterWarmUp = residentMegabytes();
        }
    }
    const double atEnd = residentMegabytes();
    state.counters["plims"] = plims;
    state.counters["rss_after_10_MB"] = afterWarmUp;
    state.counters[std::string("rss_after_") + std::to_string(plims) + "_MB"] = atEnd;
    state.counters["growth_MB"] = atEnd - afterWarmUp;
}
BENCHMARK(BM_ResidentMemory)->Unit(benchmark::kSecond)->Iterations(iterations(memoryPlims, memoryWarmUp + 2));

} // namespace
} // namespace plim

int main(int argc, char** argv)
{
    // Without a display Qt would end the process before the benchmark could say why.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QString targetName = QStringLiteral("qt-sample");
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        constexpr const char* option = "--plim_target=";
        if (std::strncmp(argv[i], option, std::strlen(option)) == 0) {
            targetName = QString::fromLocal8Bit(argv[i] + std::strlen(option));
        } else if (std::strcmp(argv[i], "--plim_trace") == 0) {
            plim::traceCalls = true;
        } else if (std::strcmp(argv[i], "--plim_log") == 0) {
            plim::programLog = true;
        } else if (std::strcmp(argv[i], "--plim_compositor") == 0) {
            plim::withCompositor = true;
        } else if (std::strncmp(argv[i], "--plim_review=", std::strlen("--plim_review=")) == 0) {
            plim::reviewFolder = QString::fromLocal8Bit(argv[i] + std::strlen("--plim_review="));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    const std::optional<plim::Target> target = plim::targetNamed(targetName);
    if (!target) {
        std::fprintf(stderr, "MainRoadBench: unknown --plim_target %s (qt-sample, qt-rows, gtk3-demo, gedit, firefox-page, gtk3-widget-factory)\n",
            qPrintable(targetName));
        return 2;
    }
    {
        plim::Program state;
        state.target = *target;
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
