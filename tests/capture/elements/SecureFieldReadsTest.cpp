/*
 * Drives the accessibility reads over a simulated login form and then inspects the log of calls,
 * to show that no password field was asked for its contents. The fixture loads the form and
 * scripts the line source; readEverything() runs hit tests, descriptions, searches, frame reads
 * and tree captures against it. The first test looks through the recorded calls for forbidden
 * attributes. The second makes the same reads and shows that ordinary fields were asked, which
 * gives the silence of the first its meaning.
 */
#include "capture/support/CaptureFixture.h"

#include "capture/elements/AccessibilityFrames.h"
#include "capture/elements/AccessibilityHitTest.h"
#include "capture/elements/AccessibilityRoles.h"
#include "capture/elements/AccessibilityStructure.h"
#include "capture/elements/AccessibilityTargetSearch.h"
#include "capture/elements/AccessibilityTreeCapture.h"
#include "capture/elements/SecureField.h"

namespace plim::AccessibilityTarget {
namespace {

using Operation = sim::SimAccessibilityCall::Operation;

// Everything that would give away what a password field holds: its value, its selection, and
// every text attribute, plain or parameterised.
const QStringList revealing { QStringLiteral("AXValue"), QStringLiteral("AXSelectedText"),
    QStringLiteral("AXSelectedTextRange"), QStringLiteral("AXSelectedTextRanges"),
    QStringLiteral("AXVisibleCharacterRange"), QStringLiteral("AXInsertionPointLineNumber"),
    QStringLiteral("AXStringForRange"), QStringLiteral("AXAttributedStringForRange"),
    QStringLiteral("AXBoundsForRange"), QStringLiteral("AXRangeForPosition"),
    QStringLiteral("AXLineForIndex"), QStringLiteral("AXRangeForLine"), QStringLiteral("AXRTFForRange"),
    QStringLiteral("AXStyleRangeForIndex") };

// These are the #names in the form below, used both to find the elements and to pick their calls
// out of the log.
const QStringList passwords { QStringLiteral("bySubrole"), QStringLiteral("byRole"),
    QStringLiteral("secureText") };

// A login form whose password fields are told apart by subrole, by role, and on a static text.
class SecureFieldReads : public test::AccessibilityFixture {
protected:
    SecureFieldReads()
    {
        // Each password field holds a value, so a read that goes too far has something to return.
        // One also has selected text and a child group, which lets the reads start from inside the
        // field.
        sim().load(QStringLiteral(R"(
app pid=100 name="Bank" #bank
  AXWindow title="Sign in" frame=0,0,600,400 #win
    AXWebArea frame=0,0,600,400 opaque #web
      AXGroup frame=0,0,600,400 #form
        AXStaticText value="User" frame=10,10,80,20 #userLabel
        AXTextField value="alice" frame=100,10,200,20 #user
        AXTextField:AXSecureTextField value="hunter2" AXSelectedText="hunt" frame=100,40,200,40 #bySubrole
          AXGroup frame=100,40,10,10 #insideSubrole
        AXSecureTextField value="swordfish" frame=100,90,200,40 #byRole
        AXStaticText:AXSecureTextField value="letmein" frame=100,140,200,40 #secureText
)"));
        // The form belongs to process 100; with identifier 1 for this process, it counts as
        // another application's.
        m_platform.workspace().setCurrentProcessIdentifier(1);
        // If a capture did ask the line source about a password field, it would receive one node
        // without a role, and the check on children in readEverything() would fail.
        m_lines.answer(QStringLiteral("bySubrole"), std::vector<AXTreeNode> { AXTreeNode {} });
        m_lines.answer(QStringLiteral("byRole"), std::vector<AXTreeNode> { AXTreeNode {} });
        m_lines.answer(QStringLiteral("secureText"), std::vector<AXTreeNode> { AXTreeNode {} });
    }

    // Every read of other applications this module offers, aimed at and around the password fields.
    void readEverything()
    {
        // The points fall in turn on bySubrole, byRole, secureText and the small group inside
        // bySubrole, which covers 100 to 110 across and 40 to 50 down.
        const Point points[] = { { 150, 50 }, { 150, 100 }, { 150, 150 }, { 105, 45 } };
        AXUIElement systemWide = ax().createSystemWide();
        systemWide.setMessagingTimeout(0.25);
        for (const Point point : points) {
            const HitResult hit = hitTest(ax(), m_platform.workspace(), systemWide, 100, point);
            // A fatal assertion leaves this helper only. The calling test still runs its own
            // checks, though it is already marked as failed.
            ASSERT_EQ(hit.kind, HitResult::Kind::element);
            // The results are dropped here and below: what counts is the calls they leave in the
            // log.
            describedElement(ax(), m_roleRules, hit.element, point);
            searchTarget(ax(), element(QStringLiteral("web")), 800, point);
        }
        for (const QString& name : passwords + QStringList { QStringLiteral("insideSubrole") }) {
            const AXUIElement target = element(name);
            probe(ax(), target);
            hasOwnLabel(ax(), target);
            describedTarget(ax(), target);
            describedElement(ax(), m_roleRules, target, Point { 150, 50 });
            elementFrame(ax(), target);
            clippedFrame(ax(), target);
            window(ax(), target);
            ancestor(ax(), target, QStringLiteral("AXWindow"), 64);
        }
        hasTextBelow(ax(), element(QStringLiteral("form")), 60);
        const Date deadline = m_platform.clock().now().addingSeconds(5);
        // One capture runs without a line source and one with it. The casts give both pointers the
        // same type, which the braced list needs. Each pass gets a new node budget, while the
        // deadline is shared.
        for (const LineNodeSource* lines :
            { static_cast<const LineNodeSource*>(nullptr), static_cast<const LineNodeSource*>(&m_lines) }) {
            NodeBudget nodes(6000);
            const std::optional<AXTreeNode> tree = captureTree(ax(), m_platform.clock(),
                element(QStringLiteral("win")), Rect(0, 0, 600, 400), 0, nodes, deadline, lines);
            ASSERT_TRUE(tree.has_value());
            for (const AXTreeNode& node : tree->allNodes()) {
                if (isSecureField(node.role, node.subrole)) {
                    // The form gives each password field a value, so an empty one here shows that
                    // the capture left it out.
                    EXPECT_FALSE(node.value.has_value());
                    EXPECT_TRUE(node.children.empty() || node.children.front().role.has_value());
                }
            }
        }
    }

    test::ScriptedLineSource m_lines { sim() };
};

TEST_F(SecureFieldReads, NoReadAsksAPasswordFieldForWhatItHolds)
{
    readEverything();
    for (const QString& name : passwords) {
        // The log is searched by element, so a forbidden read is caught whichever function made
        // it.
        for (const auto& call : sim().callLog().callsOn(name)) {
            for (const QString& attribute : call.attributes) {
                EXPECT_FALSE(revealing.contains(attribute))
                    << name.toStdString() << " was asked for " << attribute.toStdString();
            }
            // Its character count is asked only inside the capture's fixed batch, read before the
            // role is known, and never used.
            if (call.attributes.contains(QStringLiteral("AXNumberOfCharacters"))) {
                // Comparing the whole attribute list ties the exception to that one batch: a count
                // asked alone or in other company fails.
                EXPECT_EQ(call.operation, Operation::copyMultipleAttributeValues);
                EXPECT_EQ(call.attributes, captureAttributes());
            }
        }
        EXPECT_FALSE(m_lines.asked().contains(name)) << name.toStdString();
    }
}

TEST_F(SecureFieldReads, TheSameReadsDoAskOrdinaryFieldsForTheirText)
{
    // Without this the test above could pass against a desktop that answers nothing.
    readEverything();
    EXPECT_TRUE(asked(QStringLiteral("user")).contains(QStringLiteral("AXValue")));
    EXPECT_TRUE(asked(QStringLiteral("userLabel")).contains(QStringLiteral("AXValue")));
    EXPECT_TRUE(m_lines.asked().contains(QStringLiteral("user")));
    // The password fields were reached too. With no calls on them, the loops of the first test
    // would have nothing to check and would pass.
    EXPECT_FALSE(sim().callLog().callsOn(QStringLiteral("bySubrole")).empty());
    EXPECT_FALSE(sim().callLog().callsOn(QStringLiteral("byRole")).empty());
    EXPECT_FALSE(sim().callLog().callsOn(QStringLiteral("secureText")).empty());
}

} // namespace
} // namespace plim::AccessibilityTarget
