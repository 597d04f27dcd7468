// What a tour clip costs while it plays: one of the program's own clips looping in the tour's
// player (LoopingVideo on LoopingVideoMediaPlayer, Qt Multimedia's FFmpeg backend) inside a shown
// window of the tour's frame size, beside the floor of the same run: the ffmpeg program decoding
// the same file for the same length of video with the same decoder library, as fast as it can on
// one decoding thread, throwing the frames away, its own start-up (the same command stopped at
// the first frame) taken off.
//
// After the first frame has shown and the player has settled, the CPU time of this whole process
// (every thread) is taken over the window: 60 s by default (--plim_clip_seconds=N), 3 s in the
// smoke pass. --plim_clip_file=PATH measures another clip file in place of the program's own. Reported: player_cpu_ms, floor_cpu_ms and their ratio, the frames a second the
// player handed to the window beside the clip's own rate, and the size of those frames.
//
// Needs the virtual desktop (scripts/bench TourClipBench) and ffmpeg (scripts/setup installs it).
#include "BenchFlags.h"
#include "BenchSmoke.h"

#include "app/onboarding/LoopingVideo.h"
#include "app/onboarding/LoopingVideoMediaPlayer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace plim {
namespace {

double clipSeconds = 60;
// The tour's longest clip, with the most happening in it, unless another file is named.
const QString clipName = QStringLiteral("onboarding-comment.mp4");
QString clipFile;

double cpuMs(const struct rusage& usage)
{
    return (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1e3
        + (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1e3;
}

double processCpuMs()
{
    struct rusage usage { };
    ::getrusage(RUSAGE_SELF, &usage);
    return cpuMs(usage);
}

// The program's player, counting the frames it hands on and noting their size.
class CountingPlayer final : public LoopingVideoPlayer {
public:
    void load(const QUrl& url) override { m_player.load(url); }
    void setFrameHandler(std::function<void(const QImage&)> onFrame) override
    {
        if (!onFrame) {
            m_player.setFrameHandler(nullptr);
            return;
        }
        m_player.setFrameHandler([this, onFrame = std::move(onFrame)](const QImage& frame) {
            ++frames;
            size = frame.size();
            onFrame(frame);
        });
    }
    void play() override { m_player.play(); }
    void pause() override { m_player.pause(); }
    bool isPlaying() const override { return m_player.isPlaying(); }
    void teardown() override { m_player.teardown(); }

    long frames = 0;
    QSize size;

private:
    LoopingVideoMediaPlayer m_player;
};

// Runs the main loop as the program does, sleeping while nothing happens, till `seconds` have
// passed or `done` answers true (asked every 20 ms).
void runEventsFor(double seconds, const std::function<bool()>& done = {})
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    QTimer check;
    if (done) {
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (done()) {
                loop.quit();
            }
        });
        check.start(20);
    }
    loop.exec();
}

// The CPU time, in ms, that `program arguments…` took till it ended; none when it could not run
// or failed.
std::optional<double> childCpuMs(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return std::nullopt;
    }
    int status = 0;
    struct rusage usage { };
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return cpuMs(usage);
}

// The clip's frames a second, as the file states it; none when ffprobe cannot tell.
std::optional<double> frameRate(const QString& path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
            QStringLiteral("-show_entries"), QStringLiteral("stream=avg_frame_rate"), QStringLiteral("-of"),
            QStringLiteral("csv=p=0"), path });
    if (!probe.waitForFinished(10'000) || probe.exitCode() != 0) {
        return std::nullopt;
    }
    const QList<QByteArray> parts = probe.readAllStandardOutput().trimmed().split('/');
    if (parts.size() != 2 || parts[1].toDouble() <= 0) {
        return std::nullopt;
    }
    return parts[0].toDouble() / parts[1].toDouble();
}

