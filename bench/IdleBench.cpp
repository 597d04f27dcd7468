// What the program costs while nothing happens: the program itself (the build's plim) started as
// a user starts it, once onboarding is done, with nothing on screen, beside CopyQ, a clipboard
// manager that also watches the clipboard and sits in the status area, started in the same run
// on the same desktop and measured over the same window of time. Both get a status area
// (trayer's panel) and a window manager (openbox) when none runs.
//
// After both have settled, the CPU time of each (its whole process tree, every thread, read from
// /proc, sampled so that threads ending during the window still count) and the times its threads
// were woken are taken over the window: 60 s by default (--plim_idle_seconds=N), 1 s in the smoke
// pass. Reported: plim_cpu_ms, copyq_cpu_ms and their ratio, and the wake-ups a second of each.
//
// Copies under load, in the same way: the two programs started side by side, then another program
// (the tests' clipboard copier) copies 200 texts 50 ms apart (20 in the smoke pass), on a quiet
// machine and with four busy loops spinning; reported: how many of the copies each program
// recorded (plim_recorded, copyq_recorded; read from the program's history file and asked of
// CopyQ) and their ratio; beside them, as the floor, what a bare XFixes reader in this process
// caught of the same copies (bare_recorded), and the program's share of it. The smoke pass copies
// under load only.
//
// The same with the permission guide open at a first start, the accessibility switch off (set so
// over the session bus for the run and put back after): IdleGuide/plimBesideCopyQ.
//
// A copy shortly before a crash: the program started alone, another program copies one text and
// goes on serving it, and `settle` ms after the copy was made the program is killed (SIGKILL), with
// and without four busy loops; reported: in how many of the rounds (20, 1 in the smoke pass) the
// copy is in the history left behind (plim_kept of rounds), at 600 ms and, as the floor, at 2 s
// (the smoke pass: 600 ms under load only).
//
// Needs the virtual desktop: run it as scripts/bench IdleBench (or scripts/vdesk
// build/bench/IdleBench). Without a display, the program or CopyQ it says so and measures nothing.
#include "BareClipboardReader.h"
#include "BenchFlags.h"
#include "BenchSmoke.h"
#include "desktop/BusyCores.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plim {
namespace {

double idleSeconds = 60;

// A thread's running time (ns, from schedstat) and the times it was switched out (voluntary and
// not), as last read.
struct ThreadCounters {
    std::uint64_t runNs = 0;
    std::uint64_t switches = 0;
};

std::optional<QByteArray> readProc(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

// The parent of a process; none when it is gone.
std::optional<qint64> parentOf(qint64 pid)
{
    const auto stat = readProc(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat) {
        return std::nullopt;
    }
    // "pid (name) S ppid …": the fields after the name's closing parenthesis.
    const qsizetype end = stat->lastIndexOf(')');
    const QList<QByteArray> fields = stat->mid(end + 2).split(' ');
    return fields.size() > 1 ? std::optional(fields[1].toLongLong()) : std::nullopt;
}

// The process and every process it started, still running.
std::vector<qint64> processTree(qint64 root)
{
    std::map<qint64, qint64> parents;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number) {
            if (const auto parent = parentOf(pid)) {
                parents[pid] = *parent;
            }
        }
    }
    std::vector<qint64> tree { root };
    for (std::size_t at = 0; at < tree.size(); ++at) {
        for (const auto& [pid, parent] : parents) {
            if (parent == tree[at]) {
                tree.push_back(pid);
            }
        }
    }
    return tree;
}

// Follows the threads of one process tree through a window of time: every sample keeps the last
// figures of each thread, so a thread that ends between samples loses at most one interval.
class TreeMeter {
public:
    explicit TreeMeter(qint64 root)
        : m_root(root)
    {
    }

