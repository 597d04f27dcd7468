#pragma once

#include "app/launch/AppDelegate.h"
#include "app/control/AppEnvironment.h"
#include "app/control/PlatformEffects.h"
#include "capture/elements/AccessibilitySwitches.h"
#include "effects/AccessibilityAnnouncer.h"
#include "effects/QtTextMeasurer.h"
#include "platform/sim/SimPlatform.h"
#include "search/FakeTextRecognizer.h"
#include "support/TempDataRoot.h"

#include <QBuffer>
#include <QImage>

#include <map>
#include <memory>
#include <vector>

namespace plim::test {

// Every announcement a toast would have a screen reader speak: the toasts' texts.
class RecordingAnnouncer final : public AccessibilityAnnouncer {
public:
    void announce(const QString& message, AnnouncementPriority, QWidget&) override
    {
        m_messages.push_back(message);
    }
    const std::vector<QString>& messages() const { return m_messages; }

private:
    std::vector<QString> m_messages;
};

// The whole program on the simulated desktop, over a throw-away data root: what a launch builds,
// in launch order. Recognitions of text in pictures wait in `ocrRequests` until a test answers.
class StartupFixture {
public:
    static inline const QString editorBundle = QStringLiteral("org.gnome.TextEditor");
    static constexpr ProcessId editorPid = 501;

    explicit StartupFixture(std::map<QString, DefaultsValue> defaults = {})
        : sim(std::make_unique<sim::SimPlatform>(std::move(defaults)))
    {
        build();
        sim->workspace().launch(
            RunningApplication { editorPid, editorBundle, QStringLiteral("Text Editor") });
        sim->workspace().setFrontmost(editorPid);
    }

    ~StartupFixture() { tearDown(); }

    // A fresh desktop (and user defaults) over the same data root, as after a restart.
    void restart(std::map<QString, DefaultsValue> defaults = {})
    {
        tearDown();
        sim = std::make_unique<sim::SimPlatform>(std::move(defaults));
        build();
    }

    AppEnvironment::Options options()
    {
        return AppEnvironment::Options { QStringLiteral("/usr/bin/plim"),
            std::make_unique<FakeTextRecognizer>(ocrRequests) };
    }

    std::unique_ptr<AppEnvironment> makeEnvironment()
    {
        return std::make_unique<AppEnvironment>(
            sim->platform(), effects->environment(), *switches, options());
    }

    void advance(double seconds) { sim->scheduler().advance(seconds); }

    static QByteArray png(int width, int height)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    TempDataRoot root;
    std::unique_ptr<sim::SimPlatform> sim;
    RecordingAnnouncer announcer;
    QtTextMeasurer measurer;
    std::unique_ptr<PlatformEffects> effects;
    std::unique_ptr<AccessibilitySwitches> switches;
    std::shared_ptr<FakeTextRecognizer::Requests> ocrRequests
        = std::make_shared<FakeTextRecognizer::Requests>();

private:
    void build()
    {
        effects = std::make_unique<PlatformEffects>(sim->platform(), announcer, measurer);
        switches = std::make_unique<AccessibilitySwitches>(
            sim->accessibility(), sim->workspace(), sim->scheduler());
    }
    void tearDown()
    {
        switches.reset();
        effects.reset();
    }
};

} // namespace plim::test
