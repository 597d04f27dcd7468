// The status icon as a person sees it on the panels people use: tint2 (an XEmbed tray) and
// xfce4-panel (a status notifier host), each with a dark and a light panel. The icon's pixels must
// stand out from the panel's background; the grab each case judged is saved for review. Runs inside
// the virtual desktop (scripts/vdesk) with openbox.
#include "PlimProgramFixture.h"
#include "ScreenReview.h"
#include "StatusTray.h"

#include <QColor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QStandardPaths>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

namespace plim {
namespace {

using test::runToEnd;
using test::waitFor;

enum class PanelKind { tint2, xfce };

struct PanelCase {
    const char* name;
    PanelKind kind;
    QColor background;
};

std::ostream& operator<<(std::ostream& out, const PanelCase& c) { return out << c.name; }

constexpr int panelHeight = 32;

// Hex "#rrggbb" of a colour, for tint2's configuration.
QString hex(const QColor& color) { return color.name(QColor::HexRgb); }

// A panel across the top of the screen holding only a status area, beside the program.
class PanelFixture : public test::PlimProgramFixture {
protected:
    PanelFixture()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    // The panel program the test runs; skipped where it is not installed.
    virtual PanelKind panelKind() const = 0;

    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        const char* program = panelKind() == PanelKind::tint2 ? "tint2" : "xfce4-panel";
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            GTEST_SKIP() << program << " is not installed (scripts/setup installs it)";
        }
    }

    void TearDown() override
    {
        PlimProgramFixture::TearDown();
        for (QProcess* process : { &m_panel, &m_settingsStore }) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    // Ends the panel, as a user who quits it or whose session restarts it.
    void endPanel()
    {
        m_panel.kill();
        m_panel.waitForFinished(5000);
    }

    // A panel across the top of the screen, `panelHeight` high, holding only a status area.
    void startPanel(const PanelCase& c)
    {
        m_case = c;
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        ASSERT_FALSE(config.isEmpty());
        m_panel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (c.kind == PanelKind::tint2) {
            const QString rc = config + QStringLiteral("/tint2-test.rc");
            QFile file(rc);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral("rounded = 0\nborder_width = 0\nbackground_color = %1 100\nborder_color = %1 100\n"
                                      "panel_items = S\npanel_size = 100% %2\npanel_margin = 0 0\npanel_padding = 4 0 4\n"
                                      "panel_position = top center horizontal\npanel_layer = top\npanel_dock = 0\n"
                                      "wm_menu = 0\npanel_background_id = 1\nsystray_padding = 4 4 6\n"
                                      "systray_background_id = 1\nsystray_icon_size = 22\n")
                           .arg(hex(c.background))
                           .arg(panelHeight)
                           .toUtf8());
            file.close();
            m_panel.start(QStringLiteral("tint2"), { QStringLiteral("-c"), rc });
        } else {
            const QString channel = config + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml");
            ASSERT_TRUE(QDir().mkpath(channel));
            QFile file(channel + QStringLiteral("/xfce4-panel.xml"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            const auto part = [](double value) { return QString::number(value, 'f', 4); };
            file.write(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="%1"/>
      <property name="background-style" type="uint" value="1"/>
      <property name="background-rgba" type="array">
        <value type="double" value="%2"/>
        <value type="double" value="%3"/>
        <value type="double" value="%4"/>
        <value type="double" value="1.0"/>
      </property>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
    <property name="dark-mode" type="bool" value="%5"/>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)")
                           .arg(panelHeight)
                           .arg(part(c.background.redF()), part(c.background.greenF()), part(c.background.blueF()),
                               c.background.lightness() < 128 ? QStringLiteral("true") : QStringLiteral("false"))
                           .toUtf8());
            file.close();
            // The settings store the panel reads its layout from, on the test's session bus.
            const QString store = QStringLiteral("/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd");
            ASSERT_TRUE(QFileInfo(store).isExecutable()) << "xfconfd is missing (package xfconf)";
            m_settingsStore.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_settingsStore.start(store, {});
            ASSERT_TRUE(m_settingsStore.waitForStarted(5000));
            ASSERT_TRUE(waitFor([] {
                return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.xfce.Xfconf"));
            })) << "xfconfd never took its name";
            m_panel.start(QStringLiteral("xfce4-panel"), { QStringLiteral("--disable-wm-check") });
        }
        ASSERT_TRUE(m_panel.waitForStarted(5000));
        ASSERT_TRUE(waitFor([&] { return panelShows(); }, 15000)) << c.name << " never showed";
    }

    bool panelShows() const
    {
        const QColor top = desktop::grabScreen().pixelColor(2, panelHeight / 2);
        return std::abs(top.lightness() - m_case.background.lightness()) < 24;
    }

    // The icon is there: embedded in tint2's tray, or registered with xfce4-panel's watcher.
    bool iconShows() const
    {
        if (m_case.kind == PanelKind::tint2) {
            return test::StatusTray::icon().has_value();
        }
        QDBusInterface watcher(QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.kde.StatusNotifierWatcher"));
        return watcher.isValid() && !watcher.property("RegisteredStatusNotifierItems").toStringList().isEmpty();
    }

    // Waits for the icon to stand out from the panel and, where it is embedded, to show no square
    // of another colour behind it; saves what was judged as `shot` and checks it.
    void expectIconStandsOut(const QString& shot);

    QProcess m_panel;
    QProcess m_settingsStore;
    PanelCase m_case { "", PanelKind::tint2, QColor() };
};

class StatusIconDesktopTest : public PanelFixture, public ::testing::WithParamInterface<PanelCase> {
protected:
    PanelKind panelKind() const override { return GetParam().kind; }
};

// Counts the panel's pixels that stand out from its background by at least a third of the range
// in lightness: the icon's, since the panel holds nothing else.
int standingOut(const QImage& panel, const QColor& background)
{
    int count = 0;
    for (int y = 0; y < panel.height(); ++y) {
        for (int x = 0; x < panel.width(); ++x) {
            if (std::abs(panel.pixelColor(x, y).lightness() - background.lightness()) >= 85) {
                ++count;
            }
        }
    }
    return count;
}

// The panel's own colour: the commonest in its strip.
QColor commonest(const QImage& strip)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < strip.height(); ++y) {
        for (int x = 0; x < strip.width(); ++x) {
            ++counts[strip.pixel(x, y)];
        }
    }
    return QColor::fromRgb(std::max_element(counts.constBegin(), counts.constEnd()).key());
}