    void sample()
    {
        for (const qint64 pid : processTree(m_root)) {
            const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
            for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                const auto schedstat = readProc(tasks + u'/' + tid + QStringLiteral("/schedstat"));
                const auto status = readProc(tasks + u'/' + tid + QStringLiteral("/status"));
                if (!schedstat || !status) {
                    continue;
                }
                ThreadCounters counters;
                counters.runNs = schedstat->split(' ').value(0).toULongLong();
                for (const QByteArray& line : status->split('\n')) {
                    if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:")) {
                        counters.switches += line.mid(line.indexOf(':') + 1).trimmed().toULongLong();
                    }
                }
                const QString key = QString::number(pid) + u'/' + tid;
                if (!m_first.contains(key)) {
                    // A thread first seen after the window began started during it: all its time counts.
                    m_first[key] = m_sampled ? ThreadCounters {} : counters;
                }
                m_last[key] = counters;
            }
        }
        m_sampled = true;
    }

    double cpuMs() const
    {
        std::uint64_t ns = 0;
        for (const auto& [key, last] : m_last) {
            ns += last.runNs - m_first.at(key).runNs;
        }
        return double(ns) / 1e6;
    }

    double switches() const
    {
        std::uint64_t count = 0;
        for (const auto& [key, last] : m_last) {
            count += last.switches - m_first.at(key).switches;
        }
        return double(count);
    }

private:
    qint64 m_root;
    bool m_sampled = false;
    std::map<QString, ThreadCounters> m_first;
    std::map<QString, ThreadCounters> m_last;
};

bool waitUntil(const std::function<bool()>& done, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        if (done()) {
            return true;
        }
        QThread::msleep(50);
    }
    return done();
}

bool windowManagerRuns()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") });
    return xprop.waitForFinished(5000) && xprop.readAllStandardOutput().contains("window id");
}

// A helper program of the desktop (window manager, status area) that ends with the benchmark.
class DesktopProgram {
public:
    bool start(const QString& program, const QStringList& arguments)
    {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            return false;
        }
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(program, arguments);
        return m_process.waitForStarted(5000);
    }

    ~DesktopProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000)) {
                m_process.kill();
                m_process.waitForFinished(3000);
            }
        }
    }

private:
    QProcess m_process;
};

// One of the two programs measured, on a home of its own (settings, data, runtime folder).
class MeasuredProgram {
public:
    MeasuredProgram()
    {
        m_runtime = m_home.path() + QStringLiteral("/runtime");
        QDir().mkpath(m_runtime);
        QFile::setPermissions(m_runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir().mkpath(configHome());
    }

    ~MeasuredProgram() { stop(); }

    QString configHome() const { return m_home.path() + QStringLiteral("/config"); }
    const QString& runtime() const { return m_runtime; }

    bool start(const QString& program, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.path() + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.path() + QStringLiteral("/cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
        m_environment = environment;
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(program, arguments);
        return m_process.waitForStarted(5000);
    }

    QString dataHome() const { return m_home.path() + QStringLiteral("/data"); }

    // What another program run in this one's environment writes out (a client of it); none when
    // it fails.
    std::optional<QByteArray> ask(const QString& program, const QStringList& arguments) const
    {
        QProcess client;
        client.setProcessEnvironment(m_environment);
        client.start(program, arguments);
        if (!client.waitForFinished(15'000) || client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0) {
            return std::nullopt;
        }
        return client.readAllStandardOutput();
    }

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning) {
            return;
        }
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

private:
    QTemporaryDir m_home;
    QString m_runtime;
    QProcessEnvironment m_environment;
    QProcess m_process;
};

// What a desktop needs for the two programs: a window manager and a status area, where none runs.
struct Desktop {
    Desktop()
    {
        if (!windowManagerRuns()) {
            windowManager.start(QStringLiteral("openbox"), {});
            waitUntil(windowManagerRuns, 5000);
        }
        statusArea.start(QStringLiteral("trayer"),
            { QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"),
                QStringLiteral("32"), QStringLiteral("--SetDockType"), QStringLiteral("true") });
    }
    DesktopProgram windowManager;
    DesktopProgram statusArea;
};

// Why the two programs cannot be measured here; none when they can.
std::optional<const char*> cannotMeasure()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return "needs the virtual desktop (run under scripts/vdesk)";
    }
    if (!QFileInfo(QStringLiteral(PLIM_PROGRAM)).isExecutable()) {
        return "the program is not built";
    }
    if (QStandardPaths::findExecutable(QStringLiteral("copyq")).isEmpty()) {
        return "copyq is missing (scripts/setup installs it)";
    }
    return std::nullopt;
}

// Where the user is: through the permission guide and the tour, or at the first start on a
// desktop whose accessibility switch is off, with the guide open and waiting on it.
enum class Onboarding { done, guideOpen };

