#pragma once

#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <optional>
#include <vector>

namespace plim {

// The dotted backdrop on which the settings show live previews: Theme::well with a grid of
// 1.5-point dots in Theme::line every 14 points (the first at 7, 7), the whole (backdrop and
// content) clipped to a rounded rectangle of Theme::cardRadius − 2. The stage takes the full
// width offered and at least `minimumHeight` (without one, the content's height); the content
// keeps its ideal size at the top-leading corner. Main thread.
class PreviewStage : public QWidget {
    Q_OBJECT
public:
    static constexpr double dotPitch = 14;
    static constexpr double dotStart = 7;
    static constexpr double dotDiameter = 1.5;
    static constexpr double radius = 10;

    PreviewStage(std::optional<double> minimumHeight, QWidget* content, QWidget* parent = nullptr);

    // The dots' centres on a stage of `size`: x = 7 + 14 i below the width, y = 7 + 14 j below
    // the height.
    static std::vector<QPointF> dotCentres(QSizeF size);

    QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_content;
};

} // namespace plim