// The share of the pixels in three corners of the icon's square (4 by 4 each, where the mark never
// reaches; the upper left holds the saving look's dot) that are not the panel's colour: none where
// the icon takes the panel's background, all where a square of another colour lies behind it.
double cornersNotPanel(const QImage& screen, const QRect& icon, const QColor& panel)
{
    constexpr int side = 4;
    int other = 0;
    for (const QPoint corner : { QPoint(icon.right() - side + 1, icon.top()), QPoint(icon.left(), icon.bottom() - side + 1),
             QPoint(icon.right() - side + 1, icon.bottom() - side + 1) }) {
        for (int y = corner.y(); y < corner.y() + side; ++y) {
            for (int x = corner.x(); x < corner.x() + side; ++x) {
                const QColor pixel = screen.pixelColor(x, y);
                if (std::abs(pixel.red() - panel.red()) + std::abs(pixel.green() - panel.green())
                        + std::abs(pixel.blue() - panel.blue())
                    > 24) {
                    ++other;
                }
            }
        }
    }
    return double(other) / (3 * side * side);
}

void PanelFixture::expectIconStandsOut(const QString& shot)
{
    // The program reads an embedded icon's panel a moment after the tray places it and redraws
    // the icon.
    QImage panel;
    int visible = 0;
    QColor background;
    std::optional<QRect> icon;
    double square = 0;
    const bool embedded = m_case.kind == PanelKind::tint2;
    waitFor(
        [&] {
            const QImage screen = desktop::grabScreen();
            panel = screen.copy(0, 0, screen.width(), panelHeight);
            background = commonest(panel);
            visible = standingOut(panel, background);
            icon = embedded ? test::StatusTray::icon() : std::nullopt;
            square = icon ? cornersNotPanel(screen, *icon, background) : 0;
            return visible >= 24 && (!embedded || (icon && square < 0.25));
        },
        8000);
    desktop::saveForReview(panel, shot);
    EXPECT_LT(std::abs(background.lightness() - m_case.background.lightness()), 24) << "the panel is not the one set up";
    EXPECT_GE(visible, 24) << "the icon hardly stands out from the panel's background " << background.name().toStdString();
    if (embedded) {
        ASSERT_TRUE(icon.has_value()) << "the icon is not in the tray";
        EXPECT_LT(square, 0.25) << "a square of another colour than the panel's lies behind the mark ("
                                << int(square * 100) << "% of its corners)";
    }
}

