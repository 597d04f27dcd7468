// Every control that shows a symbol draws it: the history's detail pane and the status popover's
// footer are opened in the real program on the virtual desktop (openbox, trayer's tray), each
// control is found by its name on the accessibility bus, and its square on the screen must hold
// pixels that stand out from the control's own background. The grabs are saved for review.
#include "ScreenReview.h"
#include "StatusTray.h"
#include "TrayProgramFixture.h"

#include <QHash>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace plim {
namespace {

using test::waitFor;
using test::xdotool;

// A window of the program and the names of its controls that show only a symbol.
struct SymbolWindow {
    const char* window;
    std::vector<const char*> controls;
};

class SymbolsDesktopTest : public test::TrayProgramFixture {
protected:
    std::optional<Rect> frameOf(const QString& title)
    {
        Accessibility& bus = accessibility();
        const AXUIElement application = bus.createApplication(ProcessId(m_program.processId()));
        for (const AXUIElement& window : atspitest::childrenOf(bus, application)) {
            const auto named = [&](const AXUIElement& element) {
                return atspitest::stringOf(bus, element, QStringLiteral("AXTitle")) == title;
            };
            if (const auto control = atspitest::findElement(bus, window, named, 600)) {
                const auto frame = atspitest::frameOf(bus, *control);
                if (frame && frame->width() > 4 && frame->height() > 4) {
                    return frame;
                }
            }
        }
        return std::nullopt;
    }

    // Opens `window` of the program; false when it did not show.
    bool open(const QString& window)
    {
        if (window == QLatin1String("history")) {
            return xdotool({ QStringLiteral("key"), QStringLiteral("super+shift+v") })
                && waitFor([] {
                       return xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                           QStringLiteral("^History$") });
                   });
        }
        return test::StatusTray::clickIcon();
    }

    test::StatusTray m_tray;
};

// The pixels of a control's square that stand out from its commonest colour.
int standingOut(const QImage& control)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < control.height(); ++y) {
        for (int x = 0; x < control.width(); ++x) {
            ++counts[control.pixel(x, y)];
        }
    }
    const QColor background = QColor::fromRgb(std::max_element(counts.constBegin(), counts.constEnd()).key());
    int count = 0;
    for (int y = 0; y < control.height(); ++y) {
        for (int x = 0; x < control.width(); ++x) {
            const QColor pixel = control.pixelColor(x, y);
            const int difference = std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green())
                + std::abs(pixel.blue() - background.blue());
            if (difference >= 120) {
                ++count;
            }
        }
    }
    return count;
}

TEST_F(SymbolsDesktopTest, EverySymbolOfAControlIsDrawn)
{
    ASSERT_TRUE(m_tray.start()) << "trayer's panel never showed";
    launch();
    ASSERT_TRUE(waitFor([] { return test::StatusTray::icon().has_value(); })) << "no icon in the tray";
    // A link, so the detail pane offers its open-link button beside pin and delete.
    const QString link = QStringLiteral("https://example.org/symbols");
    ASSERT_TRUE(test::setClipboardText(link.toUtf8()));
    ASSERT_TRUE(waitFor([&] {
        const auto texts = recordedTexts();
        return std::find(texts.begin(), texts.end(), link) != texts.end();
    })) << "the link was never recorded";

    const SymbolWindow windows[] {
        { "history", { "Pin", "Delete", "Open Link" } },
        { "popover",
            { "Pause clipboard history", "Reverse mouse scrolling", "Clear Clipboard", "Settings\u2026",
                "Getting Started", "Quit Plim" } },
    };
    for (const SymbolWindow& window : windows) {
        SCOPED_TRACE(window.window);
        ASSERT_TRUE(open(QString::fromLatin1(window.window))) << "the window did not open";
        std::vector<std::pair<QString, Rect>> frames;
        ASSERT_TRUE(waitFor([&] {
            frames.clear();
            for (const char* control : window.controls) {
                const QString title = QString::fromUtf8(control);
                if (const auto frame = frameOf(title)) {
                    frames.emplace_back(title, *frame);
                }
            }
            return frames.size() == window.controls.size();
        })) << "not every control is on the accessibility bus";
        waitFor([] { return false; }, 600); // the window's first frames are painted
        const QImage screen = desktop::grabScreen();
        QImage sheet(int(frames.size()) * 64, 64, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const auto& [title, frame] = frames[i];
            const QImage control = screen.copy(
                QRect(int(frame.minX()), int(frame.minY()), int(frame.width()), int(frame.height())));
            painter.drawImage(QPointF(i * 64.0, 0), control.scaled(QSize(64, 64), Qt::KeepAspectRatio));
            EXPECT_GE(standingOut(control), 10) << title.toStdString() << " shows no symbol";
        }
        painter.end();
        desktop::saveForReview(sheet, QStringLiteral("symbols-") + QString::fromLatin1(window.window));
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Escape") }));
        waitFor([] { return false; }, 800);
    }
}

} // namespace
} // namespace plim
