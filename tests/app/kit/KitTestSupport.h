#pragma once

#include "app/foundation/ThemeColor.h"
#include "app/kit/KitMotion.h"
#include "effects/EffectPreferences.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimScheduler.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

namespace plim::test {

// The desktop's wish for less motion as a test sets it.
class KitPreferences final : public EffectPreferences {
public:
    bool accessibilityDisplayShouldReduceMotion() const override { return reduceMotion; }
    std::optional<EffectAppearance> effectiveAppearance() const override { return EffectAppearance::light; }
    bool showsTranslucentWindows() const override { return true; }

    bool reduceMotion = false;
};

// The kit's motion on virtual time.
struct KitClock {
    sim::SimClock clock;
    sim::SimScheduler scheduler { clock };
    KitPreferences preferences;
    KitMotion motion { clock, scheduler.main(), preferences };

    void advance(double seconds) { scheduler.advance(seconds); }
};

// A palette that reads as the light or the dark look.
inline QPalette paletteFor(Appearance appearance)
{
    QPalette palette;
    const bool dark = appearance == Appearance::dark;
    palette.setColor(QPalette::Window, dark ? QColor(0x1F, 0x1D, 0x1A) : QColor(0xFB, 0xFA, 0xF7));
    palette.setColor(QPalette::WindowText, dark ? QColor(0xF3, 0xEE, 0xE5) : QColor(0x1D, 0x1B, 0x17));
    palette.setColor(QPalette::Base, dark ? QColor(0x1F, 0x1D, 0x1A) : QColor(0xFB, 0xFA, 0xF7));
    return palette;
}

// A window in one look holding views in a column with room around them, as a pane would.
class KitWindow : public QWidget {
public:
    explicit KitWindow(Appearance appearance = Appearance::light, int margin = 20)
    {
        setPalette(paletteFor(appearance));
        setAutoFillBackground(true);
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(margin, margin, margin, margin);
        m_column->setSpacing(16);
    }

    QVBoxLayout* column() const { return m_column; }
    void add(QWidget* view, Qt::Alignment alignment = {}) { m_column->addWidget(view, 0, alignment); }

    // Shows the window at `width`, as high as its content needs there.
    void showAt(int width)
    {
        m_column->activate();
        const int height = hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
        resize(width, std::max(height, minimumSizeHint().height()));
        show();
        QApplication::processEvents();
        m_column->activate();
    }

private:
    QVBoxLayout* m_column;
};

// Writes `image` as NAME.png into the folder named by PLIM_REVIEW_PNG_DIR, when it is set, so a
// person can look at the views; the pictures never go into the source tree.
inline void saveForReview(const QImage& image, const QString& name)
{
    const QString folder = qEnvironmentVariable("PLIM_REVIEW_PNG_DIR");
    if (folder.isEmpty()) {
        return;
    }
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(name + QStringLiteral(".png")), "PNG");
}

inline void sendKey(QWidget& widget, int key)
{
    QKeyEvent press(
        QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(
        QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QApplication::sendEvent(&widget, &release);
}

inline void clickAt(QWidget& widget, QPoint point)
{
    const QPointF local(point);
    const QPointF global(widget.mapToGlobal(point));
    QMouseEvent press(
        QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(
        QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

// Pixels whose colour lies within `tolerance` of `color` in every channel.
inline bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The mean lightness of a picture, sampling every `step`-th pixel of every `step`-th row.
inline double meanLightness(const QImage& image, int step)
{
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); y += step) {
        for (int x = 0; x < image.width(); x += step) {
            sum += image.pixelColor(x, y).lightnessF();
            ++count;
        }
    }
    return count > 0 ? sum / count : 0;
}

// How many pixels of a picture lie within `tolerance` of `color`.
inline int pixelsNear(const QImage& image, const QColor& color, int tolerance)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += near(image.pixelColor(x, y), color, tolerance) ? 1 : 0;
        }
    }
    return count;
}

// What `over` looks like drawn over the opaque `under`.
inline QColor over(const QColor& under, const QColor& over)
{
    const double a = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * a + under.redF() * (1 - a)),
        float(over.greenF() * a + under.greenF() * (1 - a)),
        float(over.blueF() * a + under.blueF() * (1 - a)));
}

} // namespace plim::test