void tourClip(benchmark::State& state)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        state.SkipWithError("ffmpeg is missing (scripts/setup installs it)");
        return;
    }
    // The floor decodes the very bytes the program plays.
    QTemporaryDir folder;
    const QString path = clipFile.isEmpty() ? folder.filePath(clipName) : clipFile;
    if (clipFile.isEmpty() && (!folder.isValid() || !QFile::copy(QStringLiteral(":/onboarding/") + clipName, path))) {
        state.SkipWithError("the program holds no tour clip");
        return;
    }
    const QUrl url = clipFile.isEmpty() ? QUrl(QStringLiteral("qrc:/onboarding/") + clipName) : QUrl::fromLocalFile(path);
    const std::optional<double> rate = frameRate(path);
    const double seconds = bench::isSmokeRun() ? 3 : clipSeconds;

    for (auto _ : state) {
        QWidget window;
        window.setFixedSize(512, 320);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto owned = std::make_unique<CountingPlayer>();
        CountingPlayer* player = owned.get();
        auto* video = new LoopingVideo(url, std::move(owned));
        layout->addWidget(video);
        window.show();
        runEventsFor(15, [video] { return video->reportedFirstFrame(); });
        if (!video->reportedFirstFrame()) {
            state.SkipWithError("the clip showed no frame");
            return;
        }
        runEventsFor(1);

        const long framesBefore = player->frames;
        const double cpuBefore = processCpuMs();
        QElapsedTimer played;
        played.start();
        runEventsFor(seconds);
        const double playerCpu = processCpuMs() - cpuBefore;
        const double playedSeconds = double(played.nsecsElapsed()) / 1e9;
        const long frames = player->frames - framesBefore;
        video->teardown();
        window.hide();

        // The cheapest decoding of the file: one decoding thread, the frames thrown away, and the
        // program's own start (the same run stopped at the first frame) taken off.
        const auto decode = [&](const std::vector<std::string>& limit) {
            std::vector<std::string> arguments { "ffmpeg", "-nostdin", "-loglevel", "error", "-threads", "1",
                "-stream_loop", "-1", "-i", path.toStdString(), "-an" };
            arguments.insert(arguments.end(), limit.begin(), limit.end());
            arguments.insert(arguments.end(), { "-f", "null", "-" });
            return childCpuMs(arguments);
        };
        // Each the least of three runs: the start-up alone costs about as much as a minute of
        // decoding, and varies from run to run.
        const auto least = [&](const std::vector<std::string>& limit) {
            std::optional<double> best;
            for (int run = 0; run < 3; ++run) {
                const std::optional<double> cpu = decode(limit);
                if (!cpu) {
                    return cpu;
                }
                best = best ? std::min(*best, *cpu) : *cpu;
            }
            return best;
        };
        const std::optional<double> decodeCpu = least({ "-t", std::to_string(playedSeconds) });
        const std::optional<double> startCpu = least({ "-frames:v", "1" });
        const std::optional<double> floorCpu
            = decodeCpu && startCpu ? std::optional(std::max(*decodeCpu - *startCpu, 0.0)) : std::nullopt;
        if (!floorCpu) {
            state.SkipWithError("ffmpeg could not decode the clip");
            return;
        }
        state.SetIterationTime(playedSeconds);
        state.counters["window_s"] = playedSeconds;
        state.counters["player_cpu_ms"] = playerCpu;
        state.counters["floor_cpu_ms"] = *floorCpu;
        state.counters["ratio_cpu"] = *floorCpu > 0 ? playerCpu / *floorCpu : 0;
        state.counters["player_cpu_ms_per_min"] = playerCpu * 60 / playedSeconds;
        state.counters["frames_per_s"] = double(frames) / playedSeconds;
        state.counters["clip_frames_per_s"] = rate.value_or(0);
        state.counters["frame_width"] = player->size.width();
        state.counters["frame_height"] = player->size.height();
    }
}

} // namespace
} // namespace plim

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The backend the program plays its clips on.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) {
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    }
    QApplication application(argc, argv);
    if (const auto seconds = plim::bench::takeFlag(argc, argv, "--plim_clip_seconds=")) {
        plim::clipSeconds = std::max(1.0, std::atof(seconds->c_str()));
    }
    if (const auto file = plim::bench::takeFlag(argc, argv, "--plim_clip_file=")) {
        plim::clipFile = QString::fromStdString(*file);
    }
    benchmark::RegisterBenchmark("TourClip/playerBesideBareDecode", plim::tourClip)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
