// GTK 4 names an object nobody named after its widget's class; such a name is never content,
// while the names people give, however they are written, stay names.
#include "platform/linux/AtspiClassName.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

TEST(AtspiClassName, TellsAWidgetsClassFromAGivenName)
{
    const struct {
        const char* name;
        bool className;
    } cases[] = {
        { "GtkPicture", true },
        { "GtkStackPage", true },
        { "AdwFlap", true },
        { "HdyLeaflet", true },
        { "NautilusGridCell", true },
        { "file-03-report.txt", false },
        { "Files", false },
        { "JavaScript", false },
        { "PowerPoint", false },
        { "Gtk", false },
        { "GtkPicture here", false },
        { "Open GtkPicture", false },
        { "iPhone", false },
        { "", false },
    };
    for (const auto& row : cases) {
        EXPECT_EQ(AtspiClassName::isClassName(QString::fromUtf8(row.name)), row.className) << row.name;
    }
}

} // namespace
} // namespace plim
