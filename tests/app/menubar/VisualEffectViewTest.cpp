#include "app/menubar/VisualEffectView.h"

#include <QImage>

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

TEST(VisualEffectViewTest, RoundedOnlyAboveZeroAndOpaqueWithoutCompositing)
{
    using M = VisualEffectView::Material;
    using B = VisualEffectView::BlendingMode;
    VisualEffectView view(M::popover, B::behindWindow, 14, true);
    EXPECT_TRUE(view.masksToBounds());
    EXPECT_LT(view.fillColor().alphaF(), 1.0) << "blended behind the window where windows are composited";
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
    EXPECT_LT(view.fillColor().alphaF(), 1.0);
}

} // namespace plim::test
