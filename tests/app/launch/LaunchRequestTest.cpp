/*
 * Checks how a command line becomes a launch request and the message that stands for it. The table
 * hands whole argument lists, program name first, to the parser and compares both the settings
 * page and the message bytes. A separate test then compares the messages with each other, since a
 * receiver can tell them apart by their beginning only if none is the start of another.
 */
#include "app/launch/InstanceActivation.h"
#include "app/launch/LaunchRequest.h"

#include <gtest/gtest.h>

#include <string>

namespace plim {
namespace {

struct ArgumentsCase {
    std::string name;
    QStringList arguments;
    // Empty when no settings window is asked for, which in the table goes with the plain activate
    // message.
    std::optional<SettingsTab> settings;
    QByteArray message;
};

class LaunchRequestTest : public testing::TestWithParam<ArgumentsCase> { };

TEST_P(LaunchRequestTest, ArgumentsGiveTheRequestAndItsMessage)
{
    const LaunchRequest request = LaunchRequest::parse(GetParam().arguments);
    EXPECT_EQ(request.settings(), GetParam().settings);
    EXPECT_EQ(request.message(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Table, LaunchRequestTest,
    testing::Values(ArgumentsCase { "none", { "plim" }, std::nullopt, "activate\n" },
        ArgumentsCase { "settings", { "plim", "--settings" }, SettingsTab::plimming, "settings plimming\n" },
        ArgumentsCase { "settings_on_keys", { "plim", "--settings=keys" }, SettingsTab::keys, "settings keys\n" },
        ArgumentsCase { "settings_on_about", { "plim", "--settings=about" }, SettingsTab::about, "settings about\n" },
        // A page the program does not know still shows the window, on its first page.
        ArgumentsCase { "unknown_page", { "plim", "--settings=Keys" }, SettingsTab::plimming, "settings plimming\n" },
        ArgumentsCase { "empty_page", { "plim", "--settings=" }, SettingsTab::plimming, "settings plimming\n" },
        // The program's own path is never an option, and other words are not this one.
        ArgumentsCase { "program_named_like_the_option", { "--settings" }, std::nullopt, "activate\n" },
        ArgumentsCase { "other_option", { "plim", "--settingsx" }, std::nullopt, "activate\n" },
        ArgumentsCase { "relaunch_wait", { "plim", "--wait-for", "123" }, std::nullopt, "activate\n" }),
    [](const testing::TestParamInfo<ArgumentsCase>& info) { return info.param.name; });

TEST(LaunchRequestMessageTest, EveryPageHasItsOwnMessageAndNoneStartsAnother)
{
    // The plain activation message joins the list first, so it is compared with the page messages
    // too.
    std::vector<QByteArray> messages { InstanceActivation::message };
    for (const SettingsTab tab : allSettingsTabs) {
        messages.push_back(LaunchRequest::settingsMessage(tab));
    }
    for (std::size_t i = 0; i < messages.size(); ++i) {
        EXPECT_TRUE(messages[i].endsWith('\n'));
        for (std::size_t j = 0; j < messages.size(); ++j) {
            // A text starts with itself, so the pair of equal indexes is left out.
            if (i != j) {
                // Two pages with the same message would fail here as well, because equal texts
                // start with each other.
                EXPECT_FALSE(messages[j].startsWith(messages[i])) << messages[i].constData();
            }
        }
    }
}

} // namespace
} // namespace plim
