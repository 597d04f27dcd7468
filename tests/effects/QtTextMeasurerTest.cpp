#include "effects/QtTextMeasurer.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <vector>

namespace plim {
namespace {

// Widths kept from earlier measurements must be those of the font asked for now, whichever
// font measured the same text before, and stay right after the kept widths were forgotten.
TEST(QtTextMeasurerTest, KeptWidthsAreThoseOfTheFontAskedFor)
{
    const std::vector<EffectFont> fonts { EffectFont::system(13), EffectFont::system(13, EffectFont::Weight::bold),
        EffectFont::system(24), EffectFont::monospacedSystem(11) };
    const std::vector<QString> texts { QStringLiteral("Sample label"), QStringLiteral("iiii"),
        QStringLiteral("WWWW"), QStringLiteral("Text area — 12 lines"), QString() };
    QtTextMeasurer measurer;
    for (int round = 0; round < 2; ++round) {
        for (const EffectFont& font : fonts) {
            const QFontMetricsF metrics(font.toQFont());
            for (const QString& text : texts) {
                SCOPED_TRACE(testing::Message()
                    << "round " << round << ", " << font.size << " pt, " << text.toStdString());
                EXPECT_EQ(measurer.width(text, font), metrics.horizontalAdvance(text));
            }
            EXPECT_EQ(measurer.ascent(font), metrics.ascent());
            EXPECT_EQ(measurer.lineHeight(font), metrics.ascent() + metrics.descent());
        }
    }
    // More texts than one font keeps: the first is measured again, not mixed up.
    const EffectFont font = EffectFont::system(13);
    const QFontMetricsF metrics(font.toQFont());
    for (qsizetype i = 0; i <= QtTextMeasurer::keptWidths; ++i) {
        measurer.width(QString(int(i % 40) + 1, u'm') + QString::number(i), font);
    }
    EXPECT_EQ(measurer.width(texts[1], font), metrics.horizontalAdvance(texts[1]));
    EXPECT_EQ(measurer.width(QStringLiteral("mmm7"), font), metrics.horizontalAdvance(QStringLiteral("mmm7")));
}

} // namespace
} // namespace plim
