/*
 * Checks how an application is looked up in freedesktop .desktop files, by id, by window class or
 * by the program it runs. The fixture writes a small set of entries into a temporary directory
 * before each test, and each test then builds its own index over them, with the user's directory
 * ahead of the system's. Two tests walk a table of cases and print the case's description on
 * failure; the third looks at the id and path that find returns.
 */
#include "model/DesktopEntryIndex.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

// Two data directories, the user's above the system's, with the entries that the cases below
// find applications by.
class DesktopEntryIndexTest : public testing::Test {
protected:
    // The entries have to exist before index() is called. Shadowed and Gone are written to both
    // directories under the same file name, which is what makes the user's copy compete with the
    // system's.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        write(u"user"_s, u"org.example.Shadowed.desktop"_s, "[Desktop Entry]\nType=Application\nName=Mine\n");
        write(u"system"_s, u"org.example.Shadowed.desktop"_s,
            "[Desktop Entry]\nType=Application\nName=Theirs\n");
        write(u"system"_s, u"org.keepassxc.KeePassXC.desktop"_s,
            "[Desktop Entry]\nType=Application\nName=KeePassXC\nStartupWMClass=keepassxc\n");
        // NoDisplay=true only keeps an entry out of menus. The tests still expect this one to be
        // found by id, window class and program, unlike the entries with Hidden=true.
        write(u"system"_s, u"gtk3-demo.desktop"_s,
            "[Desktop Entry]\nType=Application\nName=GTK+ Demo\nName[de]=GTK+-Vorführung\nNoDisplay=true\n"
            "Exec=gtk3-demo\n");
        // The program's path is quoted because it holds a space, and it follows env and a variable
        // setting, so splitting at spaces or taking the first word would give the wrong program.
        write(u"system"_s, u"org.example.Spaced.desktop"_s,
            "[Desktop Entry]\nType=Application\nName=Spaced\n"
            "Exec=env LANG=C \"/opt/My Apps/spaced-app\" %U\n");
        write(u"user"_s, u"org.example.Hidden.desktop"_s,
            "[Desktop Entry]\nType=Application\nName=Hidden\nHidden=true\nExec=hidden-app\n");
        write(u"system"_s, u"org.gnome.seahorse.Application.desktop"_s,
            "[Desktop Entry]\nType=Application\nName=Passwords and Keys\nName[de_DE]=Passwörter und "
            "Verschlüsselung\nName[de]=Passwörter\n");
        // The subfolder becomes part of the id, with a dash for the slash: kde/kwrite.desktop is
        // looked up as kde-kwrite.
        write(u"system"_s, u"kde/kwrite.desktop"_s, "[Desktop Entry]\nType=Application\nName=KWrite\n");
        write(u"system"_s, u"blank.desktop"_s, "[Desktop Entry]\nType=Application\nName=  \n");
        write(u"user"_s, u"org.example.Gone.desktop"_s,
            "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n");
        write(u"system"_s, u"org.example.Gone.desktop"_s,
            "[Desktop Entry]\nType=Application\nName=Still here\n");
        write(u"system"_s, u"org.example.Link.desktop"_s, "[Desktop Entry]\nType=Link\nName=A link\n");
    }

    // Returns void because the ASSERT macros leave the function with a plain return. The file is
    // flushed and closed when out goes out of scope, so its contents are on disk before the next
    // call.
    void write(const QString& dataDirectory, const QString& file, const QByteArray& contents)
    {
        const QString path = m_root.filePath(dataDirectory + u"/applications/"_s + file);
        // The file name may hold a subfolder, as in kde/kwrite.desktop, so the path's own parent
        // is created and not just the applications directory.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(contents);
    }

    // The order of the list is the precedence: an entry in the first directory hides one with the
    // same id in the second.
    DesktopEntryIndex index() const
    {
        return DesktopEntryIndex({ m_root.filePath(u"user"_s), m_root.filePath(u"system"_s) });
    }

    QTemporaryDir m_root;
};

