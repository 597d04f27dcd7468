#pragma once

#include "app/kit/KitMotion.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace plim {

class FrontLayer;
class KitLabel;

// The aim outline drawn inside a window (the settings' previews): the content with 6 points of
// padding on an accent wash, ringed by a marching dashed accent border (2 points, 6 on and 4 off),
// and below it, 6 points down, an optional caption chip (the caption in 11-point semibold on the
// accent, 20 points high, 8 points of padding either side). The dashes march 20 points every
// 0.6 s, counted from the design's reference date, redrawn at most 30 times a second while the
// outline is on screen; with Reduce Motion they stand still. The border is hidden from
// accessibility; the content and the caption are not. Main thread.
class AimOutline : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 6;
    static constexpr double radius = 6;
    static constexpr int spacing = 6;
    static constexpr double lineWidth = 2;
    static constexpr double dashOn = 6;
    static constexpr double dashOff = 4;
    static constexpr double washOpacity = 0.07;
    static constexpr double marchPeriod = 0.6;
    static constexpr double marchTravel = 20;
    static constexpr double frameInterval = 1.0 / 30;
    static constexpr int captionHeight = 20;
    static constexpr int captionPadding = 8;

    AimOutline(const std::optional<QString>& caption, QWidget* content, const KitMotion& motion,
        QWidget* parent = nullptr);
    ~AimOutline() override;

    // The dash phase at `seconds` since the reference date: −20 × (t mod 0.6) / 0.6, or 0 with
    // Reduce Motion.
    static double dashPhase(double seconds, bool reduceMotion);
    // The phase the border was last drawn with.
    double drawnPhase() const { return m_phase; }
    bool isMarching() const { return m_frames.isValid(); }

    QWidget* outlinedBox() const { return m_box; }
    KitLabel* captionChip() const { return m_caption; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void tick();
    void paintBorder(QPainter& painter, const QRectF& rect) const;

    const KitMotion& m_motion;
    QWidget* m_box = nullptr;
    FrontLayer* m_border = nullptr;
    KitLabel* m_caption = nullptr;
    double m_phase = 0;
    TaskHandle m_frames;
};

} // namespace plim
