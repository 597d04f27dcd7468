#pragma once

#include <QLabel>

namespace plim {

// A one-line label that keeps its whole text (and names itself by it to screen readers) but
// draws only what fits its width, cut at the end with an ellipsis. Main thread.
class ElidedLabel final : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    // The text as drawn at the label's width now.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace plim
