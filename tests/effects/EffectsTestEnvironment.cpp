/*
 * Implements the simulated surroundings the effect tests share: an overlay host that records
 * windows and screen observers, a text measurer with fixed widths, and helpers for pictures.
 * Screen changes take effect at once, but observers hear of them only when the main queue runs.
 */
#include "EffectsTestEnvironment.h"

#include <QDir>
#include <QPainter>
#include <QTextBoundaryFinder>

namespace plim::test {

void SimOverlayHost::registerOverlayWindow(QWindow& window)
{
    m_registered.insert(&window);
    ++m_registrations;
}

// Leaves the registration count alone, so that keeps counting windows that have since gone.
void SimOverlayHost::unregisterOverlayWindow(QWindow& window)
{
    m_registered.erase(&window);
}

ObserverToken SimOverlayHost::observeScreenChanges(std::function<void()> handler)
{
    // Ids only count up, so a token cannot detach a later observer. The closure holds this host,
    // which must outlive its use.
    const int id = m_nextObserver++;
    m_observers.emplace(id, std::move(handler));
    return ObserverToken([this, id] { m_observers.erase(id); });
}

void SimOverlayHost::changeScreens(std::vector<Screen> screens)
{
    m_platform.screens().setScreens(std::move(screens));
    m_platform.scheduler().main().post([this] {
        // A handler may detach others; call the ones still there.
        std::vector<int> ids;
        // Handlers run over a copy of the ids, since erasing from the map during a loop over it
        // could invalidate the iterator. An observer added meanwhile waits for the next change.
        for (const auto& entry : m_observers) {
            ids.push_back(entry.first);
        }
        for (int id : ids) {
            if (const auto it = m_observers.find(id); it != m_observers.end()) {
                it->second();
            }
        }
    });
}

double FakeTextMeasurer::characterWidth(const EffectFont& font)
{
    if (font == EffectFont::system(11, EffectFont::Weight::semibold)) {
        return 7;
    }
    if (font == EffectFont::system(13, EffectFont::Weight::medium)) {
        return 7;
    }
    return 6;
}

// Walks grapheme clusters, so a letter with a combining accent counts once. "Hi." in a 6-point
// font gives 6 + 6 + 3 = 15; empty text gives 0.
double FakeTextMeasurer::width(const QString& text, const EffectFont& font) const
{
    const double full = characterWidth(font);
    double total = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QStringView cluster = QStringView(text).mid(start, end - start);
        total += (cluster == u"." || cluster == u"!") ? full / 2 : full;
        start = end;
    }
    return total;
}

// Members are built in the order the header declares them, so the platform exists before its clock
// is asked for here. The two environments differ only in their measurer.
EffectsTestEnvironment::EffectsTestEnvironment()
    : environment { platform.clock(), platform.scheduler(), platform.screens(), preferences, overlayHost,
        announcer, measurer }
    , realText { platform.clock(), platform.scheduler(), platform.screens(), preferences, overlayHost,
        announcer, qtMeasurer }
{
}

void saveForReview(const QImage& image, const QString& name)
{
    const QString folder = qEnvironmentVariable("PLIM_REVIEW_PNG_DIR");
    if (folder.isEmpty()) {
        return;
    }
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(name + QStringLiteral(".png")), "PNG");
}

QImage onBackdrop(const QImage& overlay, const QColor& backdrop)
{
    QImage out(overlay.size(), QImage::Format_ARGB32_Premultiplied);
    // Filled before painting, so transparent parts of the overlay let the backdrop through.
    out.fill(backdrop);
    QPainter painter(&out);
    painter.drawImage(0, 0, overlay);
    return out;
}

} // namespace plim::test