// The accessibility bus's switch, set as another program sets it; false when it cannot be.
bool setAccessibilityBus(bool enabled)
{
    QProcess send;
    send.start(QStringLiteral("dbus-send"),
        { QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.a11y.Bus"),
            QStringLiteral("/org/a11y/bus"), QStringLiteral("org.freedesktop.DBus.Properties.Set"),
            QStringLiteral("string:org.a11y.Status"), QStringLiteral("string:IsEnabled"),
            enabled ? QStringLiteral("variant:boolean:true") : QStringLiteral("variant:boolean:false") });
    return send.waitForFinished(5000) && send.exitStatus() == QProcess::NormalExit && send.exitCode() == 0;
}

// The program's settings once the user has agreed to keep a history and, unless the guide is to
// open, has been through the permission guide and the tour.
bool writeSettingsOfAUser(const MeasuredProgram& plim, Onboarding onboarding = Onboarding::done)
{
    const QString settingsFolder = plim.configHome() + QStringLiteral("/Plim");
    QDir().mkpath(settingsFolder);
    QFile settings(settingsFolder + QStringLiteral("/app.plim.Plim.json"));
    if (!settings.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (onboarding == Onboarding::guideOpen) {
        settings.write(R"({ "clipboard.historyConsent": { "type": "string", "value": "keep" } })");
        return true;
    }
    settings.write(R"({ "clipboard.historyConsent": { "type": "string", "value": "keep" },
            "onboarding.permissionsCompleted": { "type": "bool", "value": true },
            "onboarding.completed": { "type": "bool", "value": true } })");
    return true;
}

