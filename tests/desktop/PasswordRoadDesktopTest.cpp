// A password field on a real X server, driven only from outside the program: the Qt sample's
// password field (named "Password") holds "hunter2" and has the keyboard focus, the pointer rests
// on it and each of the plim keys is pressed. The field's value is never read: a plim of it
// names the field and carries its context, and nothing of the password reaches the clipboard
// (in any of its forms), the history, any file the program keeps or the program's log. Runs
// inside the virtual desktop (scripts/vdesk) with a window manager (openbox).
#include "GtkEntryDemo.h"
#include "PlimProgramFixture.h"

#include <algorithm>

namespace plim {
namespace {

using test::aimAndPress;
using test::clipboardText;
using test::setClipboardText;
using test::waitFor;
using test::xdotool;

const QByteArray secret = "hunter2";
// As a database or index that keeps UTF-16 would hold it.
const QByteArray secretInUtf16(reinterpret_cast<const char*>(u"hunter2"), 14);

struct PasswordCase {
    const char* name;
    const char* key;
    // The plim comes with a picture of the field (its dots, as on screen).
    bool picture;
};

void PrintTo(const PasswordCase& value, std::ostream* out)
{
    *out << value.name;
}

// Every form the clipboard offers, read whole.
QByteArray allClipboardForms()
{
    QByteArray all;
    for (const QString& target : test::clipboardTargets()) {
        if (target != QLatin1String("TARGETS")) {
            all += test::clipboardOut(target);
        }
    }
    return all;
}

class PasswordFixture : public test::PlimProgramFixture {
protected:
    PasswordFixture()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }
};

class PasswordRoadDesktopTest : public PasswordFixture, public testing::WithParamInterface<PasswordCase> {
protected:
    // The sample's password field, on screen.
    std::optional<Rect> passwordField()
    {
        std::optional<Rect> frame;
        waitFor([&] {
            const AXUIElement application
                = accessibility().createApplication(ProcessId(m_sample.processId()));
            const std::optional<AXUIElement> field
                = atspitest::findElement(accessibility(), application, [&](const AXUIElement& element) {
                      return atspitest::stringOf(accessibility(), element, QStringLiteral("AXSubrole"))
                          == QStringLiteral("AXSecureTextField");
                  });
            frame = field ? atspitest::frameOf(accessibility(), *field) : std::nullopt;
            return frame.has_value();
        });
        return frame;
    }
};

TEST_P(PasswordRoadDesktopTest, APlimNamesTheFieldAndNeverHoldsThePassword)
{
    startQtSample();
    const std::optional<Rect> field = passwordField();
    ASSERT_TRUE(field) << "the sample's password field is not on the accessibility bus";
    const int x = int(field->midX());
    const int y = int(field->midY());
    // The user clicked into the field, as when typing the password.
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(x), QString::number(y),
        QStringLiteral("click"), QStringLiteral("1") }));
    launch();

    ASSERT_TRUE(aimAndPress(x, y, QString::fromLatin1(GetParam().key)));

    const QString text = test::waitForContextText();
    ASSERT_TRUE(text.contains(QStringLiteral("[/Context]"))) << "the clipboard holds: " << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Selection:\n\"Password\"\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Element: textfield\n"))) << text.toStdString();
    EXPECT_EQ(text.contains(QStringLiteral("Screenshot: ")), GetParam().picture) << text.toStdString();
    // The plim reached the history (a picture plim is kept as its picture).
    std::vector<QString> recorded;
    EXPECT_TRUE(waitFor([&] { return !(recorded = recordedTexts()).empty(); }))
        << "the plim never reached the history";

    EXPECT_FALSE(allClipboardForms().contains(secret)) << "the password is on the clipboard";
    const QByteArray stored = storedBytes();
    EXPECT_FALSE(stored.contains(secret)) << "the password is in a file the program keeps";
    EXPECT_FALSE(stored.contains(secretInUtf16)) << "the password is in a file the program keeps";
    EXPECT_FALSE(programErrors().contains(secret)) << "the password is in the program's log";
}

INSTANTIATE_TEST_SUITE_P(PlimKeys, PasswordRoadDesktopTest,
    testing::Values(PasswordCase { "copy", "c", false }, PasswordCase { "picture", "s", true },
        PasswordCase { "paste", "v", false }),
    [](const testing::TestParamInfo<PasswordCase>& info) { return std::string(info.param.name); });

