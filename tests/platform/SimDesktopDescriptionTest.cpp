/*
 * Checks the parser that turns indented desktop text into drafts of applications and elements.
 * Well-formed text is parsed and the drafts are compared field by field; faulty text must raise an
 * error whose message names the problem or its line. The drafts are plain data: references between
 * elements are still names at this stage, and no simulator is involved.
 */
#include "platform/sim/SimDesktopDescription.h"
#include "platform/sim/SimDescriptionError.h"

#include <gtest/gtest.h>

namespace plim::sim {
namespace {

// Searches the attributes in order and returns the first match as a reference into the draft, so
// the element must outlive the result. A missing name throws, which fails the test with that name
// in the message.
const SimValueDraft& attribute(const SimElementDraft& element, const QString& name)
{
    for (const auto& [key, value] : element.attributes) {
        if (key == name) {
            return value;
        }
    }
    throw SimDescriptionError(QStringLiteral("no attribute ") + name);
}

TEST(SimDesktopDescription, ReadsApplicationsAndNestedElements)
{
    const auto apps = SimDesktopDescription::parseApplications(QStringLiteral(R"(
        // a comment
        app pid=100 name="Safari" bundle="com.apple.Safari" path="/Apps/Safari.app" launched=1000 #safari
          AXWindow title="Doc" frame=0,0,800,600 #win
            AXTextField:AXSecureTextField value="a \"b\"\nc" selected #pw
            -:AXThing hidden opaque
          AXMenuBar
        app pid=200 hung delay=0.5
    )"));
    ASSERT_EQ(apps.size(), 2u);
    const SimAppDraft& safari = apps[0];
    EXPECT_EQ(safari.pid, 100);
    EXPECT_EQ(safari.name, QStringLiteral("Safari"));
    EXPECT_EQ(safari.bundleIdentifier, QStringLiteral("com.apple.Safari"));
    EXPECT_EQ(safari.bundlePath, QStringLiteral("/Apps/Safari.app"));
    EXPECT_EQ(safari.launchDate, Date { 1000 });
    // The role comes from the "app" keyword; the description does not spell it out.
    EXPECT_EQ(safari.element.role, QStringLiteral("AXApplication"));
    EXPECT_EQ(safari.element.name, QStringLiteral("safari"));
    // The window and the menu bar: returning to the window's indentation ends the window's own
    // children.
    ASSERT_EQ(safari.element.children.size(), 2u);

    const SimElementDraft& window = safari.element.children[0];
    EXPECT_EQ(window.role, QStringLiteral("AXWindow"));
    EXPECT_EQ(attribute(window, QStringLiteral("AXTitle")).value, AXValue::fromString(QStringLiteral("Doc")));
    // One frame item becomes two attributes, a position from its first two numbers and a size from
    // the last two.
    EXPECT_EQ(attribute(window, QStringLiteral("AXPosition")).value, AXValue::fromPoint(Point { 0, 0 }));
    EXPECT_EQ(attribute(window, QStringLiteral("AXSize")).value, AXValue::fromSize(Size { 800, 600 }));
    ASSERT_EQ(window.children.size(), 2u);

    const SimElementDraft& password = window.children[0];
    EXPECT_EQ(password.subrole, QStringLiteral("AXSecureTextField"));
    // The raw string hands the backslashes to the parser, which turns them into quotes and a line
    // break.
    EXPECT_EQ(attribute(password, QStringLiteral("AXValue")).value,
        AXValue::fromString(QStringLiteral("a \"b\"\nc")));
    // The bare word "selected" stands for a true value.
    EXPECT_EQ(attribute(password, QStringLiteral("AXSelected")).value, AXValue::fromBool(true));
    EXPECT_EQ(password.line, 5);

    const SimElementDraft& roleless = window.children[1];
    // The "-" before the colon means that the element has no role, which differs from an empty
    // one.
    EXPECT_FALSE(roleless.role.has_value());
    EXPECT_EQ(roleless.subrole, QStringLiteral("AXThing"));
    EXPECT_TRUE(roleless.opaque);

    EXPECT_TRUE(apps[1].hung);
    EXPECT_EQ(apps[1].callCost, 0.5);
}

TEST(SimDesktopDescription, ReadsEveryValueForm)
{
    const auto elements = SimDesktopDescription::parseElements(QStringLiteral(
        R"(AXGroup #g AXA=pt(1,2) AXB=size(3,4) AXC=rect(1,2,3,4) AXD=range(5,6) AXE=err(-25200) AXF=url("https://a.example/x") AXG=[@g "s" 2] AXH=false AXI=-1.5 url="https://b.example/" batchfail=AXChildren,AXTitle refuse=AXManualAccessibility glyph=7,14)"));
    ASSERT_EQ(elements.size(), 1u);
    const SimElementDraft& group = elements[0];
    EXPECT_EQ(attribute(group, QStringLiteral("AXA")).value, AXValue::fromPoint(Point { 1, 2 }));
    EXPECT_EQ(attribute(group, QStringLiteral("AXB")).value, AXValue::fromSize(Size { 3, 4 }));
    EXPECT_EQ(attribute(group, QStringLiteral("AXC")).value, AXValue::fromRect(Rect(1, 2, 3, 4)));
    EXPECT_EQ(attribute(group, QStringLiteral("AXD")).value, AXValue::fromRange(AXRange { 5, 6 }));
    EXPECT_EQ(attribute(group, QStringLiteral("AXE")).value, AXValue::fromError(AXError::failure));
    EXPECT_EQ(attribute(group, QStringLiteral("AXF")).value,
        AXValue::fromURL(QUrl(QStringLiteral("https://a.example/x"))));
    EXPECT_EQ(attribute(group, QStringLiteral("AXH")).value, AXValue::fromBool(false));
    EXPECT_EQ(attribute(group, QStringLiteral("AXI")).value, AXValue::fromNumber(-1.5));
    // The short form "url" becomes AXURL with an address as its value, not a string.
    EXPECT_EQ(attribute(group, QStringLiteral("AXURL")).value,
        AXValue::fromURL(QUrl(QStringLiteral("https://b.example/"))));
    const SimValueDraft& list = attribute(group, QStringLiteral("AXG"));
    ASSERT_EQ(list.kind, SimValueDraft::Kind::list);
    ASSERT_EQ(list.list.size(), 3u);
    // The reference points to the element that contains it. The parser can accept this because it
    // keeps the name and looks nothing up.
    EXPECT_EQ(list.list[0].kind, SimValueDraft::Kind::reference);
    EXPECT_EQ(list.list[0].reference, QStringLiteral("g"));
    EXPECT_EQ(list.list[2].value, AXValue::fromNumber(2));
    EXPECT_EQ(
        group.batchFailures, (std::set<QString> { QStringLiteral("AXChildren"), QStringLiteral("AXTitle") }));
    // The item names no error code, so this one is the default for a refused write.
    EXPECT_EQ(group.writeErrors.at(QStringLiteral("AXManualAccessibility")), AXError::attributeUnsupported);
    EXPECT_EQ(group.glyph, (Size { 7, 14 }));
}

TEST(SimDesktopDescription, RejectsFaultsWithTheirLine)
{
    // The expected part is a fragment of the message, so wording around it may change without
    // breaking a case.
    struct Case {
        const char* text;
        const char* messagePart;
    };
    const Case cases[] = {
        { "AXWindow", "top-level lines are applications" },
        { "app name=\"x\"", "needs pid" },
        { "app pid=1\n  AXGroup frame=1,2,3", "line 2" },
        { "app pid=1\n  AXGroup value=\"open", "unbalanced" },
        { "app pid=1\n  AXGroup colour=3", "unknown item" },
        { "app pid=1\n  AXGroup AXURL=url(\"not an address\")", "not an address" },
        { "app pid=1\n  AXGroup\n    app pid=2", "application inside an element" },
    };
    for (const Case& c : cases) {
        // Each case has its own try block, so one that fails does not keep the rest from running.
        try {
            SimDesktopDescription::parseApplications(QString::fromUtf8(c.text));
            // Reached only if parsing did not throw; without it, faulty text that was accepted
            // would pass unnoticed.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const SimDescriptionError& error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.messagePart)))
                << c.text << " gave " << error.message().toStdString();
        }
    }
}

} // namespace
} // namespace plim::sim
