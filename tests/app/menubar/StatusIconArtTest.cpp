#include "app/menubar/StatusIconArt.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace plim::test {

namespace {

    struct PanelCase {
        const char* name;
        QColor background;
        MarkTone tone;
    };

    // The share of the mark's pixels that stand out from `background` by at least a third of the
    // range in lightness.
    double standingOut(const QImage& mark, const QColor& background)
    {
        QImage onPanel(mark.size(), QImage::Format_RGB32);
        onPanel.fill(background);
        {
            QPainter painter(&onPanel);
            painter.drawImage(0, 0, mark);
        }
        int covered = 0;
        int visible = 0;
        for (int y = 0; y < mark.height(); ++y) {
            for (int x = 0; x < mark.width(); ++x) {
                if (qAlpha(mark.pixel(x, y)) < 200) {
                    continue;
                }
                ++covered;
                if (std::abs(onPanel.pixelColor(x, y).lightness() - background.lightness()) >= 85) {
                    ++visible;
                }
            }
        }
        return covered == 0 ? 0 : double(visible) / covered;
    }

} // namespace

// The mark picked for a panel stands out from it: light on tint2's black and on a dark grey
// panel, dark on light panels.
TEST(StatusIconArtTest, PicksTheMarkThatShowsOnThePanel)
{
    const PanelCase cases[] {
        { "black (tint2)", QColor(0, 0, 0), MarkTone::light },
        { "dark grey (xfce4-panel)", QColor(0x3C, 0x3C, 0x3C), MarkTone::light },
        { "mid grey", QColor(0x6E, 0x6E, 0x6E), MarkTone::light },
        { "light grey (trayer, GNOME Classic)", QColor(0xDE, 0xDD, 0xDA), MarkTone::dark },
        { "white", QColor(0xFF, 0xFF, 0xFF), MarkTone::dark },
        { "pale blue", QColor(0xA8, 0xC8, 0xF0), MarkTone::dark },
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MarkTone tone = StatusIconArt::toneOn(c.background);
        EXPECT_EQ(tone, c.tone);
        EXPECT_GT(standingOut(StatusIconArt::mark(tone, 22), c.background), 0.95);
    }
}

TEST(StatusIconArtTest, BeforeThePanelIsReadTheDesktopsLookDecides)
{
    EXPECT_EQ(StatusIconArt::toneFor(Appearance::dark), MarkTone::light);
    EXPECT_EQ(StatusIconArt::toneFor(Appearance::light), MarkTone::dark);
    EXPECT_EQ(StatusIconArt::toneFor(std::nullopt), MarkTone::light);
}

// The panel's colour is what surrounds the icon, whatever the icon draws inside its square, and
// a picture cut by the screen's edge still gives the part of the ring it holds.
TEST(StatusIconArtTest, ReadsThePanelAroundTheIcon)
{
    QImage grab(28, 28, QImage::Format_RGB32);
    grab.fill(QColor(0x3C, 0x3C, 0x3C));
    const QRect icon(3, 3, 22, 22);
    {
        QPainter painter(&grab);
        painter.fillRect(icon, Qt::black); // the old black mark, filling its square
        painter.fillRect(QRect(0, 0, 2, 2), Qt::red); // a neighbour's corner, outnumbered
    }
    EXPECT_EQ(StatusIconArt::backgroundAround(grab, icon, 3), QColor(0x3C, 0x3C, 0x3C));
    EXPECT_EQ(StatusIconArt::backgroundAround(grab, QRect(-3, -3, 22, 22), 3), QColor(Qt::black))
        << "only the ring's part inside the picture counts";
    EXPECT_EQ(StatusIconArt::backgroundAround(grab, QRect(0, 0, 28, 28), 0), std::nullopt);
}

// Hosts that take names get one, with pictures for the rest; the marks land in the user's hicolor
// theme once, and a second start leaves them as they are.
TEST(StatusIconArtTest, NamesTheSymbolicMarkAndPutsItWhereHostsLook)
{
    const QIcon named = StatusIconArt::icon(StatusIconArt::markName,
        [](int side) { return StatusIconArt::mark(MarkTone::light, side); });
    EXPECT_EQ(named.name(), QStringLiteral("app.plim.Plim-symbolic"));
    const QImage picture = named.pixmap(22, 22).toImage();
    ASSERT_EQ(picture.size(), QSize(22, 22));
    EXPECT_GT(qAlpha(picture.pixel(11, 18)), 200) << "the tag's body";
    EXPECT_EQ(StatusIconArt::icon(QString(), [](int side) { return StatusIconArt::mark(MarkTone::dark, side); }).name(),
        QString());

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(StatusIconArt::installIcons(home.path()));
    const QString path = home.filePath(QStringLiteral("hicolor/symbolic/apps/app.plim.Plim-symbolic.svg"));
    QFile installed(path);
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(installed.readAll().contains("<svg"));
    installed.close();
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("hicolor/symbolic/apps/app.plim.Plim-saving-symbolic.svg"))));
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("hicolor/scalable/apps/app.plim.Plim.svg"))))
        << "the icon the program's desktop entry names";
    const QDateTime written = QFileInfo(path).lastModified();
    EXPECT_TRUE(StatusIconArt::installIcons(home.path()));
    EXPECT_EQ(QFileInfo(path).lastModified(), written);

    QFile blocker(home.filePath(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(StatusIconArt::installIcons(home.filePath(QStringLiteral("blocked"))))
        << "a file where the folder should be";
}

// An embedded icon whose window has no alpha shows whatever lies under the picture's clear
// pixels (a black square on some trays): with the panel's colour as backdrop, the whole place the
// icon is painted in, square or not, is the panel's colour around the mark.
TEST(StatusIconArtTest, ABackdropFillsTheWholePlaceAroundTheMark)
{
    const QColor panel(0xE8, 0xE8, 0xE7);
    const auto mark = [](int side) { return StatusIconArt::mark(MarkTone::dark, side); };
    for (const QSize place : { QSize(22, 22), QSize(26, 22) }) {
        SCOPED_TRACE(place.width());
        QImage painted(place, QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::black);
        {
            QPainter painter(&painted);
            StatusIconArt::icon(StatusIconArt::markName, mark, panel).paint(&painter, painted.rect());
        }
        EXPECT_EQ(painted.pixelColor(0, 0), panel) << "the corner of the place";
        EXPECT_EQ(painted.pixelColor(place.width() - 1, place.height() - 1), panel);
        EXPECT_GT(standingOut(painted, panel), 0) << "the mark shows on the backdrop";
    }
    const QImage opaque = StatusIconArt::icon(QString(), mark, panel).pixmap(22, 22).toImage();
    EXPECT_EQ(opaque.pixelColor(0, 0), panel);
    const QImage clear = StatusIconArt::icon(QString(), mark).pixmap(22, 22).toImage();
    EXPECT_EQ(qAlpha(clear.pixel(0, 0)), 0) << "without a backdrop the host's panel shows around the mark";
}

} // namespace plim::test