// A password entry without a name (gtk3-demo's, which shares its buffer with a plain entry) has
// nothing readable at all, and with the focus in a password field the program does not ask the
// application to copy either: the clipboard keeps another program's copy, nothing is recorded,
// nothing is pasted, and the user is told how else to get the content.
struct UnnamedPasswordCase {
    const char* name;
    const char* key;
    // What the program tells the user (its toast, which the log repeats for a screen reader).
    const char* told;
};

void PrintTo(const UnnamedPasswordCase& value, std::ostream* out)
{
    *out << value.name;
}

// The entry demo of gtk3-demo: a password entry without a name, and plain entries.
class GtkEntriesFixture : public PasswordFixture {
protected:
    void SetUp() override
    {
        PasswordFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (!test::GtkEntryDemo::installed()) {
            GTEST_SKIP() << "gtk3-demo is not installed (package gtk-3-examples)";
        }
    }

    // Starts the demo, and the user types the password into its password entry, which so has
    // the keyboard focus. Fails the test when it cannot.
    void typePassword()
    {
        const QString trouble = m_demo.start();
        ASSERT_TRUE(trouble.isEmpty()) << trouble.toStdString();
        m_plain = m_demo.entry(accessibility(), false);
        const std::optional<AXUIElement> password = m_demo.entry(accessibility(), true);
        ASSERT_TRUE(m_plain && password) << "the entries never showed on the accessibility bus";
        m_field = atspitest::frameOf(accessibility(), *password);
        ASSERT_TRUE(m_field);
        ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(int(m_field->midX())),
            QString::number(int(m_field->midY())), QStringLiteral("click"), QStringLiteral("1"),
            QStringLiteral("type"), QString::fromLatin1(secret) }));
        ASSERT_TRUE(waitFor([&] { return plainText() == QString::fromLatin1(secret); }))
            << "the typed password never reached the entry";
    }

    // What the plain entry, which shares the password entry's buffer, holds.
    std::optional<QString> plainText()
    {
        return atspitest::stringOf(accessibility(), *m_plain, QStringLiteral("AXValue"));
    }

    test::GtkEntryDemo m_demo;
    std::optional<AXUIElement> m_plain;
    std::optional<Rect> m_field; // the password entry's
};

class UnnamedPasswordDesktopTest : public GtkEntriesFixture,
                                   public testing::WithParamInterface<UnnamedPasswordCase> { };

TEST_P(UnnamedPasswordDesktopTest, NothingIsReadCopiedOrStored)
{
    ASSERT_NO_FATAL_FAILURE(typePassword());
    const int x = int(m_field->midX());
    const int y = int(m_field->midY());
    launch();

    // Another program's copy, which the history records as usual.
    const QByteArray sentinel = QByteArray("copied before the ") + GetParam().name + " key";
    ASSERT_TRUE(test::setClipboardText(sentinel));
    std::vector<QString> before;
    ASSERT_TRUE(waitFor([&] {
        before = recordedTexts();
        return !before.empty() && before.front() == QString::fromUtf8(sentinel);
    })) << "the copy never reached the history";

    ASSERT_TRUE(aimAndPress(x, y, QString::fromLatin1(GetParam().key)));

    // The program has answered once it told the user.
    EXPECT_TRUE(waitFor([&] { return programErrors().contains(GetParam().told); }))
        << "the program never said: " << GetParam().told;
    EXPECT_EQ(clipboardText().toUtf8(), sentinel);
    EXPECT_EQ(recordedTexts(), before);
    // Nothing was pasted into the entries either.
    EXPECT_EQ(plainText(), QString::fromLatin1(secret));
    EXPECT_FALSE(allClipboardForms().contains(secret)) << "the password is on the clipboard";
    const QByteArray stored = storedBytes();
    EXPECT_FALSE(stored.contains(secret)) << "the password is in a file the program keeps";
    EXPECT_FALSE(stored.contains(secretInUtf16)) << "the password is in a file the program keeps";
    EXPECT_FALSE(programErrors().contains(secret)) << "the password is in the program's log";
}

INSTANTIATE_TEST_SUITE_P(PlimKeys, UnnamedPasswordDesktopTest,
    testing::Values(
        UnnamedPasswordCase { "copy", "c", "GTK+ Demo doesn't share this text with Accessibility." },
        // The field shows no outline to take a picture of.
        UnnamedPasswordCase { "picture", "s", "GTK+ Demo shares nothing here with Accessibility." },
        UnnamedPasswordCase { "paste", "v", "GTK+ Demo doesn't share this text with Accessibility." }),
    [](const testing::TestParamInfo<UnnamedPasswordCase>& info) { return std::string(info.param.name); });