TEST_P(StatusIconDesktopTest, TheIconStandsOutFromThePanel)
{
    const PanelCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(startPanel(c));
    if (c.kind == PanelKind::xfce) {
        // As on a desktop whose panel has run a while: GTK looks at its icon folders again at most
        // every five seconds, and the program puts its symbolic mark there as it starts.
        waitFor([] { return false; }, 6000);
    }
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(waitFor([&] { return iconShows(); }, 15000)) << "the icon never reached the panel";
    expectIconStandsOut(QStringLiteral("status-icon-") + QString::fromLatin1(c.name).replace(u' ', u'-').remove(u','));
}

INSTANTIATE_TEST_SUITE_P(Panels, StatusIconDesktopTest,
    ::testing::Values(PanelCase { "tint2 black", PanelKind::tint2, QColor(0, 0, 0) },
        PanelCase { "tint2 light", PanelKind::tint2, QColor(0xE8, 0xE8, 0xE7) },
        PanelCase { "xfce4-panel dark grey", PanelKind::xfce, QColor(0x3C, 0x3C, 0x3C) },
        PanelCase { "xfce4-panel light", PanelKind::xfce, QColor(0xEE, 0xEE, 0xEC) }),
    [](const ::testing::TestParamInfo<PanelCase>& info) {
        std::string name = info.param.name;
        std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
        return name;
    });


const PanelCase tint2Black { "tint2 black", PanelKind::tint2, QColor(0, 0, 0) };
const PanelCase tint2Light { "tint2 light", PanelKind::tint2, QColor(0xE8, 0xE8, 0xE7) };

// The panel a person meets after the program has started: one that starts late (the race at
// login), and one that takes over from another of the other tone (a session that restarts its
// panel, a user who changes it).
struct PanelChange {
    const char* name;
    std::optional<PanelCase> first; // none: no panel while the program starts
    PanelCase then;
};

std::ostream& operator<<(std::ostream& out, const PanelChange& c) { return out << c.name; }

class StatusIconPanelChangeDesktopTest : public PanelFixture, public ::testing::WithParamInterface<PanelChange> {
protected:
    PanelKind panelKind() const override { return PanelKind::tint2; }
};

TEST_P(StatusIconPanelChangeDesktopTest, TheIconComesToTheNewPanelAndShowsOnIt)
{
    const PanelChange& c = GetParam();
    if (c.first) {
        ASSERT_NO_FATAL_FAILURE(startPanel(*c.first));
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_TRUE(waitFor([&] { return iconShows(); }, 15000)) << "the icon never reached the first panel";
        expectIconStandsOut(QStringLiteral("status-icon-change-") + QString::fromLatin1(c.name) + QStringLiteral("-before"));
        endPanel();
        ASSERT_TRUE(waitFor([] { return !test::StatusTray::icon().has_value(); })) << "the first panel never ended";
    } else {
        ASSERT_NO_FATAL_FAILURE(launch());
        // The program has found no status area and is running without one.
        waitFor([] { return false; }, 2000);
        ASSERT_FALSE(test::StatusTray::icon().has_value());
    }
    ASSERT_NO_FATAL_FAILURE(startPanel(c.then));
    ASSERT_TRUE(waitFor([&] { return iconShows(); }, 15000)) << "the icon never reached the panel that started later";
    expectIconStandsOut(QStringLiteral("status-icon-change-") + QString::fromLatin1(c.name));
}

INSTANTIATE_TEST_SUITE_P(Panels, StatusIconPanelChangeDesktopTest,
    ::testing::Values(PanelChange { "late_dark", std::nullopt, tint2Black },
        PanelChange { "late_light", std::nullopt, tint2Light },
        PanelChange { "dark_to_light", tint2Black, tint2Light },
        PanelChange { "light_to_dark", tint2Light, tint2Black }),
    [](const ::testing::TestParamInfo<PanelChange>& info) { return std::string(info.param.name); });

} // namespace
} // namespace plim
