#pragma once

#include "app/kit/KitLabel.h"

namespace plim {

// One line of the detail pane's source header, measured and drawn with the font it paints in, in
// fractions of a pixel: its own width (sizeHint) always holds its whole text. A label that may be
// cut asks for no width of its own and, given less than its text needs, draws it cut at the end
// with an ellipsis (a plain label would cut it in the middle of a letter); one that may not keeps
// at least its own width. Main thread.
class HeaderLabel final : public KitLabel {
    Q_OBJECT
public:
    enum class Cut { never, atTheEnd };

    HeaderLabel(const ThemeFont& font, const ThemeColor& color, Cut cut, QWidget* parent = nullptr);

    // The text as drawn at the label's width now.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Cut m_cut;
};

} // namespace plim
