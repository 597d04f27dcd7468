#pragma once

// Shared by the accessibility backend's desktop tests: starting a real application, finding its
// elements through the backend, and reading attributes in short.
#include "capture/elements/AccessibilityTreeCapture.h"
#include "capture/elements/SecureField.h"
#include "platform/linux/AtspiAccessibility.h"
#include "platform/linux/AtspiElementRef.h"
#include "platform/linux/AtspiX11WindowStack.h"
#include "platform/linux/QtClock.h"
#include "X11DesktopFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace plim::atspitest {

// The same waits as the X11 tests': a real application takes its own time to start, and nothing
// here stands in for a fixed wait.
using x11test::onVirtualDesktop;
using x11test::waitFor;

inline std::optional<QString> stringOf(
    Accessibility& accessibility, const AXUIElement& element, const QString& attribute)
{
    const AXResult<AXValue> value = accessibility.copyAttributeValue(element, attribute);
    return value.ok() ? value->asString() : std::nullopt;
}

inline std::vector<AXUIElement> childrenOf(Accessibility& accessibility, const AXUIElement& element)
{
    std::vector<AXUIElement> children;
    const AXResult<AXValue> value = accessibility.copyAttributeValue(element, QStringLiteral("AXChildren"));
    if (value.ok() && value->asList() != nullptr) {
        for (const AXValue& child : *value->asList()) {
            if (std::optional<AXUIElement> found = child.asElement()) {
                children.push_back(*found);
            }
        }
    }
    return children;
}

// Reads the title and description of up to `budget` elements below `root` together (one request,
// where the application's bridge may answer both with one GetAll) and each alone from a second
// backend, which has asked nothing yet; returns how many elements had a title, failing on the
// first that differs.
inline int expectTitlesReadTogetherEqualSingleReads(
    Accessibility& together, Accessibility& alone, const AXUIElement& root, int budget = 80)
{
    int titled = 0;
    std::vector<AXUIElement> pending { root };
    for (std::size_t next = 0; next < pending.size() && budget > 0; ++next, --budget) {
        const AXUIElement& element = pending[next];
        const AXResult<std::vector<AXValue>> both = together.copyMultipleAttributeValues(
            element, { QStringLiteral("AXTitle"), QStringLiteral("AXDescription") });
        if (!both.ok() || both->size() != 2) {
            continue;
        }
        const std::optional<QString> title = stringOf(alone, element, QStringLiteral("AXTitle"));
        const std::optional<QString> description = stringOf(alone, element, QStringLiteral("AXDescription"));
        EXPECT_EQ(both.value()[0].asString(), title) << "element " << next;
        EXPECT_EQ(both.value()[1].asString(), description) << "element " << next;
        titled += title.has_value() ? 1 : 0;
        for (const AXUIElement& child : childrenOf(together, element)) {
            pending.push_back(child);
        }
    }
    return titled;
}

// The first element below `root`, breadth first, that `matches`; at most `budget` elements read.
inline std::optional<AXUIElement> findElement(Accessibility& accessibility, const AXUIElement& root,
    const std::function<bool(const AXUIElement&)>& matches, int budget = 600)
{
    std::vector<AXUIElement> pending { root };
    for (std::size_t next = 0; next < pending.size() && budget > 0; ++next, --budget) {
        if (matches(pending[next])) {
            return pending[next];
        }
        for (const AXUIElement& child : childrenOf(accessibility, pending[next])) {
            pending.push_back(child);
        }
    }
    return std::nullopt;
}

inline std::function<bool(const AXUIElement&)> withRole(
    Accessibility& accessibility, const QString& role, const std::optional<QString>& title = std::nullopt)
{
    return [&accessibility, role, title](const AXUIElement& element) {
        return stringOf(accessibility, element, QStringLiteral("AXRole")) == role
            && (!title || stringOf(accessibility, element, QStringLiteral("AXTitle")) == title);
    };
}

inline std::optional<Rect> frameOf(Accessibility& accessibility, const AXUIElement& element)
{
    const AXResult<AXValue> value = accessibility.copyAttributeValue(element, QStringLiteral("AXFrame"));
    return value.ok() ? value->asRect() : std::nullopt;
}

// A real application on the virtual desktop, stopped at the end.
class RunningApplication {
public:
    RunningApplication(const QString& program, const QStringList& arguments)
    {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~RunningApplication()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    RunningApplication(const RunningApplication&) = delete;
    RunningApplication& operator=(const RunningApplication&) = delete;

    QProcess& process() { return m_process; }
    ProcessId pid() const { return ProcessId(m_process.processId()); }

    // The application's element once it shows a window on the bus.
    std::optional<AXUIElement> waitForWindow(
        Accessibility& accessibility, const std::optional<QString>& title)
    {
        std::optional<AXUIElement> window;
        waitFor([&] {
            const AXUIElement application = accessibility.createApplication(pid());
            window = findElement(
                accessibility, application, withRole(accessibility, QStringLiteral("AXWindow"), title), 8);
            if (!window) {
                return false;
            }
            // Shown: the window has its final frame.
            const std::optional<Rect> frame = frameOf(accessibility, *window);
            return frame && frame->width() > 50;
        });
        return window;
    }

private:
    QProcess m_process;
};

// The first password field below `root`.
inline std::optional<AXUIElement> findSecureField(Accessibility& accessibility, const AXUIElement& root)
{
    return findElement(accessibility, root, [&](const AXUIElement& element) {
        return stringOf(accessibility, element, QStringLiteral("AXSubrole")) == QStringLiteral("AXSecureTextField");
    });
}

// Captures `window` as a plim does and checks that the password field came out without a value,
// that `secret` (when the field holds a known one) is in no node, and that no text call ever
// reached the field's object.
inline void expectCaptureNeverAsksForText(AtspiAccessibility& backend, const AXUIElement& window,
    const AXUIElement& password, const std::optional<QString>& secret)
{
    const auto* ref = password.refAs<AtspiElementRef>();
    ASSERT_NE(ref, nullptr);
    backend.callLog().startRecording();

    QtClock clock;
    AccessibilityTarget::NodeBudget budget(400);
    const std::optional<AXTreeNode> tree = AccessibilityTarget::captureTree(
        backend, clock, window, std::nullopt, 0, budget, clock.now().addingSeconds(20), nullptr);
    ASSERT_TRUE(tree);

    bool seen = false;
    for (const AXTreeNode& node : tree->allNodes()) {
        if (AccessibilityTarget::isSecureField(node.role, node.subrole)) {
            seen = true;
            EXPECT_FALSE(node.value);
        }
        if (node.value && secret) {
            EXPECT_FALSE(node.value->contains(*secret));
        }
    }
    EXPECT_TRUE(seen);
    const std::vector<AtspiCallRecord> calls = backend.callLog().callsOn(ref->busName(), ref->path());
    EXPECT_EQ(backend.callLog().dropped(), 0u) << "the log must hold the whole capture";
    backend.callLog().stopRecording();
    EXPECT_FALSE(calls.empty());
    for (const AtspiCallRecord& call : calls) {
        EXPECT_NE(call.interface, QStringLiteral("org.a11y.atspi.Text")) << call.method.toStdString();
        EXPECT_NE(call.interface, QStringLiteral("org.a11y.atspi.EditableText")) << call.method.toStdString();
    }
}

inline std::unique_ptr<AtspiAccessibility> makeBackend()
{
    return std::make_unique<AtspiAccessibility>(std::make_unique<AtspiX11WindowStack>());
}

} // namespace plim::atspitest