// Starts both and waits until the program has come up; the reason when it fails.
std::optional<const char*> startBoth(MeasuredProgram& plim, MeasuredProgram& copyq)
{
    if (!plim.start(QStringLiteral(PLIM_PROGRAM), {}) || !copyq.start(QStringLiteral("copyq"), {})) {
        return "a program would not start";
    }
    const QString socket = plim.runtime() + QStringLiteral("/app.plim.Plim.instance/activate");
    if (!waitUntil([&] { return QFileInfo::exists(socket) || !plim.isRunning(); }, 20'000) || !plim.isRunning()) {
        return "the program did not come up";
    }
    return std::nullopt;
}

void measureIdle(benchmark::State& state, Onboarding onboarding)
{
    if (const auto reason = cannotMeasure()) {
        state.SkipWithError(*reason);
        return;
    }
    const Desktop desktop;
    // The guide opens by itself at a first start with the switch off, and stays while it is off.
    struct Switch {
        bool turnedOff = false;
        ~Switch()
        {
            if (turnedOff) {
                setAccessibilityBus(true);
            }
        }
    } accessibilitySwitch;
    if (onboarding == Onboarding::guideOpen) {
        if (!setAccessibilityBus(false)) {
            state.SkipWithError("the accessibility bus cannot be switched (dbus-send)");
            return;
        }
        accessibilitySwitch.turnedOff = true;
    }

    const bool smoke = bench::isSmokeRun();
    const double window = smoke ? 1 : idleSeconds;
    // Past the start: the list warmed up, the start's notices gone, the first reads of the
    // clipboard done.
    const int settleMs = smoke ? 500 : 10'000;

    for (auto _ : state) {
        MeasuredProgram plim;
        if (!writeSettingsOfAUser(plim, onboarding)) {
            state.SkipWithError("cannot write the program's settings");
            return;
        }
        MeasuredProgram copyq;
        if (const auto failed = startBoth(plim, copyq)) {
            state.SkipWithError(*failed);
            return;
        }
        QThread::msleep(settleMs);
        if (!plim.isRunning() || !copyq.isRunning()) {
            state.SkipWithError("a program ended while settling");
            return;
        }

        TreeMeter plimMeter(plim.pid());
        TreeMeter copyqMeter(copyq.pid());
        plimMeter.sample();
        copyqMeter.sample();
        const auto began = std::chrono::steady_clock::now();
        const auto end = began + std::chrono::duration<double>(window);
        while (std::chrono::steady_clock::now() < end) {
            QThread::msleep(250);
            plimMeter.sample();
            copyqMeter.sample();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        state.SetIterationTime(seconds);

        const double plimCpu = plimMeter.cpuMs();
        const double copyqCpu = copyqMeter.cpuMs();
        state.counters["window_s"] = seconds;
        state.counters["plim_cpu_ms"] = plimCpu;
        state.counters["copyq_cpu_ms"] = copyqCpu;
        state.counters["ratio_cpu"] = copyqCpu > 0 ? plimCpu / copyqCpu : 0;
        state.counters["plim_wakeups_per_s"] = plimMeter.switches() / seconds;
        state.counters["copyq_wakeups_per_s"] = copyqMeter.switches() / seconds;
        state.counters["limit_ratio_cpu"] = 1;
        plim.stop();
        copyq.stop();
    }
}

void idle(benchmark::State& state)
{
    measureIdle(state, Onboarding::done);
}

// The permission guide open, waiting on a switch that stays off: it follows the switch's signal
// and has nothing to look at in between.
void idleGuide(benchmark::State& state)
{
    measureIdle(state, Onboarding::guideOpen);
}

// How many of the copies the program's history holds; none when it cannot be read.
std::optional<int> plimRecorded(const MeasuredProgram& plim, const QString& prefix)
{
    const auto answer = plim.ask(QStringLiteral("sqlite3"),
        { plim.dataHome() + QStringLiteral("/Plim/plim.sqlite"),
            QStringLiteral("SELECT count(*) FROM clips WHERE text_content LIKE '%1%%'").arg(prefix) });
    bool number = false;
    const int count = answer ? answer->trimmed().toInt(&number) : 0;
    return number ? std::optional(count) : std::nullopt;
}

std::optional<int> copyqRecorded(const MeasuredProgram& copyq, const QString& prefix)
{
    const auto answer = copyq.ask(QStringLiteral("copyq"),
        { QStringLiteral("eval"),
            QStringLiteral("var n = 0; for (var i = 0; i < size(); ++i) if (str(read(i)).indexOf('%1') === 0) ++n; print(n)")
                .arg(prefix) });
    bool number = false;
    const int count = answer ? answer->trimmed().toInt(&number) : 0;
    return number ? std::optional(count) : std::nullopt;
}

// Why the copies in a history cannot be counted here; none when they can.
std::optional<const char*> cannotCountCopies()
{
    if (const auto reason = cannotMeasure()) {
        return reason;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()) {
        return "sqlite3 is missing (scripts/setup installs it)";
    }
    return std::nullopt;
}

void quickCopies(benchmark::State& state)
{
    if (const auto reason = cannotCountCopies()) {
        state.SkipWithError(*reason);
        return;
    }
    const Desktop desktop;
    const bool smoke = bench::isSmokeRun();
    const int copies = smoke ? 20 : 200;
    const auto busyLoops = unsigned(state.range(0));
    const QString prefix = QStringLiteral("quick copy ");

    for (auto _ : state) {
        MeasuredProgram plim;
        MeasuredProgram copyq;
        if (!writeSettingsOfAUser(plim)) {
            state.SkipWithError("cannot write the program's settings");
            return;
        }
        if (const auto failed = startBoth(plim, copyq)) {
            state.SkipWithError(*failed);
            return;
        }
        QThread::msleep(smoke ? 500 : 5000);
        const auto began = std::chrono::steady_clock::now();
        const bench::BareClipboardReader bare;
        if (!bare.isReading()) {
            state.SkipWithError("no bare XFixes reader could be made");
            return;
        }
        {
            std::optional<desktop::BusyCores> busy;
            if (busyLoops > 0) {
                busy.emplace(busyLoops);
            }
            QProcess copier;
            copier.start(QStringLiteral(PLIM_CLIPBOARD_COPIER),
                { QString::number(copies), QStringLiteral("50"), prefix, QStringLiteral("1000") });
            if (!copier.waitForFinished(copies * 50 + 30'000) || copier.exitCode() != 0) {
                state.SkipWithError("the copier did not finish");
                return;
            }
            // Time for the last copies to reach each history, still under load.
            QThread::msleep(smoke ? 1000 : 3000);
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        const auto ours = plimRecorded(plim, prefix);
        const auto theirs = copyqRecorded(copyq, prefix);
        if (!ours || !theirs) {
            state.SkipWithError("a history could not be read");
            return;
        }
        state.counters["copies"] = copies;
        state.counters["plim_recorded"] = *ours;
        state.counters["copyq_recorded"] = *theirs;
        state.counters["ratio_recorded"] = *theirs > 0 ? double(*ours) / *theirs : 0;
        state.counters["limit_ratio_recorded_min"] = 1;
        const auto floor = bench::copiesAmong(bare.texts(), prefix.toStdString(), copies).size();
        state.counters["bare_recorded"] = double(floor);
        state.counters["ratio_plim_to_bare"] = floor > 0 ? double(*ours) / double(floor) : 0;
        state.counters["limit_ratio_plim_to_bare_min"] = 0.95;
        plim.stop();
        copyq.stop();
    }
}

// The copy of each round, killed `settle` ms after it was made; `rounds` of them.
void killAfterCopy(benchmark::State& state)
{
    if (const auto reason = cannotCountCopies()) {
        state.SkipWithError(*reason);
        return;
    }
    const Desktop desktop;
    const bool smoke = bench::isSmokeRun();
    const int rounds = smoke ? 1 : 20;
    const auto settle = std::chrono::milliseconds(state.range(0));
    const auto busyLoops = unsigned(state.range(1));

    for (auto _ : state) {
        int kept = 0;
        const auto began = std::chrono::steady_clock::now();
        for (int round = 1; round <= rounds; ++round) {
            MeasuredProgram plim;
            if (!writeSettingsOfAUser(plim)) {
                state.SkipWithError("cannot write the program's settings");
                return;
            }
            if (!plim.start(QStringLiteral(PLIM_PROGRAM), {})
                || !waitUntil([&] { return QFileInfo::exists(plim.runtime() + QStringLiteral("/app.plim.Plim.instance/activate")); }, 20'000)) {
                state.SkipWithError("the program did not come up");
                return;
            }
            // Up and idle, as a program that has run a while.
            QThread::msleep(smoke ? 300 : 2000);
            const QString prefix = QStringLiteral("copy before the crash %1-").arg(round);
            {
                std::optional<desktop::BusyCores> busy;
                if (busyLoops > 0) {
                    busy.emplace(busyLoops);
                }
                QProcess copier;
                copier.start(QStringLiteral(PLIM_CLIPBOARD_COPIER),
                    { QStringLiteral("1"), QStringLiteral("0"), prefix, QStringLiteral("10000") });
                if (!copier.waitForStarted(5000) || !copier.waitForReadyRead(10'000)) {
                    state.SkipWithError("the copier did not copy");
                    return;
                }
                QThread::msleep(std::uint64_t(settle.count()));
                ::kill(pid_t(plim.pid()), SIGKILL);
                plim.stop();
                copier.kill();
                copier.waitForFinished(3000);
            }
            const auto ours = plimRecorded(plim, prefix);
            if (!ours) {
                state.SkipWithError("the history could not be read");
                return;
            }
            kept += *ours > 0 ? 1 : 0;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        state.counters["rounds"] = rounds;
        state.counters["plim_kept"] = kept;
    }
}

} // namespace
} // namespace plim

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (const auto seconds = plim::bench::takeFlag(argc, argv, "--plim_idle_seconds=")) {
        plim::idleSeconds = std::max(1.0, std::atof(seconds->c_str()));
    }
    benchmark::RegisterBenchmark("Idle/plimBesideCopyQ", plim::idle)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("IdleGuide/plimBesideCopyQ", plim::idleGuide)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    // The smoke pass runs each under load only, which takes every road the quiet run takes.
    const bool smoke = plim::bench::isSmokeRun();
    auto* quickCopies = benchmark::RegisterBenchmark("QuickCopies/plimBesideCopyQ", plim::quickCopies)
                            ->ArgName("busy_loops")
                            ->Iterations(1)
                            ->UseManualTime()
                            ->Unit(benchmark::kSecond);
    if (!smoke) {
        quickCopies->Arg(0);
    }
    quickCopies->Arg(4);
    auto* killAfterCopy = benchmark::RegisterBenchmark("KillAfterCopy/plim", plim::killAfterCopy)
                              ->ArgNames({ "settle_ms", "busy_loops" })
                              ->Iterations(1)
                              ->UseManualTime()
                              ->Unit(benchmark::kSecond);
    if (!smoke) {
        killAfterCopy->Args({ 600, 0 });
    }
    killAfterCopy->Args({ 600, 4 });
    if (!smoke) {
        killAfterCopy->Args({ 2000, 0 })->Args({ 2000, 4 });
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
