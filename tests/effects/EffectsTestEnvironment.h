#pragma once

#include "effects/AccessibilityAnnouncer.h"
#include "effects/EffectPreferences.h"
#include "effects/EffectsEnvironment.h"
#include "effects/OverlayHost.h"
#include "effects/QtTextMeasurer.h"
#include "effects/TextMeasurer.h"
#include "platform/sim/SimPlatform.h"

#include <QImage>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QWindow;

namespace plim::test {

// The desktop's preferences as a test sets them: motion allowed, the light look.
class SimEffectPreferences final : public EffectPreferences {
public:
    bool accessibilityDisplayShouldReduceMotion() const override { return m_reduceMotion; }
    std::optional<EffectAppearance> effectiveAppearance() const override { return m_appearance; }
    bool showsTranslucentWindows() const override { return m_translucent; }

    void setReduceMotion(bool reduce) { m_reduceMotion = reduce; }
    void setShowsTranslucentWindows(bool translucent) { m_translucent = translucent; }
    void setAppearance(std::optional<EffectAppearance> appearance) { m_appearance = appearance; }

private:
    bool m_reduceMotion = false;
    bool m_translucent = true;
    std::optional<EffectAppearance> m_appearance = EffectAppearance::light;
};

// Keeps the set of overlay windows registered now and every registration ever made; tells the
// screen observers on the main queue when a test changes the displays.
class SimOverlayHost final : public OverlayHost {
public:
    explicit SimOverlayHost(sim::SimPlatform& platform)
        : m_platform(platform)
    {
    }

    void registerOverlayWindow(QWindow& window) override;
    void unregisterOverlayWindow(QWindow& window) override;
    // The toolkit paints every window here.
    bool putOverlayPixels(QWindow&, const QImage&, const QRegion&, const QRegion&) override { return false; }
    void releaseOverlayPixels(QWindow&) override { }
    bool keepOverlayPixels(QWindow&, int, const QImage&, const QRegion&, const QRegion&) override { return false; }
    bool showKeptOverlayPixels(QWindow&, int) override { return false; }
    void forgetKeptOverlayPixels(QWindow&) override { }
    bool crawlOverlayPixels(QWindow&, const std::vector<OverlayCrawlStep>&, double) override { return false; }
    std::optional<int> stopOverlayCrawl(QWindow&) override { return std::nullopt; }
    ObserverToken observeScreenChanges(std::function<void()> handler) override;

    const std::set<QWindow*>& registered() const { return m_registered; }
    int registrationCount() const { return m_registrations; }
    std::size_t observerCount() const { return m_observers.size(); }

    // Replaces the simulated screens and posts the change to every observer.
    void changeScreens(std::vector<Screen> screens);

private:
    sim::SimPlatform& m_platform;
    std::set<QWindow*> m_registered;
    int m_registrations = 0;
    int m_nextObserver = 0;
    std::map<int, std::function<void()>> m_observers;
};

class RecordingAnnouncer final : public AccessibilityAnnouncer {
public:
    struct Announcement {
        QString message;
        AnnouncementPriority priority;

        bool operator==(const Announcement&) const = default;
    };

    void announce(const QString& message, AnnouncementPriority priority, QWidget&) override
    {
        m_announcements.push_back(Announcement { message, priority });
    }
    const std::vector<Announcement>& announcements() const { return m_announcements; }

private:
    std::vector<Announcement> m_announcements;
};

// Fixed widths, so layouts are exact numbers: per user-perceived character the title font gives
// 7 points, the other chip fonts 6, the toast font 7; "." and "!" give half. Line height is 1.2
// times the size (11 -> 13.2, rounded up to 14), ascent 0.9 times.
class FakeTextMeasurer final : public TextMeasurer {
public:
    double width(const QString& text, const EffectFont& font) const override;
    double lineHeight(const EffectFont& font) const override { return font.size * 1.2; }
    double ascent(const EffectFont& font) const override { return font.size * 0.9; }

    static double characterWidth(const EffectFont& font);
};

// A simulated platform with everything the effects are built on.
class EffectsTestEnvironment {
public:
    EffectsTestEnvironment();

    // Declared before the platform so they outlive it: work still queued when a test ends may
    // hold panels, which leave the overlay host as they go.
    SimEffectPreferences preferences;
    SimOverlayHost overlayHost { platform };
    RecordingAnnouncer announcer;
    FakeTextMeasurer measurer;
    QtTextMeasurer qtMeasurer;
    sim::SimPlatform platform;
    EffectsEnvironment environment;
    // The same facilities with the fonts of the running application, for pictures.
    EffectsEnvironment realText;

    double now() { return platform.clock().uptime(); }
    void advance(double seconds) { platform.scheduler().advance(seconds); }
};

// Writes `image` as NAME.png into the folder named by PLIM_REVIEW_PNG_DIR, when it is set, so a
// person can look at the overlays; the pictures never go into the source tree.
void saveForReview(const QImage& image, const QString& name);

// The image on an opaque backdrop, as it would look on a plain desktop.
QImage onBackdrop(const QImage& overlay, const QColor& backdrop);

} // namespace plim::test
