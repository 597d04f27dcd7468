// A WebKitGTK browser (Epiphany) with nothing selected answers a copy by taking the clipboard with
// its own private type alone. Asked to copy for an element that shares no text while such a
// browser has the keyboard focus, the program leaves the clipboard as it was: what another program
// had copied there is offered again in every form it was, and the user is told nothing was
// copied. Runs inside the virtual desktop (scripts/vdesk) with a window manager (openbox).
#include "PlimProgramFixture.h"

#include <QStandardPaths>
#include <QTemporaryDir>

namespace plim {
namespace {

using test::waitFor;
using test::xdotool;

// Epiphany on a fresh profile, showing a page of plain text from a file, right of the Qt sample
// so that neither covers the other, and in front.
class EpiphanyBrowser {
public:
    static inline const QString title = QStringLiteral("Nothing Selected Here");

    static bool installed() { return !QStandardPaths::findExecutable(QStringLiteral("epiphany")).isEmpty(); }

    EpiphanyBrowser() = default;
    EpiphanyBrowser(const EpiphanyBrowser&) = delete;
    EpiphanyBrowser& operator=(const EpiphanyBrowser&) = delete;
    ~EpiphanyBrowser()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Starts the browser and waits until its page is in front; an empty text when it is, else
    // what went wrong.
    QString start()
    {
        if (!m_folder.isValid()) {
            return QStringLiteral("no temporary folder");
        }
        QFile page(m_folder.filePath(QStringLiteral("page.html")));
        if (!page.open(QIODevice::WriteOnly)) {
            return QStringLiteral("the page could not be written");
        }
        page.write("<html><head><title>" + title.toUtf8()
            + "</title></head><body style=\"font-size: 20px\"><p>A paragraph of plain words that nobody "
              "selects.</p><p>Another one below it.</p></body></html>");
        page.close();
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("epiphany"),
            { QStringLiteral("--profile=") + m_folder.filePath(QStringLiteral("profile")),
                QStringLiteral("--new-window"), QUrl::fromLocalFile(page.fileName()).toString() });
        if (!m_process.waitForStarted(5000)) {
            return QStringLiteral("epiphany did not start");
        }
        const QStringList window { QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
            QLatin1Char('^') + title };
        // The browser takes its time to load its engine: asked again until the page's window moves.
        if (!waitFor(
                [&] {
                    return xdotool(window
                        + QStringList { QStringLiteral("windowmove"), QStringLiteral("700"), QStringLiteral("100") });
                },
                60000)) {
            return QStringLiteral("the browser never showed the page");
        }
        if (!waitFor([&] {
                xdotool(window + QStringList { QStringLiteral("windowactivate") });
                return activeWindowName().startsWith(title);
            })) {
            return QStringLiteral("the browser did not come to the front; active: ") + activeWindowName();
        }
        return {};
    }

private:
    static QString activeWindowName() { return test::activeWindowName(); }

    QTemporaryDir m_folder;
    QProcess m_process;
};

// What another program had copied: one form of it, as xclip offers it.
struct KeptCase {
    const char* name;
    const char* target;
    QByteArray data;
};

void PrintTo(const KeptCase& value, std::ostream* out)
{
    *out << value.name;
}

class WebKitBrowserCopyDesktopTest : public test::PlimProgramFixture, public testing::WithParamInterface<KeptCase> {
protected:
    WebKitBrowserCopyDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (!EpiphanyBrowser::installed()) {
            GTEST_SKIP() << "epiphany is not installed (package epiphany-browser)";
        }
    }

    EpiphanyBrowser m_browser;
};

TEST_P(WebKitBrowserCopyDesktopTest, ACopyOfNothingLeavesTheClipboardAsItWas)
{
    const KeptCase& kept = GetParam();
    startQtSample();
    const QString trouble = m_browser.start();
    ASSERT_TRUE(trouble.isEmpty()) << trouble.toStdString();
    // The user clicked into the page's text, selecting nothing: the page has the keyboard focus.
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("900"), QStringLiteral("400"),
        QStringLiteral("click"), QStringLiteral("1") }));
    // The bare margin of the Qt sample's window has no element of its own to read.
    const std::optional<Rect> sample = qtSampleWindow();
    ASSERT_TRUE(sample) << "the sample's window is not on the accessibility bus";
    launch();

    // Another program's copy, served by xclip until someone takes the clipboard.
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
        { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
            QString::fromLatin1(kept.target), QStringLiteral("-i") });
    ASSERT_TRUE(xclip.waitForStarted(5000));
    xclip.write(kept.data);
    xclip.closeWriteChannel();
    ASSERT_TRUE(waitFor([&] { return xclip.state() == QProcess::NotRunning; }));
    ASSERT_EQ(test::clipboardOut(QString::fromLatin1(kept.target)), kept.data);

    ASSERT_TRUE(test::aimAndPress(int(sample->minX()) + 3, int(sample->midY()), QStringLiteral("c")));

    EXPECT_TRUE(waitFor([&] { return programErrors().contains(" copied nothing, so the clipboard is as it was."); }))
        << "the program never said nothing was copied";
    EXPECT_TRUE(test::clipboardTargets().contains(QString::fromLatin1(kept.target)))
        << test::clipboardTargets().join(u' ').toStdString();
    EXPECT_EQ(test::clipboardOut(QString::fromLatin1(kept.target)), kept.data);
}

INSTANTIATE_TEST_SUITE_P(Copies, WebKitBrowserCopyDesktopTest,
    testing::Values(KeptCase { "text", "UTF8_STRING", "copied before the copy key" },
        KeptCase { "html", "text/html", "<p>copied <b>before</b> the copy key</p>" },
        KeptCase { "aTypeOfItsMaker", "application/x-kept-by-its-maker", "\x01\x02 whatever its maker keeps" }),
    [](const testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace plim
