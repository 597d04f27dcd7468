/*
 * Checks that a program can be entered in the session's autostart folder and is later started with
 * exactly the intended arguments. DesktopEntry writes and parses the file format, and
 * XdgAutostartLoginItem uses that format to register, report and remove an entry.
 * sessionArguments() is a separate reader of Exec values, so a mistake in the writer isn't hidden
 * by a matching mistake in the parser. The fixture supplies a temporary config folder and an
 * existing program; registration tests change real files there.
 */
#include "app/foundation/XdgAutostartLoginItem.h"
#include "model/DesktopEntry.h"

#include "support/TempDataRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

// How a desktop session reads an Exec= value, written from the Desktop Entry rules on its own:
// the value's escapes first, then "%%" for a percent sign (anywhere, as sessions expand field
// codes before they split), then the arguments, split at spaces outside double quotes, with
// backslash escapes inside quotes.
std::optional<QStringList> sessionArguments(const QString& written)
{
    // First pass: undo the value's own escapes. An unknown escape keeps its backslash, and so does
    // a backslash at the very end. This must finish before quotes are read, since both layers use
    // backslashes: four in the file become two here and one after the quote rules.
    QString value;
    for (qsizetype i = 0; i < written.size(); ++i) {
        if (written[i] == u'\\' && i + 1 < written.size()) {
            const QChar next = written[++i];
            value += next == u's' ? u" "_s
                : next == u'n'    ? u"\n"_s
                : next == u't'    ? u"\t"_s
                : next == u'r'    ? u"\r"_s
                : next == u'\\'   ? u"\\"_s
                                  : u"\\"_s + next;
            continue;
        }
        value += written[i];
    }
    // inArgument is kept apart from current so that an empty quoted argument still counts, while
    // several spaces in a row add nothing.
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // Tested before the quote state, so a doubled percent sign is reduced inside quotes too:
        // "100%%" gives "100%". A single one, even at the end, makes the value unusable for an
        // exact comparison.
        if (c == u'%') {
            if (i + 1 >= value.size() || value[i + 1] != u'%') {
                return std::nullopt; // a field code: the session would put something else here
            }
            inArgument = true;
            current += u'%';
            ++i;
            continue;
        }
        if (quoted) {
            if (c == u'\\') {
                // Inside quotes a backslash may precede only a double quote, backtick, dollar sign
                // or backslash.
                if (i + 1 >= value.size() || !u"\"`$\\"_s.contains(value[i + 1])) {
                    return std::nullopt; // an escape the rules do not allow
                }
                current += value[++i];
            } else if (c == u'"') {
                // Closing the quote doesn't end the argument; text right after it joins on, so a"b
                // c"d is the single argument "ab cd".
                quoted = false;
            } else {
                current += c;
            }
            continue;
        }
        if (c == u' ') {
            if (inArgument) {
                arguments.append(current);
                current.clear();
                inArgument = false;
            }
            continue;
        }
        // Set before looking at the character, so an opening quote alone already starts an
        // argument.
        inArgument = true;
        if (c == u'"') {
            quoted = true;
        } else if (u"\t\n'\\><~|&;$*?#()`"_s.contains(c)) {
            return std::nullopt; // a reserved character outside quotes
        } else {
            current += c;
        }
    }
    // A quote left open makes the whole value invalid.
    if (quoted) {
        return std::nullopt;
    }
    // The last argument has no space after it to end it.
    if (inArgument) {
        arguments.append(current);
    }
    return arguments;
}