TEST_F(DesktopEntryIndexTest, AnApplicationIsNamedByItsEntryThenItsWindowClass)
{
    struct Case {
        const char* what;
        std::optional<QString> identifier;
        QStringList windowClass;
        QString locale;
        std::optional<QString> name;
    };
    // The identifier is tried before the window class. If neither finds a usable name, the last
    // string of the window class stands in: { nothing, Nothing } gives Nothing, and { xterm }
    // gives xterm. With no window class either, the result is nullopt and not the identifier. For
    // de_AT the entry has no Name[de_AT], so Name[de] is used, and fr_FR falls back to the plain
    // Name.
    const std::vector<Case> cases {
        { "the desktop-file id", u"org.keepassxc.KeePassXC"_s, {}, u"en_US"_s, u"KeePassXC"_s },
        { "an id the window's StartupWMClass names", u"keepassxc"_s, {}, u"en_US"_s, u"KeePassXC"_s },
        { "an id in another letter case", u"GTK3-Demo"_s, {}, u"en_US"_s, u"GTK+ Demo"_s },
        { "an id in a subfolder", u"kde-kwrite"_s, {}, u"en_US"_s, u"KWrite"_s },
        { "the language's own name", u"org.gnome.seahorse.Application"_s, {}, u"de_DE"_s,
            u"Passwörter und Verschlüsselung"_s },
        { "the language without its country", u"org.gnome.seahorse.Application"_s, {}, u"de_AT"_s,
            u"Passwörter"_s },
        { "a language the entry lacks", u"org.gnome.seahorse.Application"_s, {}, u"fr_FR"_s,
            u"Passwords and Keys"_s },
        // A GTK application's id that names no desktop file: its window's class finds the entry.
        { "an unknown id, by its window class", u"org.gtk.Demo"_s, { u"gtk3-demo"_s, u"Gtk3-demo"_s },
            u"de_DE"_s, u"GTK+-Vorführung"_s },
        { "no entry at all: the window's class name", u"org.example.Nothing"_s,
            { u"nothing"_s, u"Nothing"_s }, u"en_US"_s, u"Nothing"_s },
        { "a window with an instance name only", std::nullopt, { u"xterm"_s }, u"en_US"_s, u"xterm"_s },
        { "the user's entry shadows the system's", u"org.example.Shadowed"_s, {}, u"en_US"_s, u"Mine"_s },
        { "a blank name is no name", u"blank"_s, { u"blank"_s, u"Blank"_s }, u"en_US"_s, u"Blank"_s },
        // Hidden by the user: the application counts as not installed, the system's copy too.
        { "an entry the user hid", u"org.example.Gone"_s, {}, u"en_US"_s, std::nullopt },
        { "an entry that is no application", u"org.example.Link"_s, {}, u"en_US"_s, std::nullopt },
        { "an id found nowhere is not a name", u"org.example.Nothing"_s, {}, u"en_US"_s, std::nullopt },
        { "nothing to go by", std::nullopt, {}, u"en_US"_s, std::nullopt },
    };
    const DesktopEntryIndex entries = index();
    for (const Case& c : cases) {
        EXPECT_EQ(entries.applicationName(c.identifier, c.windowClass, c.locale), c.name) << c.what;
    }
}

TEST_F(DesktopEntryIndexTest, AWindowClassFindsTheEntrysDesktopId)
{
    const DesktopEntryIndex entries = index();
    // The file is org.keepassxc.KeePassXC.desktop; only its StartupWMClass line says keepassxc.
    // The result carries the file's id, not the text searched for.
    const std::optional<DesktopEntryIndex::Found> found = entries.find(u"keepassxc"_s);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, u"org.keepassxc.KeePassXC"_s);
    EXPECT_EQ(
        entries.find(u"kde-kwrite"_s)->path, m_root.filePath(u"system/applications/kde/kwrite.desktop"_s));
    EXPECT_EQ(entries.find(QString()), std::nullopt);
}

TEST_F(DesktopEntryIndexTest, AProgramFindsTheEntryThatRunsIt)
{
    struct Case {
        const char* what;
        QString program;
        std::optional<QString> id;
    };
    // Programs are compared by file name without the directory: /opt/My Apps/spaced-app is found
    // as spaced-app.
    const std::vector<Case> cases {
        { "a plain Exec line", u"gtk3-demo"_s, u"gtk3-demo"_s },
        { "behind env and its settings, in quotes with a space", u"spaced-app"_s,
            u"org.example.Spaced"_s },
        { "a program of a hidden entry", u"hidden-app"_s, std::nullopt },
        { "env itself is no program", u"env"_s, std::nullopt },
        { "a program no entry runs", u"nothing-runs-this"_s, std::nullopt },
        { "no program", QString(), std::nullopt },
    };
    const DesktopEntryIndex entries = index();
    for (const Case& c : cases) {
        const std::optional<DesktopEntryIndex::Found> found = entries.findByProgram(c.program);
        EXPECT_EQ(found ? std::optional<QString>(found->id) : std::nullopt, c.id) << c.what;
    }
}

} // namespace
} // namespace plim
