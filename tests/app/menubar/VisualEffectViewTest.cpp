#include "app/menubar/VisualEffectView.h"

#include <QImage>

#include <cstdlib>

#include <gtest/gtest.h>

namespace plim::test {

namespace {

    QImage render(VisualEffectView& view)
    {
        view.resize(60, 40);
        QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

} // namespace

TEST(VisualEffectViewTest, RoundedOnlyAboveZeroAndOpaqueWithoutBlur)
{
    using M = VisualEffectView::Material;
    using B = VisualEffectView::BlendingMode;
    VisualEffectView view(M::popover, B::behindWindow, 14, true);
    EXPECT_TRUE(view.masksToBounds());
    EXPECT_EQ(view.fillColor().alphaF(), 1.0) << "nothing blurs the desktop behind, so nothing shows through";
    QImage image = render(view);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "a rounded corner leaves the corner pixel empty";
    EXPECT_GT(qAlpha(image.pixel(30, 20)), 0);

    // Changed in place: the same widget, square and opaque without a compositor.
    view.setCornerRadius(0);
    view.setComposited(false);
    EXPECT_FALSE(view.masksToBounds());
    EXPECT_EQ(view.fillColor().alphaF(), 1.0);
    image = render(view);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);

    view.setCornerRadius(-3);
    EXPECT_FALSE(view.masksToBounds());
    view.setComposited(true);
    view.setBlendingMode(B::withinWindow);
    EXPECT_EQ(view.fillColor().alphaF(), 1.0) << "within its own window nothing shows through";
    view.setMaterial(M::sidebar);
    view.setBlendingMode(B::behindWindow);
    EXPECT_EQ(view.material(), M::sidebar);
    EXPECT_EQ(view.fillColor().alphaF(), 1.0);
}

// The backdrop's edge is traced by a 1-pixel rim of another tone than its fill, rounded or square,
// so the window stands apart from a desktop or window of the same tone.
TEST(VisualEffectViewTest, TheEdgeCarriesARim)
{
    for (const double radius : { 14.0, 0.0 }) {
        SCOPED_TRACE(radius);
        VisualEffectView view(VisualEffectView::Material::popover, VisualEffectView::BlendingMode::behindWindow, radius,
            radius > 0);
        const QImage image = render(view);
        const QColor fill = image.pixelColor(30, 20);
        for (const QPoint edge : { QPoint(30, 0), QPoint(0, 20), QPoint(59, 20), QPoint(30, 39) }) {
            const QColor rim = image.pixelColor(edge);
            EXPECT_EQ(rim.alpha(), 255) << edge.x() << "," << edge.y();
            EXPECT_GT(std::abs(rim.lightness() - fill.lightness()), 20) << edge.x() << "," << edge.y();
        }
        EXPECT_EQ(image.pixelColor(1, 20), fill) << "the rim is one pixel wide";
    }
}

// Every material, blended behind its window on a compositing desktop, fills its inside opaquely:
// the text of a window behind never runs through a panel's text.
TEST(VisualEffectViewTest, EveryMaterialIsOpaqueOnACompositingDesktop)
{
    using M = VisualEffectView::Material;
    for (const M material : { M::popover, M::sidebar, M::hudWindow, M::windowBackground }) {
        VisualEffectView view(material, VisualEffectView::BlendingMode::behindWindow, 14, true);
        const QImage image = render(view);
        EXPECT_EQ(qAlpha(image.pixel(30, 20)), 255) << "material " << int(material);
    }
}

} // namespace plim::test
