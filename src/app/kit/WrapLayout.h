#pragma once

#include <QLayout>
#include <QPointF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace plim {

// A layout that places its items left to right and starts a new line when the next one would
// not fit, with `spacing` between items and between lines. Every item keeps its ideal size (its
// size hint): one wider than the line is placed alone on its line and overflows it, never
// shrunk. Lines are top- and left-aligned. The height depends on the width (height for width),
// so a wrapped row of chips grows as its window narrows. Hidden items take no room. No margins
// unless set. Main thread.
class WrapLayout : public QLayout {
    Q_OBJECT
public:
    explicit WrapLayout(double spacing, QWidget* parent = nullptr);
    ~WrapLayout() override;

    double wrapSpacing() const { return m_spacing; }

    // The rules on bare sizes. The size needed for a proposed width (none: one line): the proposed
    // width, or the widest line without one, by the height of all lines.
    static QSizeF measure(
        const std::vector<QSizeF>& sizes, double spacing, std::optional<double> proposedWidth);
    // The top-left corner of each item inside `bounds`.
    static std::vector<QPointF> place(const std::vector<QSizeF>& sizes, double spacing, const QRectF& bounds);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QLayoutItem*> shownItems() const;
    static std::vector<QSizeF> sizesOf(const std::vector<QLayoutItem*>& items);

    double m_spacing;
    QList<QLayoutItem*> m_items;
};

} // namespace plim
