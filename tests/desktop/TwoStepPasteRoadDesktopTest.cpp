// The two-step paste into a field that takes both a text and a picture, on a real X server and
// driven only from outside the program: Firefox ESR shows a page with an editable area (a
// `contenteditable` element, which takes a pasted PNG as an <img>), and the picture key plims a
// paragraph of the same page. The user clicks into the area and pastes with Ctrl+V, or picks the
// plim in the history window and presses Return: either way the text must land first, then the
// picture alone by the program's own Ctrl+V, right after the text in the same area, and at the
// end text and picture are back on the clipboard together. The page posts the area's markup to
// the test's own server at every change, so the test reads what the browser really inserted (the
// picture as a data address, which it decodes). Runs inside the virtual desktop (scripts/vdesk)
// with a window manager (openbox).
#include "FirefoxBrowser.h"
#include "TwoStepPasteChecks.h"

#include <QImage>
#include <QRegularExpression>

namespace plim {
namespace {

using test::clipboardOut;
using test::clipboardTargets;
using test::clipboardText;
using test::FirefoxBrowser;
using test::waitFor;
using test::xdotool;

// The editable area below the second paragraph; every change to it is posted to "/report" as a
// running number, a line break and the area's markup, so the newest state is known even when two
// posts overtake each other.
const QByteArray editableArea = R"(
<div id="notes" contenteditable="true" aria-label="Notes"
     style="width: 640px; min-height: 160px; border: 1px solid #888; padding: 4px;"></div>
<script>
let changes = 0;
const notes = document.getElementById("notes");
notes.addEventListener("input", () => {
  changes += 1;
  fetch("/report", { method: "POST", body: changes + "\n" + notes.innerHTML });
});
notes.addEventListener("paste", (event) => {
  fetch("/report", { method: "POST", body: "paste of " + Array.from(event.clipboardData.types).join(" ") });
});
document.addEventListener("keydown", (event) => {
  fetch("/report", { method: "POST", body: "key " + (event.ctrlKey ? "ctrl+" : "") + event.key });
});
</script>
)";

// What the area holds, as the page last reported it.
struct AreaState {
    int change = 0;
    QString markup;

    QStringList pictures() const
    {
        static const QRegularExpression image(QStringLiteral("<img\\b[^>]*>"));
        QStringList found;
        for (auto match = image.globalMatch(markup); match.hasNext();) {
            found << match.next().captured(0);
        }
        return found;
    }

    // The picture of the first <img> with a data address, decoded; null when there is none.
    QImage firstPicture() const
    {
        static const QRegularExpression data(QStringLiteral("src=\"data:image/[a-z]+;base64,([^\"]+)\""));
        const QRegularExpressionMatch match = data.match(markup);
        if (!match.hasMatch()) {
            return {};
        }
        return QImage::fromData(QByteArray::fromBase64(match.captured(1).toLatin1()));
    }
};

class TwoStepPasteRoadDesktopTest : public test::FirefoxRoadFixture {
protected:
    TwoStepPasteRoadDesktopTest()
        : FirefoxRoadFixture(editableArea)
    {
    }

    void TearDown() override
    {
        // A failed run must not leave a modifier held on the shared display.
        xdotool({ QStringLiteral("keyup"), QStringLiteral("Alt_L"), QStringLiteral("keyup"),
            QStringLiteral("Control_L") });
        PlimProgramFixture::TearDown();
    }

    // The newest state the page reported; none before its first change.
    std::optional<AreaState> latestArea() const
    {
        std::optional<AreaState> latest;
        for (const QByteArray& report : m_browser.reports()) {
            const qsizetype lineEnd = report.indexOf('\n');
            bool isNumber = false;
            const int change = report.left(lineEnd).toInt(&isNumber);
            if (lineEnd > 0 && isNumber && (!latest || change > latest->change)) {
                latest = AreaState { change, QString::fromUtf8(report.mid(lineEnd + 1)) };
            }
        }
        return latest;
    }

    // The keys and pastes the page saw, in the order their reports arrived, for failure messages.
    QString pageEvents() const
    {
        QStringList events;
        for (const QByteArray& report : m_browser.reports()) {
            if (report.startsWith("key ") || report.startsWith("paste of")) {
                events << QString::fromUtf8(report);
            }
        }
        return events.join(QStringLiteral("; "));
    }

    // The page's editable area as the accessibility bus shows it.
    std::optional<AXUIElement> area()
    {
        const std::optional<AXUIElement> page = m_browser.document(accessibility());
        if (!page) {
            return std::nullopt;
        }
        return atspitest::findElement(accessibility(), *page, [&](const AXUIElement& element) {
            return atspitest::stringOf(accessibility(), element, QStringLiteral("AXTitle")) == QStringLiteral("Notes")
                || atspitest::stringOf(accessibility(), element, QStringLiteral("AXDescription"))
                == QStringLiteral("Notes");
        });
    }

    // The role of the element the browser says has the keyboard focus, for failure messages.
    QString focusedRole()
    {
        const AXResult<AXValue> focused = accessibility().copyAttributeValue(
            accessibility().createApplication(m_browser.pid()), QStringLiteral("AXFocusedUIElement"));
        const std::optional<AXUIElement> element = focused.ok() ? focused->asElement() : std::nullopt;
        return element ? atspitest::stringOf(accessibility(), *element, QStringLiteral("AXRole")).value_or(QString())
                           + u' '
                           + atspitest::stringOf(accessibility(), *element, QStringLiteral("AXTitle")).value_or(QString())
                       : QStringLiteral("nothing");
    }

