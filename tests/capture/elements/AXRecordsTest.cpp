#include "capture/elements/AXNodeSnapshot.h"
#include "capture/elements/AXObservation.h"
#include "capture/elements/AXSwitchLedger.h"
#include "capture/elements/AXTreeNode.h"
#include "capture/elements/SecureField.h"

#include <gtest/gtest.h>

#include <limits>

namespace plim {
namespace {

AXTreeNode named(const char* title, std::vector<AXTreeNode> children = {})
{
    AXTreeNode node;
    node.title = QString::fromUtf8(title);
    node.children = std::move(children);
    return node;
}

QStringList titles(const std::vector<AXTreeNode>& nodes)
{
    QStringList out;
    for (const AXTreeNode& node : nodes) {
        out.append(node.title.value_or(QString()));
    }
    return out;
}

TEST(AXTreeNode, AllNodesIsPreOrder)
{
    const AXTreeNode root = named("root", { named("A", { named("A1") }), named("B") });
    EXPECT_EQ(titles(root.allNodes()), (QStringList { "root", "A", "A1", "B" }));
    std::vector<AXTreeNode> list { named("before") };
    root.children[0].collectNodes(list);
    EXPECT_EQ(titles(list), (QStringList { "before", "A", "A1" }));
}

TEST(AXTreeNode, ContainsTruncatedLooksAtEveryDescendant)
{
    AXTreeNode root = named("root", { named("A", { named("A1") }), named("B") });
    EXPECT_FALSE(root.containsTruncated());
    root.children[0].children[0].truncated = true;
    EXPECT_TRUE(root.containsTruncated());
    EXPECT_FALSE(root.children[1].containsTruncated());
}

TEST(AXTreeNode, WalksOfAVeryDeepTreeDoNotRecurse)
{
    AXTreeNode chain;
    for (int i = 0; i < 100'000; ++i) {
        AXTreeNode parent;
        parent.children.push_back(std::move(chain));
        chain = std::move(parent);
    }
    EXPECT_FALSE(chain.containsTruncated());
    std::size_t count = 0;
    std::vector<const AXTreeNode*> pending { &chain };
    // Count without copying: allNodes would copy every subtree.
    while (!pending.empty()) {
        const AXTreeNode* node = pending.back();
        pending.pop_back();
        ++count;
        for (const AXTreeNode& child : node->children) {
            pending.push_back(&child);
        }
    }
    EXPECT_EQ(count, 100'001u);
    // Take the chain apart from the bottom so its destruction does not recurse either.
    while (!chain.children.empty()) {
        AXTreeNode next = std::move(chain.children.front());
        chain = std::move(next);
    }
}

TEST(AXTreeNode, EqualityIsFieldByField)
{
    AXTreeNode a = named("x", { named("c") });
    AXTreeNode b = a;
    EXPECT_EQ(a, b);
    b.children[0].selected = true;
    EXPECT_NE(a, b);
    a.number = std::numeric_limits<double>::quiet_NaN();
    b = a;
    EXPECT_NE(a, b); // a NaN never equals anything
}

TEST(AXNodeSnapshot, SecureFieldAndBareImage)
{
    struct Case {
        std::optional<QString> role;
        std::optional<QString> subrole;
        bool secure;
    };
    const Case cases[] = {
        { QStringLiteral("AXTextField"), QStringLiteral("AXSecureTextField"), true },
        { QStringLiteral("AXSecureTextField"), std::nullopt, true },
        { QStringLiteral("AXTextField"), std::nullopt, false },
        { QStringLiteral("AXTextField"), QStringLiteral("axsecuretextfield"), false },
        { std::nullopt, std::nullopt, false },
    };
    for (const Case& c : cases) {
        AXNodeSnapshot snapshot;
        snapshot.role = c.role;
        snapshot.subrole = c.subrole;
        EXPECT_EQ(snapshot.isSecureField(), c.secure);
        EXPECT_EQ(AccessibilityTarget::isSecureField(c.role, c.subrole), c.secure);
    }

    AXNodeSnapshot image;
    EXPECT_FALSE(image.isBareImage());
    image.role = QStringLiteral("AXImage");
    EXPECT_TRUE(image.isBareImage());
    image.childCount = 1;
    EXPECT_FALSE(image.isBareImage());
}

TEST(AXObservation, TheConstructorLeavesTheLaterFieldsAbsent)
{
    AXNodeSnapshot pointed;
    pointed.role = QStringLiteral("AXButton");
    MediaObservation media;
    media.positionSeconds = 12;
    const AXObservation observation(QStringLiteral("Safari"), QStringLiteral("com.apple.Safari"), pointed,
        QStringLiteral("sel"), QStringLiteral("Win"), QUrl(QStringLiteral("file:///a.txt")),
        QStringLiteral("Page"), QUrl(QStringLiteral("https://a.example/")), true, Rect(0, 0, 10, 10),
        QUrl(QStringLiteral("https://l.example/")), media, Rect(1, 1, 2, 2));
    EXPECT_EQ(observation.pointed, pointed);
    EXPECT_EQ(observation.media, media);
    EXPECT_EQ(observation.visibleFrame, Rect(1, 1, 2, 2));
    EXPECT_FALSE(observation.plimMoment.has_value());
    EXPECT_FALSE(observation.imageCaption.has_value());
    EXPECT_FALSE(observation.regionText.has_value());

    AXObservation changed = observation;
    EXPECT_EQ(changed, observation);
    changed.media->positionSeconds = 13;
    EXPECT_NE(changed, observation);
}

TEST(AXSwitchLedger, SetsCompareWithoutOrder)
{
    using Switch = AXSwitchLedger::Switch;
    const Switch manual100 { 100, QStringLiteral("AXManualAccessibility"), Date { 1 } };
    const Switch enhanced100 { 100, QStringLiteral("AXEnhancedUserInterface"), Date { 1 } };
    const Switch manual200 { 200, QStringLiteral("AXManualAccessibility"), Date { 2 } };
    AXSwitchLedger first;
    first.switches = { manual200, manual100, enhanced100 };
    AXSwitchLedger second;
    second.switches = { enhanced100, manual100, manual200 };
    EXPECT_EQ(first, second);

    EXPECT_NE(manual100, manual200);
    Switch otherPid = manual100;
    otherPid.pid = 101;
    EXPECT_NE(otherPid, manual100);
    Switch laterProcess = manual100;
    laterProcess.launchDate = Date { 9 };
    EXPECT_NE(laterProcess, manual100);
    first.switches.insert(laterProcess);
    EXPECT_EQ(first.switches.size(), 4u);
    first.switches.insert(manual100);
    EXPECT_EQ(first.switches.size(), 4u);
}

} // namespace
} // namespace plim
