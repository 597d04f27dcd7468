#pragma once

#include <QImage>
#include <QWidget>

namespace plim {

// The still picture that stands in for a tour clip until its first frame, drawn over the clip,
// and the clip's hairline edge, drawn always. The picture fades by `setOpacity`; clicks go through.
// Hidden from accessibility. Main thread.
class TourVideoPoster final : public QWidget {
    Q_OBJECT
public:
    explicit TourVideoPoster(QImage poster, QWidget* parent = nullptr);

    const QImage& poster() const { return m_poster; }
    // 0 hides the picture (the edge stays).
    void setOpacity(double opacity);
    double opacity() const { return m_opacity; }
    bool showsPoster() const { return !m_poster.isNull() && m_opacity > 0; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_poster;
    double m_opacity = 1;
};

} // namespace plim
