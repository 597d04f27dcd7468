// The main road on a real X server, driven only from outside the program: the project's Qt
// sample shows a label, xdotool holds the aim modifier over it and presses the copy key, xclip
// reads the clipboard and the history is read from the database file. Runs inside the virtual
// desktop (scripts/vdesk).
#include "PlimProgramFixture.h"

namespace plim {
namespace {

using test::runToEnd;
using test::waitFor;

class MainRoadDesktopTest : public test::PlimProgramFixture {
protected:
    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (!runToEnd(QStringLiteral("xdotool"), { QStringLiteral("version") })) {
            GTEST_SKIP() << "xdotool is missing";
        }
    }

    void TearDown() override
    {
        if (m_sample.state() != QProcess::NotRunning) {
            m_sample.kill();
            m_sample.waitForFinished(5000);
        }
        PlimProgramFixture::TearDown();
    }

    void startSample()
    {
        m_sample.start(QStringLiteral(PLIM_QT_SAMPLE), {});
        ASSERT_TRUE(m_sample.waitForStarted(5000));
        ASSERT_TRUE(waitFor([&] { return m_sample.readAllStandardOutput().contains("ready"); }))
            << "the sample window never showed";
    }

    QString clipboardText()
    {
        return QString::fromUtf8(runToEnd(QStringLiteral("xclip"),
            { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o") })
                                     .value_or(QByteArray()));
    }

    QProcess m_sample;
};

TEST_F(MainRoadDesktopTest, TheCopyKeyOverALabelCopiesItsTextWithTheContext)
{
    startSample();
    launch();

    // The label is the first widget of the sample window, placed at (100, 100). Alt is the aim
    // modifier (left Option) and C the copy key; the modifier is held past its arming delay.
    ASSERT_TRUE(runToEnd(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QStringLiteral("125"), QStringLiteral("116"), QStringLiteral("sleep"),
            QStringLiteral("0.3"), QStringLiteral("keydown"), QStringLiteral("Alt_L"),
            QStringLiteral("sleep"), QStringLiteral("0.6"), QStringLiteral("key"), QStringLiteral("c"),
            QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("keyup"),
            QStringLiteral("Alt_L") }));

    QString text;
    EXPECT_TRUE(waitFor([&] {
        text = clipboardText();
        return text.contains(QStringLiteral("[/Context]"));
    })) << "the clipboard holds: "
        << text.toStdString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Context]\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"Sample label\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Plim Qt Sample"))) << text.toStdString();
    EXPECT_TRUE(waitFor([&] {
        for (const QString& recorded : recordedTexts()) {
            if (recorded.contains(QStringLiteral("Sample label"))) {
                return true;
            }
        }
        return false;
    })) << "the plim never reached the history";
}

} // namespace
} // namespace plim