TEST(DesktopEntryTest, ExecValueRunsExactlyTheProgramWithoutAShell)
{
    // Paths that strain one layer or both: spaces, quotes, shell characters, backslashes, percent
    // signs, line breaks, text beyond ASCII, and an empty program, which must survive as an empty
    // argument.
    const std::vector<QString> programs = {
        u"/usr/bin/plim"_s,
        u"/home/ann/My Apps/plim"_s,
        u"/opt/pl\"im/$HOME/`id`/plim"_s,
        u"/tmp/back\\slash/plim"_s,
        u"/tmp/100%/plim %f"_s,
        u"/tmp/semi;colon&amp|pipe>out<in/plim"_s,
        u"/tmp/line\nbreak\ttab/plim"_s,
        u"/tmp/~tilde/*star?/#hash/(paren)/'quote'/plim"_s,
        u"/tmp/\u00e9t\u00e9/\U0001F600/plim"_s,
        u""_s,
    };
    for (const QString& program : programs) {
        SCOPED_TRACE(program.toStdString());
        const QString value = DesktopEntry::execValue({ program, u"--flag"_s });
        // A raw line break would end the Exec line early, so it has to be written as an escape.
        EXPECT_FALSE(value.contains(u'\n'));
        // A nullopt from the reader differs from the expected list, so an invalid value fails here
        // as well.
        EXPECT_EQ(sessionArguments(value), (QStringList { program, u"--flag"_s }));
    }
    EXPECT_EQ(DesktopEntry::execValue({ u"/usr/bin/plim"_s }), u"/usr/bin/plim"_s);
    // One backslash becomes four: doubled for the quotes, then doubled again for the value. The
    // plain path above needs no quotes.
    EXPECT_EQ(DesktopEntry::execValue({ u"/a b/c\\d"_s }), uR"("/a b/c\\\\d")"_s);
}

TEST(DesktopEntryTest, ReadsTheDesktopEntryGroupOnly)
{
    // Mixes things the parser must get past: a comment, groups before and after, a CRLF line end,
    // spaces around the equals sign, a repeated key and a line without an equals sign.
    const QByteArray file = "# comment\n"
                            "[Other]\nName=Not this\n"
                            "[Desktop Entry]\r\n"
                            "Name = Editor\n"
                            "Name[de_DE]=Bearbeiter (DE)\n"
                            "Name[fr]=\\sÉditeur\\nNeuf\n"
                            "Comment=a\\;b\\\\c\n"
                            "Name=Second name ignored\n"
                            "NoEquals\n"
                            "Hidden=true\n"
                            "[Desktop Action New]\nName=Action\n";
    const std::optional<DesktopEntry> entry = DesktopEntry::parse(file);
    ASSERT_TRUE(entry.has_value());
    // The first Name in the group wins over the repeated one, and the names in the other groups
    // don't count.
    EXPECT_EQ(entry->value(u"Name"_s), u"Editor"_s);
    // The lookup drops the encoding, so de_DE.UTF-8 finds de_DE. Next, fr_CA falls back to the
    // language fr, and it_IT, with no match, falls back to the plain key.
    EXPECT_EQ(entry->localizedValue(u"Name"_s, u"de_DE.UTF-8"_s), u"Bearbeiter (DE)"_s);
    EXPECT_EQ(entry->localizedValue(u"Name"_s, u"fr_CA"_s), u" Éditeur\nNeuf"_s);
    EXPECT_EQ(entry->localizedValue(u"Name"_s, u"it_IT"_s), u"Editor"_s);
    // The escaped semicolon keeps its backslash, while the doubled backslash becomes one.
    EXPECT_EQ(entry->value(u"Comment"_s), u"a\\;b\\c"_s);
    EXPECT_TRUE(entry->boolValue(u"Hidden"_s));
    // An absent key reads as false.
    EXPECT_FALSE(entry->boolValue(u"NoDisplay"_s));
    EXPECT_EQ(DesktopEntry::parse("[Other]\nName=x\n"), std::nullopt);
    EXPECT_EQ(DesktopEntry::parse(""), std::nullopt);
    EXPECT_EQ(DesktopEntry::unescapeValue(DesktopEntry::escapeValue(u" lead\\\n\t\r"_s)), u" lead\\\n\t\r"_s);
}

class XdgAutostartLoginItemTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. The program's folder has a space in
    // its name, so its Exec value must be quoted.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        program = root.path() + u"/Apps Folder/plim"_s;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(program).absolutePath()));
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/true\n");
        file.close();
        ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // SetUp doesn't create this folder, so registering has to make it along with the autostart
    // folder below it.
    QString configHome() const { return root.path() + u"/config"_s; }

    // Removes itself and everything the test wrote when the fixture is destroyed.
    QTemporaryDir root;
    QString program;
};

