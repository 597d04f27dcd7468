#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace plim {

// A drawn key of the tour's summary: the key's face (its text at 18, semibold, at least 48 by 48,
// 12 on each side of the text, radius 11, on the inset card colour with a hairline edge and a
// hard 3-point shadow below for the key's lower edge) and, when given, a small caption under it.
// A face whose text is wider than fits widens itself. Drawn from its inputs only. Main thread.
class TourKeycap final : public QWidget {
    Q_OBJECT
public:
    static constexpr double faceMinimum = 48;
    static constexpr double facePadding = 12;
    static constexpr double captionSpacing = 6;
    static constexpr double shadowDepth = 3;

    TourKeycap(QString text, std::optional<QString> caption, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    const std::optional<QString>& caption() const { return m_caption; }
    // The face's size for its text.
    QSize faceSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    std::optional<QString> m_caption;
};

} // namespace plim
