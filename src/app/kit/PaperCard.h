#pragma once

#include "app/foundation/ThemeColor.h"
#include "app/kit/OuterLayer.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace plim {

class FrontLayer;

// The card of the paper look: a rounded shape filled with `fill`, casting a soft shadow, with a
// hairline border (Theme::line, 0.5, stroked inside the shape) drawn in front of the content.
// A plimmed card is raised: a stronger, lower shadow. The content is neither padded nor clipped;
// it goes into the card's column (no margins, no spacing). Main thread.
class PaperCard : public QWidget {
    Q_OBJECT
public:
    enum class Elevation { resting, plimmed };

    static constexpr double borderWidth = 0.5;

    PaperCard(double radius, const ThemeColor& fill, Elevation elevation, QWidget* parent = nullptr);
    ~PaperCard() override;

    // `content` wrapped in a card: the kit's paper-card shortcut.
    static PaperCard* wrap(QWidget* content, double radius, const ThemeColor& fill, Elevation elevation,
        QWidget* parent = nullptr);

    // The shadow of each elevation: Theme::shadow, blur 2, 1 down; plimmed Theme::shadowStrong,
    // blur 10, 5 down.
    static OuterLayer::Shadow shadowFor(Elevation elevation);

    QVBoxLayout* column() const { return m_column; }
    double radius() const { return m_radius; }
    const ThemeColor& fill() const { return m_fill; }
    Elevation elevation() const { return m_elevation; }
    void setElevation(Elevation elevation);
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
};

} // namespace plim