    // Clicks into the editable area, as the user does before typing there, and waits until it
    // has the keyboard focus.
    void clickIntoArea()
    {
        std::optional<AXUIElement> notes;
        std::optional<Rect> frame;
        ASSERT_TRUE(waitFor([&] {
            notes = area();
            frame = notes ? atspitest::frameOf(accessibility(), *notes) : std::nullopt;
            return frame.has_value();
        })) << "the editable area is not on the accessibility bus";
        // Near its lower right corner: the plim's preview panel hangs over its upper left part. A
        // click the browser was too busy to take in is made again, as the user does.
        const auto focused = [&] {
            const AXResult<AXValue> value = accessibility().copyAttributeValue(*notes, QStringLiteral("AXFocused"));
            return value.ok() && value->asBool() == true;
        };
        bool taken = false;
        for (int click = 0; click < 3 && !taken; ++click) {
            ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QString::number(int(frame->maxX()) - 30),
                QString::number(int(frame->maxY()) - 20), QStringLiteral("click"), QStringLiteral("1") }));
            taken = waitFor(focused, 8000);
        }
        ASSERT_TRUE(taken) << "the editable area never took the keyboard focus; it is a "
            << atspitest::stringOf(accessibility(), *notes, QStringLiteral("AXRole")).value_or(QString()).toStdString()
            << " at " << frame->minX() << ", " << frame->minY() << ", " << frame->width() << " x "
            << frame->height() << "; the browser's focus is on a " << focusedRole().toStdString();
    }

    // The picture key over the first paragraph; the plim's text on the clipboard, waiting for
    // the paste.
    QString plimFirstParagraphWithPicture()
    {
        const std::optional<AXUIElement> paragraph = m_browser.paragraph(accessibility(), FirefoxBrowser::firstParagraph);
        const std::optional<Rect> frame = paragraph ? atspitest::frameOf(accessibility(), *paragraph) : std::nullopt;
        EXPECT_TRUE(frame) << "the first paragraph is not on the accessibility bus";
        if (!frame) {
            return {};
        }
        EXPECT_TRUE(test::aimAndPress(int(frame->minX()) + 30, int(frame->midY()), QStringLiteral("s")));
        QString text;
        EXPECT_TRUE(waitFor(
            [&] {
                text = clipboardText();
                return text.contains(QStringLiteral("[/Context]")) && text.contains(FirefoxBrowser::firstParagraph);
            },
            30000))
            << "the clipboard holds: " << text.toStdString();
        // The first step offers the text alone.
        EXPECT_FALSE(clipboardTargets().contains(QStringLiteral("image/png")))
            << clipboardTargets().join(u' ').toStdString();
        return text;
    }

    // After a paste of the plim: the area holds the text once and then the picture once, and the
    // clipboard holds text and picture together again, the picture being the one pasted.
    void expectTextThenPicture(const QString& plim)
    {
        std::optional<AreaState> state;
        EXPECT_TRUE(waitFor(
            [&] {
                state = latestArea();
                return state && !state->pictures().isEmpty();
            },
            30000))
            << "no picture reached the area; it holds: "
            << (state ? state->markup.toStdString() : std::string("nothing")) << "\nthe page saw: "
            << pageEvents().toStdString();
        ASSERT_TRUE(state);
        const QString& markup = state->markup;
        const std::string shown = markup.toStdString() + "\nthe page saw: " + pageEvents().toStdString();
        test::expectTextOnceThenPicture(markup, markup.indexOf(QStringLiteral("<img")), shown);
        EXPECT_TRUE(markup.contains(FirefoxBrowser::firstParagraph)) << markup.toStdString();
        EXPECT_EQ(state->pictures().size(), 1) << markup.toStdString();
        const QImage pasted = state->firstPicture();
        ASSERT_FALSE(pasted.isNull()) << "the area's picture is no picture the test can read: "
                                      << state->pictures().join(u' ').left(200).toStdString();
        const QImage restored = test::expectTextAndPictureBackOnTheClipboard(plim, 15000);
        test::expectSamePicture(pasted, restored);
        // Nothing came after the picture: no second paste of anything.
        EXPECT_EQ(latestArea()->markup, markup);
    }
};

TEST_F(TwoStepPasteRoadDesktopTest, TheUsersCtrlVPastesTheTextAndThePictureFollowsInTheSameArea)
{
    launch();
    const QString plim = plimFirstParagraphWithPicture();
    ASSERT_FALSE(plim.isEmpty());
    clickIntoArea();
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+v") }));
    expectTextThenPicture(plim);
}

TEST_F(TwoStepPasteRoadDesktopTest, ReturnInTheHistoryPastesTheTextAndThePictureIntoTheAreaItCameFrom)
{
    launch();
    const QString plim = plimFirstParagraphWithPicture();
    ASSERT_FALSE(plim.isEmpty());
    clickIntoArea();
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(waitFor([&] { return !recordedTexts().empty(); })) << "the plim never reached the history";

    // The newest clip is the plim: the history opens on it, Return pastes it into the browser.
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("super+shift+v") }));
    ASSERT_TRUE(waitFor([] {
        return xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
            QStringLiteral("^History$") });
    })) << "the history window never showed";
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
    expectTextThenPicture(plim);
}

} // namespace
} // namespace plim
