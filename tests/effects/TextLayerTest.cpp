#include "effects/Layer.h"
#include "effects/LayerPainter.h"
#include "effects/TextLayer.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace plim {
namespace {

struct TextCase {
    const char* name;
    QString string;
    EffectFont font;
    TextLayer::Alignment alignment;
    Rect frame;
    double scale;
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

constexpr double panelWidth = 120;
constexpr double panelHeight = 40;

// What a text layer must show: its string set by the painter's own text drawing, the baseline one
// ascent below the layer's top, centred by the string's advance where asked, cut to its bounds.
QImage expectedPicture(const TextCase& c, const QColor& colour)
{
    QImage image(int(std::lround(panelWidth * c.scale)), int(std::lround(panelHeight * c.scale)),
        QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setLayoutDirection(c.direction);
    painter.scale(c.scale, c.scale);
    painter.translate(c.frame.minX(), panelHeight - c.frame.maxY());
    painter.setClipRect(QRectF(0, 0, c.frame.width(), c.frame.height()));
    const QFont font = c.font.toQFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(colour);
    const double x = c.alignment == TextLayer::Alignment::center
        ? (c.frame.width() - metrics.horizontalAdvance(c.string)) / 2
        : 0;
    painter.drawText(QPointF(x, metrics.ascent()), c.string);
    return image;
}

QImage paintedPicture(const Layer& content, const TextCase& c)
{
    const double scale = c.scale;
    QImage image(int(std::lround(panelWidth * scale)), int(std::lround(panelHeight * scale)),
        QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setLayoutDirection(c.direction);
    painter.scale(scale, scale);
    LayerPainter::paintPanelContent(painter, content, panelHeight, 0);
    return image;
}

int differingPixels(const QImage& a, const QImage& b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            differing += a.pixel(x, y) != b.pixel(x, y);
        }
    }
    return differing;
}

// The caption's texts are painted at every frame of the aim. Each case is painted by a layer made
// for it and by one layer that painted every case before it, whose string, font and alignment
// change from case to case: both must show exactly what the painter's text drawing shows.
TEST(TextLayerTest, PaintsWhatThePaintersTextDrawingShowsAlsoAfterAChange)
{
    using Alignment = TextLayer::Alignment;
    using Weight = EffectFont::Weight;
    const std::vector<TextCase> cases {
        { "kerned latin, left", QStringLiteral("AVA Wave To. fi"), EffectFont::system(13), Alignment::left,
            Rect(4, 10, 110, 18), 1 },
        { "the same string centred", QStringLiteral("AVA Wave To. fi"), EffectFont::system(13), Alignment::center,
            Rect(4, 10, 110, 18), 1 },
        { "a keycap's glyph centred on half points, doubled", QStringLiteral("Ctrl"),
            EffectFont::system(11, Weight::semibold), Alignment::center, Rect(10.5, 6.25, 31, 15), 2 },
        { "fixed pitch, bold", QStringLiteral("x = 42;"), EffectFont::monospacedSystem(12, Weight::bold),
            Alignment::left, Rect(2, 2, 90, 16), 1 },
        { "cut off by its bounds", QStringLiteral("A title far too long for its little box"),
            EffectFont::system(14, Weight::medium), Alignment::left, Rect(3, 12, 60, 12), 1.5 },
        { "right to left within left to right", QStringLiteral("Copy \u05E9\u05DC\u05D5\u05DD 12"),
            EffectFont::system(13), Alignment::center, Rect(0, 8, 120, 20), 1 },
        { "starting right to left", QStringLiteral("\u05E9\u05DC\u05D5\u05DD world"), EffectFont::system(13),
            Alignment::left, Rect(1, 8, 118, 20), 2 },
        { "the same in a right-to-left painter", QStringLiteral("\u05E9\u05DC\u05D5\u05DD world"),
            EffectFont::system(13), Alignment::left, Rect(1, 8, 118, 20), 2, Qt::RightToLeft },
        { "combining marks and a fallback font", QStringLiteral("e\u0301te\u0300 \u30B3\u30D4\u30FC \u2318\u21E7"),
            EffectFont::system(12), Alignment::left, Rect(0, 0, 120, 22), 1 },
        { "back to the first", QStringLiteral("AVA Wave To. fi"), EffectFont::system(13), Alignment::left,
            Rect(4, 10, 110, 18), 1 },
        // Strings the reused layer drew a few changes ago, as a caption's text goes to and fro:
        // drawn from what it kept of them, in the font and direction asked now.
        { "the marks again", QStringLiteral("e\u0301te\u0300 \u30B3\u30D4\u30FC \u2318\u21E7"),
            EffectFont::system(12), Alignment::left, Rect(0, 0, 120, 22), 1 },
        { "the first again, centred", QStringLiteral("AVA Wave To. fi"), EffectFont::system(13), Alignment::center,
            Rect(4, 10, 110, 18), 1 },
        { "the first again, larger", QStringLiteral("AVA Wave To. fi"), EffectFont::system(15), Alignment::left,
            Rect(4, 10, 110, 18), 1 },
        { "right to left again, in a left-to-right painter", QStringLiteral("\u05E9\u05DC\u05D5\u05DD world"),
            EffectFont::system(13), Alignment::left, Rect(1, 8, 118, 20), 2 },
    };
    const QColor colour(20, 30, 200);
    auto reusedContent = std::make_shared<Layer>();
    reusedContent->setFrame(Rect(0, 0, panelWidth, panelHeight));
    auto reused = std::make_shared<TextLayer>();
    reused->setForegroundColor(colour);
    reusedContent->addSublayer(reused);
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage expected = expectedPicture(c, colour);
        QImage blank(expected.size(), expected.format());
        blank.fill(Qt::transparent);
        ASSERT_GT(differingPixels(expected, blank), 40) << "the case shows hardly any text";

        auto content = std::make_shared<Layer>();
        content->setFrame(Rect(0, 0, panelWidth, panelHeight));
        auto text = std::make_shared<TextLayer>();
        text->setForegroundColor(colour);
        text->setString(c.string);
        text->setFont(c.font);
        text->setAlignment(c.alignment);
        text->setFrame(c.frame);
        content->addSublayer(text);
        EXPECT_EQ(differingPixels(paintedPicture(*content, c), expected), 0);
        // Painted again, from what the first paint kept.
        EXPECT_EQ(differingPixels(paintedPicture(*content, c), expected), 0);

        reused->setString(c.string);
        reused->setFont(c.font);
        reused->setAlignment(c.alignment);
        reused->setFrame(c.frame);
        EXPECT_EQ(differingPixels(paintedPicture(*reusedContent, c), expected), 0);
    }
}

} // namespace
} // namespace plim
