/*
 * Drives a PermissionManager over simulated desktop permissions and checks which state it caches,
 * which signals it sends and which system calls it makes. Each test first sets the simulated
 * switches, then builds the manager, and later flips switches behind its back to show that the
 * cached statuses move on a refresh or a request. A Recorder attached to the manager turns its
 * signals into one ordered list of strings, so a test can compare both order and values. The last
 * test needs no manager: it pins the raw names, titles and explanations of the permission enums.
 */
#include "security/PermissionManager.h"

#include "platform/sim/SimPermissions.h"

#include "PrintSecurity.h"

#include <gtest/gtest.h>

#include <vector>

namespace plim {
namespace {

using Status = PermissionManager::Status;
using Page = Permissions::SettingsPage;

// What the manager announced, in order: "will" for willChange, then the signals with values.
class Recorder {
public:
    // The lambdas capture this recorder by address and are connected without a receiver object, so
    // Qt does not disconnect them when the recorder dies. Declare it after the manager, do not
    // copy or move it, and let no signal fire once it is gone.
    explicit Recorder(PermissionManager& manager)
    {
        // Reads the manager's getters at the moment of the signal, so the text shows which values
        // were still in place just before the change.
        QObject::connect(&manager, &PermissionManager::willChange, [this, &manager] {
            events.push_back(QStringLiteral("will ax=%1 sr=%2")
                                 .arg(toRaw(manager.accessibility()), toRaw(manager.screenRecording())));
        });
        QObject::connect(&manager, &PermissionManager::accessibilityChanged,
            [this](PermissionStatus status) { events.push_back(QStringLiteral("ax ") + toRaw(status)); });
        QObject::connect(&manager, &PermissionManager::screenRecordingChanged,
            [this](PermissionStatus status) { events.push_back(QStringLiteral("sr ") + toRaw(status)); });
    }
    std::vector<QString> events;
};

// The two switches of the simulated desktop, as they stand before the manager is built.
struct ConstructionCase {
    bool trusted;
    bool screen;
};

class PermissionManagerConstruction : public ::testing::TestWithParam<ConstructionCase> { };

TEST_P(PermissionManagerConstruction, ReflectsTheDesktopRightAway)
{
    sim::SimPermissions permissions;
    permissions.setTrusted(GetParam().trusted);
    permissions.setScreenCaptureGranted(GetParam().screen);
    // Built after the switches are set and without a call to refresh(), so the constructor itself
    // has to read the desktop.
    const PermissionManager manager(permissions);
    EXPECT_EQ(manager.accessibility(), GetParam().trusted ? Status::granted : Status::notGranted);
    EXPECT_EQ(manager.screenRecording(), GetParam().screen ? Status::granted : Status::notGranted);
    // The lookup by enum value has to agree with the named getter for the same permission.
    EXPECT_EQ(manager.status(Permission::accessibility), manager.accessibility());
    EXPECT_EQ(manager.status(Permission::screenRecording), manager.screenRecording());
    EXPECT_EQ(manager.allGranted(), GetParam().trusted && GetParam().screen);
    EXPECT_EQ(permissions.trustPrompts(), 0); // the refresh never prompts
}

// The four combinations of two switches; just the first one, both true, makes allGranted() true.
INSTANTIATE_TEST_SUITE_P(States, PermissionManagerConstruction,
    ::testing::Values(ConstructionCase { true, true }, ConstructionCase { true, false },
        ConstructionCase { false, true }, ConstructionCase { false, false }));

TEST(PermissionManager, RefreshAnnouncesOnlyChanges)
{
    sim::SimPermissions permissions;
    permissions.setTrusted(false);
    permissions.setScreenCaptureGranted(false);
    PermissionManager manager(permissions);
    Recorder recorder(manager);

    // Nothing changed since construction, so neither call may send even a willChange.
    manager.refresh();
    manager.refresh();
    EXPECT_TRUE(recorder.events.empty());

    permissions.setTrusted(true);
    manager.refresh();
    manager.refresh();
    // willChange comes while the old value still stands; the signal carries the new one.
    EXPECT_EQ(recorder.events,
        (std::vector<QString> {
            QStringLiteral("will ax=notGranted sr=notGranted"), QStringLiteral("ax granted") }));

    // Both permissions now change in one refresh, in opposite directions. Each gets its own pair
    // of willChange and changed signal, accessibility first, so the second willChange already
    // shows ax=notGranted while sr still has its old value.
    recorder.events.clear();
    permissions.setTrusted(false);
    permissions.setScreenCaptureGranted(true);
    manager.refresh();
    EXPECT_EQ(recorder.events,
        (std::vector<QString> { QStringLiteral("will ax=granted sr=notGranted"),
            QStringLiteral("ax notGranted"), QStringLiteral("will ax=notGranted sr=notGranted"),
            QStringLiteral("sr granted") }));
}

TEST(PermissionManager, RequestingAccessibilityPromptsButTheGrantComesLater)
{
    sim::SimPermissions permissions;
    permissions.setTrusted(false);
    PermissionManager manager(permissions);
    Recorder recorder(manager);

    // The request shows the prompt but answers with the status as it is now, since the simulated
    // switch is still off.
    EXPECT_EQ(manager.request(Permission::accessibility), Status::notGranted);
    EXPECT_EQ(permissions.trustPrompts(), 1);
    EXPECT_EQ(manager.accessibility(), Status::notGranted);
    EXPECT_TRUE(recorder.events.empty());

    permissions.setTrusted(true); // the user turns the switch on in the settings
    EXPECT_EQ(manager.accessibility(), Status::notGranted); // until someone refreshes
    manager.refresh();
    EXPECT_EQ(manager.accessibility(), Status::granted);
}

TEST(PermissionManager, RequestingScreenRecordingAnswersTheStatusAfterARefresh)
{
    sim::SimPermissions permissions;
    permissions.setScreenCaptureGranted(false);
    PermissionManager manager(permissions);
    // This first request is refused, and it is the first of the two that screenCaptureRequests()
    // counts below.
    EXPECT_EQ(manager.request(Permission::screenRecording), Status::notGranted);
    EXPECT_FALSE(manager.allGranted()); // Accessibility alone is not enough

    // From here a request flips the simulated switch itself, so the manager must refresh within
    // request() to answer granted without a separate refresh().
    permissions.setScreenCaptureGrantedOnRequest(true);
    Recorder recorder(manager);
    EXPECT_EQ(manager.request(Permission::screenRecording), Status::granted);
    EXPECT_EQ(permissions.screenCaptureRequests(), 2);
    EXPECT_EQ(recorder.events.back(), QStringLiteral("sr granted"));
    // Accessibility was not touched in this test, so this also relies on the simulation starting
    // out trusted.
    EXPECT_TRUE(manager.allGranted());
    EXPECT_EQ(permissions.trustPrompts(), 0);
}

TEST(PermissionManager, OpensTheSettingsPageOfEachPermission)
{
    sim::SimPermissions permissions;
    PermissionManager manager(permissions);
    // Opened in the reverse of the enum order, so the recorded pages prove that each call opens
    // its own page.
    manager.openSettings(Permission::screenRecording);
    manager.openSettings(Permission::accessibility);
    EXPECT_EQ(permissions.openedPages(), (std::vector<Page> { Page::screenCapture, Page::accessibility }));

    permissions.setHasSettings(false);
    manager.openSettings(Permission::accessibility); // nothing to open: nothing happens
    EXPECT_EQ(permissions.openedPages().size(), 2u);
}

TEST(Permission, RawValuesTitlesAndExplanations)
{
    // Raw names are matched with their case: the title "Accessibility" is not the raw value of
    // that permission.
    EXPECT_EQ(fromRaw<Permission>(u"Accessibility"), std::nullopt);
    EXPECT_EQ(fromRaw<Permission>(u"screenRecording"), Permission::screenRecording);
    EXPECT_EQ(fromRaw<PermissionStatus>(u"notGranted"), PermissionStatus::notGranted);
    EXPECT_EQ(fromRaw<PermissionStatus>(u"denied"), std::nullopt);
    EXPECT_EQ(
        (allCases<Permission>()), (std::array { Permission::accessibility, Permission::screenRecording }));

    EXPECT_EQ(permissionTitle(Permission::accessibility), QStringLiteral("Accessibility"));
    EXPECT_EQ(permissionTitle(Permission::screenRecording), QStringLiteral("Screen Recording"));
    EXPECT_EQ(permissionExplanation(Permission::accessibility),
        QStringLiteral(
            "Reads the selected text for Context Copy and lets reverse scrolling modify scroll events. "
            "Plim never logs keystrokes."));
    EXPECT_EQ(permissionExplanation(Permission::screenRecording),
        QStringLiteral("Captures only the region you draw, only when you trigger it. Nothing is recorded "
                       "continuously."));
}

} // namespace
} // namespace plim
