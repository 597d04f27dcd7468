#pragma once

#include "app/foundation/ThemeColor.h"
#include "app/kit/OuterLayer.h"

#include <QPointer>

#include <memory>
#include <QWidget>

class QVBoxLayout;

namespace plim {

class FrontLayer;
class KitMotion;
class KitTransition;

// The card of the paper look: a rounded shape filled with `fill`, casting a soft shadow, with a
// hairline border (Theme::line, 0.5, stroked inside the shape) drawn in front of the content.
// A plimmed card is raised: a stronger, lower shadow; it can rise and settle over the kit's
// standard 0.18 s with an ease-out curve on the kit's clock (at once with reduced motion). The content is neither padded nor clipped;
// it goes into the card's column (no margins, no spacing). Main thread.
class PaperCard : public QWidget {
    Q_OBJECT
public:
    // A floating card is a menu or a question over a window: a wide, low shadow.
    enum class Elevation { resting, plimmed, floating };

    static constexpr double borderWidth = 0.5;

    PaperCard(double radius, const ThemeColor& fill, Elevation elevation, QWidget* parent = nullptr);
    ~PaperCard() override;

    // `content` wrapped in a card: the kit's paper-card shortcut.
    static PaperCard* wrap(QWidget* content, double radius, const ThemeColor& fill, Elevation elevation,
        QWidget* parent = nullptr);

    // The shadow of each elevation: Theme::shadow, blur 2, 1 down; plimmed Theme::shadowStrong,
    // blur 10, 5 down; floating Theme::shadow, blur 14, 8 down.
    static OuterLayer::Shadow shadowFor(Elevation elevation);

    QVBoxLayout* column() const { return m_column; }
    double radius() const { return m_radius; }
    const ThemeColor& fill() const { return m_fill; }
    Elevation elevation() const { return m_elevation; }
    // Changes the elevation at once, ending a rise or a settle under way.
    void setElevation(Elevation elevation);
    // Moves the shadow to that of `elevation` over KitMotion::standardDuration, eased out, from
    // wherever it is now (a reversal midway starts from the shadow shown); at once when the
    // desktop asks for reduced motion. The motion must outlive the card.
    void animateElevation(Elevation elevation, const KitMotion& motion);
    bool isMoving() const;
    // The shadow cast now.
    OuterLayer::Shadow currentShadow() const;
    // The shadow `progress` of the way from `from` to `to`: colours, blur and offset mixed.
    static OuterLayer::Shadow blend(const OuterLayer::Shadow& from, const OuterLayer::Shadow& to, double progress);
    const OuterLayer* outerLayer() const { return m_outer; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_radius;
    ThemeColor m_fill;
    Elevation m_elevation;
    QVBoxLayout* m_column = nullptr;
    QPointer<OuterLayer> m_outer;
    FrontLayer* m_border = nullptr;
    std::unique_ptr<KitTransition> m_rise;
    const KitMotion* m_riseMotion = nullptr;
};

} // namespace plim