TEST_F(XdgAutostartLoginItemTest, RegisterWritesAnEntryTheSessionStartsDirectly)
{
    XdgAutostartLoginItem item(configHome(), program, u"app.plim.Plim"_s, u"Plim"_s);
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);

    item.registerItem();
    EXPECT_EQ(item.entryPath(), configHome() + u"/autostart/app.plim.Plim.desktop"_s);
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    QFile file(item.entryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<DesktopEntry> entry = DesktopEntry::parse(file.readAll());
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->value(u"Type"_s), u"Application"_s);
    EXPECT_EQ(entry->value(u"Name"_s), u"Plim"_s);
    // Read back through the value's escapes by the parser, then split as the session does.
    const QString written
        = QString::fromUtf8(item.entryContents()).section(u"Exec="_s, 1).section(u'\n', 0, 0);
    // The text is cut from the raw contents because sessionArguments() undoes the escapes itself;
    // a value from entry would already be unescaped once.
    EXPECT_EQ(sessionArguments(written), QStringList { program });
    // Neither the group nor others may write to a file that decides what runs at login.
    EXPECT_EQ(QFileInfo(item.entryPath()).permissions() & (QFile::WriteGroup | QFile::WriteOther), 0);

    item.unregisterItem();
    EXPECT_FALSE(QFile::exists(item.entryPath()));
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    EXPECT_NO_THROW(item.unregisterItem()); // nothing there is not an error
}

TEST_F(XdgAutostartLoginItemTest, AnEntrySwitchedOffInTheSessionIsNotRegistered)
{
    XdgAutostartLoginItem item(configHome(), program, u"app.plim.Plim"_s, u"Plim"_s);
    for (const char* switchedOff : { "Hidden=true", "X-GNOME-Autostart-enabled=false" }) {
        // Registering at the start of each round puts the switched-on line back, so the
        // replacement below finds its text in the second round too.
        item.registerItem();
        QFile file(item.entryPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray contents = file.readAll();
        file.close();
        contents.replace("X-GNOME-Autostart-enabled=true", switchedOff);
        // Truncate drops the old contents, so no tail remains when the new text is shorter.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
        file.close();
        // Either line alone switches the entry off, though the file still exists.
        EXPECT_EQ(item.status(), LoginItemStatus::notRegistered) << switchedOff;
    }
    item.registerItem(); // asked again: the entry is rewritten, switched on
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
}

TEST_F(XdgAutostartLoginItemTest, MissingProgramAndUnwritableFolderAreErrors)
{
    // The status is notFound before anything is written, and registering throws instead of leaving
    // an entry for a program that isn't there.
    XdgAutostartLoginItem missing(configHome(), root.path() + u"/gone/plim"_s, u"app.plim.Plim"_s, u"Plim"_s);
    EXPECT_EQ(missing.status(), LoginItemStatus::notFound);
    EXPECT_THROW(missing.registerItem(), LoginItemError);
    // A relative path counts as not found too.
    XdgAutostartLoginItem relative(configHome(), u"plim"_s, u"app.plim.Plim"_s, u"Plim"_s);
    EXPECT_EQ(relative.status(), LoginItemStatus::notFound);

    // The config folder is a file: nothing can be written below it.
    QFile blocker(root.path() + u"/blocked"_s);
    // Opening for writing creates the empty file that stands where the folder would be.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Uses the existing program, so the error comes from the folder and not from a missing
    // program.
    XdgAutostartLoginItem blocked(root.path() + u"/blocked"_s, program, u"app.plim.Plim"_s, u"Plim"_s);
    // Caught by hand because the message is checked too; ADD_FAILURE covers the case where nothing
    // is thrown.
    try {
        blocked.registerItem();
        ADD_FAILURE() << "no error";
    } catch (const LoginItemError& error) {
        EXPECT_TRUE(error.message().startsWith(u"Couldn't write the autostart entry"_s)) << error.what();
    }
}

TEST(XdgAutostartLoginItemDefaultTest, LivesInTheUsersConfigFolder)
{
    // Must come before makeDefault(), whose entry path is expected below this temporary root's
    // config folder.
    test::TempDataRoot data;
    const XdgAutostartLoginItem item = XdgAutostartLoginItem::makeDefault(u"/usr/bin/plim"_s);
    EXPECT_EQ(item.entryPath(), data.configHome() + u"/autostart/app.plim.Plim.desktop"_s);
}

} // namespace
} // namespace plim