// The paste key over a readable element while a password field of another application has the
// keyboard focus: the plim is made, but not pasted into the field, which would take it as the
// password; the user is told so.
TEST_F(UnnamedPasswordDesktopTest, ThePasteKeyPastesNothingIntoAFocusedPasswordField)
{
    startQtSample();
    ASSERT_NO_FATAL_FAILURE(typePassword());
    std::optional<Rect> label;
    ASSERT_TRUE(waitFor([&] {
        const AXUIElement application = accessibility().createApplication(ProcessId(m_sample.processId()));
        const std::optional<AXUIElement> found
            = atspitest::findElement(accessibility(), application, [&](const AXUIElement& element) {
                  return atspitest::stringOf(accessibility(), element, QStringLiteral("AXValue"))
                      == QStringLiteral("Sample label");
              });
        label = found ? atspitest::frameOf(accessibility(), *found) : std::nullopt;
        return label.has_value();
    })) << "the sample's label is not on the accessibility bus";
    launch();

    ASSERT_TRUE(aimAndPress(int(label->midX()), int(label->midY()), QStringLiteral("v")));

    const QString text = test::waitForContextText();
    EXPECT_TRUE(text.contains(QStringLiteral("Sample label"))) << "the clipboard holds: " << text.toStdString();
    EXPECT_TRUE(waitFor([&] {
        return programErrors().contains("Plim doesn't paste into password fields. The plim is on the clipboard.");
    })) << "the program never said it would not paste";
    EXPECT_EQ(plainText(), QString::fromLatin1(secret));
}

// The same road with a plain entry focused, for contrast: the application is asked to copy
// (a synthetic Ctrl+C), and what it copied becomes the plim, named after the application that
// had the focus; the application's own copy is not recorded a second time.
using UnreadableElementDesktopTest = GtkEntriesFixture;

TEST_F(UnreadableElementDesktopTest, IsPlimmedFromWhatTheFocusedApplicationCopies)
{
    startQtSample();
    const QString trouble = m_demo.start();
    ASSERT_TRUE(trouble.isEmpty()) << trouble.toStdString();
    const std::optional<AXUIElement> plain = m_demo.entry(accessibility(), false);
    ASSERT_TRUE(plain) << "the entry never showed on the accessibility bus";
    const std::optional<Rect> entry = atspitest::frameOf(accessibility(), *plain);
    ASSERT_TRUE(entry);
    const QString typed = QStringLiteral("copied by the app");
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(int(entry->midX())),
        QString::number(int(entry->midY())), QStringLiteral("click"), QStringLiteral("1"),
        QStringLiteral("type"), typed }));
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+a") }));
    ASSERT_TRUE(waitFor([&] {
        return atspitest::stringOf(accessibility(), *plain, QStringLiteral("AXSelectedText")) == typed;
    })) << "the entry's text was never selected";
    // The bare margin of the Qt sample's window has no element of its own to read.
    const std::optional<Rect> sample = qtSampleWindow();
    ASSERT_TRUE(sample) << "the sample's window is not on the accessibility bus";
    launch();

    const QByteArray sentinel = "copied before the copy key";
    ASSERT_TRUE(test::setClipboardText(sentinel));
    ASSERT_TRUE(waitFor([&] {
        const std::vector<QString> recorded = recordedTexts();
        return !recorded.empty() && recorded.front() == QString::fromUtf8(sentinel);
    })) << "the copy never reached the history";

    ASSERT_TRUE(aimAndPress(int(sample->minX()) + 3, int(sample->midY()), QStringLiteral("c")));

    const QString text = test::waitForContextText();
    EXPECT_TRUE(text.contains(QStringLiteral("[/Context]"))) << "the clipboard holds: " << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Source: GTK+ Demo\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Selection:\n\"") + typed + QStringLiteral("\"\n")))
        << text.toStdString();
    const std::vector<QString> expected { typed, QString::fromUtf8(sentinel) };
    EXPECT_TRUE(waitFor([&] { return recordedTexts() == expected; })) << "the history holds other clips";
    EXPECT_EQ(atspitest::stringOf(accessibility(), *plain, QStringLiteral("AXValue")), typed);
}

} // namespace
} // namespace plim
