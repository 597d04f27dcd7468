/*
 * Drives ContextHUDView with real models and reads back what it shows: status symbol, format
 * segments, quote or exact text, source line and kind badge. Control runs both ways: a click on a
 * button changes the model or fires one of its callbacks, and a change in the model shows in the
 * view. One test hands a single view several models in turn, and the last renders the tag into an
 * image under a light and a dark palette to check its geometry and colours.
 */
#include "app/support/PlimSamples.h"

#include "app/control/ContextHUDModel.h"
#include "app/control/ContextHUDView.h"
#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/Theme.h"
#include "app/kit/TagEyelet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPalette>

#include <gtest/gtest.h>

namespace plim {
namespace {

using test::plimFormatter;
using test::pngBytes;
using test::textPlim;

// Too long for the three-line quote, so the tests that use it compare only the beginning of what
// is shown.
const QString longText = QStringLiteral("A long selection that runs over several lines of the tag, far more "
                                        "than the quote can show in its three lines "
                                        "of text, so the rest is cut off at the end of the last line without "
                                        "a second thought for the reader at all.");

TEST(ContextHUDViewTest, TextPlimShowsTheCheckMarkTheTextFormatsAndAThreeLineQuote)
{
    ContextHUDModel model(textPlim(longText), std::nullopt, false, plimFormatter());
    ContextHUDView view(model, QStringLiteral("Shift+Super+V"));
    EXPECT_EQ(view.statusSymbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(view.statusAccessibleName(), QStringLiteral("Plimmed"));
    EXPECT_EQ(view.segmentTitles(), (std::vector { QStringLiteral("Context"), QStringLiteral("Plain") }));
    // Plain mode is off and there is no picture, so the model starts in context and that segment
    // has to be checked without a click.
    EXPECT_TRUE(view.segmentButton(ContextOutputFormat::context)->isChecked());
    EXPECT_FALSE(view.showsPicture());
    EXPECT_EQ(view.quoteLineLimit(), 3);
    ASSERT_TRUE(view.shownText().has_value());
    // Only the first 20 characters are compared, because where the quote is cut depends on the
    // font in use.
    EXPECT_TRUE(longText.startsWith(view.shownText()->left(20)));
    // The shortcut text given to the constructor is shown in brackets here; the view does not look
    // it up itself.
    EXPECT_EQ(view.trayButton()->accessibleName(), QStringLiteral("Open the history (Shift+Super+V)"));
    // The shadow's room is added on the left and on the right, hence twice. Code that places the
    // tag has to count it in.
    EXPECT_EQ(view.sizeHint().width(), ContextHUDView::tagWidth + 2 * ContextHUDView::shadowRoom);
}

TEST(ContextHUDViewTest, PicturePlimShowsThePictureAndAOneLineQuote)
{
    ContextHUDModel model(textPlim(QStringLiteral("a cat")), pngBytes(600, 400), false, plimFormatter());
    ContextHUDView view(model, QString());
    EXPECT_EQ(view.statusSymbol(), QStringLiteral("photo.circle.fill"));
    EXPECT_EQ(view.statusAccessibleName(), QStringLiteral("Plimmed with picture"));
    EXPECT_EQ(view.segmentTitles(), (std::vector { QStringLiteral("Both"), QStringLiteral("Plain") }));
    EXPECT_TRUE(view.showsPicture());
    // The picture takes room from the quote, which drops from three lines to one.
    EXPECT_EQ(view.quoteLineLimit(), 1);
}

TEST(ContextHUDViewTest, PlainOnAPicturePlimLeavesTheExactTextEmpty)
{
    ContextHUDModel model(textPlim(QStringLiteral("a cat")), pngBytes(), false, plimFormatter());
    ContextHUDView view(model, QString());
    view.segmentButton(ContextOutputFormat::plain)->click();
    EXPECT_EQ(model.format(), ContextOutputFormat::plain);
    view.exactTextButton()->click();
    // Plain with a picture renders no text, so the model's nullopt is shown as an empty string.
    // The two differ here: shownText returning nullopt would fail this check.
    EXPECT_EQ(view.shownText(), QString());
}

TEST(ContextHUDViewTest, ExactTextToggleSwapsTheTextAndTheButton)
{
    ContextHUDModel model(textPlim(QStringLiteral("hello")), std::nullopt, false, plimFormatter());
    ContextHUDView view(model, QString());
    // Symbol and title announce what the next click will show, not what is on show now, so both
    // have to swap together with the text.
    EXPECT_EQ(view.exactTextToggleSymbol(), QStringLiteral("doc.plaintext"));
    EXPECT_EQ(view.exactTextToggleTitle(), QStringLiteral("Show the exact text"));
    view.exactTextButton()->click();
    EXPECT_TRUE(model.showsExactText());
    EXPECT_EQ(view.shownText(), model.renderedText());
    EXPECT_EQ(view.exactTextToggleSymbol(), QStringLiteral("text.quote"));
    EXPECT_EQ(view.exactTextToggleTitle(), QStringLiteral("Show the quote"));
    // The exact text is not held to the quote's line count: the limit reads 0 where a text plim's
    // quote has 3.
    EXPECT_EQ(view.quoteLineLimit(), 0);
}

// The panel's one view is handed each plim's model in turn: it shows the new plim whole, and its
// controls write the new model, not the previous one.
TEST(ContextHUDViewTest, ANewModelIsShownWholeAndThePreviousOneLetGo)
{
    ContextHUDModel picture(textPlim(QStringLiteral("a cat")), pngBytes(600, 400), false, plimFormatter());
    ContextHUDView view(picture, QString());
    // Switched on in the model, not by a click, so the check below also proves that the view
    // follows the model. It leaves the view in a state that must not carry over to the next model.
    picture.setShowsExactText(true);
    ASSERT_EQ(view.shownText(), picture.renderedText());

    ContextItem video = textPlim(longText);
    video.source.contentType = ContentType::video;
    // This model differs from the first in each part checked below: no picture, plain mode on, a
    // long text and a video type. A part that was not refreshed would show the old value.
    ContextHUDModel text(video, std::nullopt, true, plimFormatter());
    view.setModel(text);
    EXPECT_EQ(&view.model(), &text);
    EXPECT_EQ(view.statusSymbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(view.segmentTitles(), (std::vector { QStringLiteral("Context"), QStringLiteral("Plain") }));
    EXPECT_TRUE(view.segmentButton(ContextOutputFormat::plain)->isChecked());
    // A format that the model does not offer has no button, so the lookup gives nullptr and a
    // caller has to allow for it.
    EXPECT_EQ(view.segmentButton(ContextOutputFormat::both), nullptr);
    EXPECT_FALSE(view.showsPicture());
    EXPECT_EQ(view.quoteLineLimit(), 3);
    ASSERT_TRUE(view.shownText().has_value());
    EXPECT_TRUE(longText.startsWith(view.shownText()->left(20)));
    // Whether the exact text shows belongs to the model, so the new one opens on its quote
    // although the previous one was showing its exact text.
    EXPECT_EQ(view.exactTextToggleTitle(), QStringLiteral("Show the exact text"));
    EXPECT_EQ(view.shownKindBadge(), QStringLiteral("video"));

    // Only the new model may move, here from plain to context. A connection left over from the
    // first model would change the picture's format as well.
    view.segmentButton(ContextOutputFormat::context)->click();
    EXPECT_EQ(text.format(), ContextOutputFormat::context);
    EXPECT_EQ(picture.format(), ContextOutputFormat::both);

    // And back to a plim with a picture: shown with its one-line quote, no badge.
    ContextHUDModel again(textPlim(QStringLiteral("a dog")), pngBytes(300, 300), false, plimFormatter());
    // The way back matters too: the picture hidden for the video has to return, and the video's
    // badge has to go.
    view.setModel(again);
    EXPECT_TRUE(view.showsPicture());
    EXPECT_EQ(view.quoteLineLimit(), 1);
    EXPECT_EQ(view.shownText(), QStringLiteral("a dog"));
    EXPECT_EQ(view.shownKindBadge(), std::nullopt);
    EXPECT_TRUE(view.segmentButton(ContextOutputFormat::both)->isChecked());
}

TEST(ContextHUDViewTest, EmptySourceNameKeepsTheKindBadge)
{
    // No application name is given, and the test sets no address or file name, so the source line
    // has nothing to show.
    ContextItem item = textPlim(QStringLiteral("clip"), std::nullopt);
    item.source.contentType = ContentType::video;
    ContextHUDModel model(item, std::nullopt, false, plimFormatter());
    ContextHUDView view(model, QString());
    EXPECT_EQ(view.shownSourceName(), std::nullopt);
    EXPECT_EQ(view.shownKindBadge(), QStringLiteral("video"));
    // The accessible name keeps its pattern of source, comma and kind, even when the source is
    // empty.
    EXPECT_EQ(view.sourceAccessibleName(), QStringLiteral("From , video"));
}

TEST(ContextHUDViewTest, ButtonsCallTheModelAndNothingTakesFocus)
{
    // The text looks like markup on purpose: the check at the end expects the tags as plain
    // characters, not taken as formatting.
    ContextHUDModel model(textPlim(QStringLiteral("<b>not bold</b>")), std::nullopt, false, plimFormatter());
    int trays = 0;
    int closes = 0;
    model.onOpenTray = [&] { ++trays; };
    model.onDismiss = [&] { ++closes; };
    ContextHUDView view(model, QString());
    view.trayButton()->click();
    view.closeButton()->click();
    EXPECT_EQ(trays, 1);
    EXPECT_EQ(closes, 1);
    // The search goes through the whole tree, not only the direct children, so a widget added deep
    // inside the view has to refuse focus as well. The class name in the message tells which one
    // did not.
    for (QWidget* child : view.findChildren<QWidget*>()) {
        EXPECT_EQ(child->focusPolicy(), Qt::NoFocus) << child->metaObject()->className();
    }
    EXPECT_EQ(view.shownText(), QStringLiteral("<b>not bold</b>"));
}

TEST(ContextHUDViewTest, TagHangsFromItsEyeletInBothLooks)
{
    ContextHUDModel model(textPlim(QStringLiteral("A sentence worth keeping, plimmed from a page.")),
        std::nullopt, false, plimFormatter());
    // Each look gets a new view on the same model, so nothing painted or cached in the light round
    // can reach the dark one.
    for (const Appearance look : { Appearance::light, Appearance::dark }) {
        ContextHUDView view(model, QStringLiteral("Shift+Super+V"));
        QPalette palette;
        palette.setColor(
            QPalette::Window, look == Appearance::dark ? QColor(0x20, 0x20, 0x20) : QColor(0xF0, 0xF0, 0xF0));
        palette.setColor(QPalette::WindowText,
            look == Appearance::dark ? QColor(0xF0, 0xF0, 0xF0) : QColor(0x10, 0x10, 0x10));
        // The palette is the only thing that tells the view its look, so it has to be set before
        // rendering. The view is not shown here, so adjustSize gives it its size before the
        // geometry and the image size are read.
        view.setPalette(palette);
        view.adjustSize();

        // The eyelet's ring is centred where the string ends, over the tag.
        auto* eyelet = view.findChild<TagEyelet*>();
        ASSERT_NE(eyelet, nullptr);
        // The conversion to QRectF keeps half pixels. The centre of a QRect is rounded to whole
        // ones: a width of 10 starting at 0 gives 4, where QRectF gives 5.
        EXPECT_EQ(QRectF(eyelet->geometry()).center(),
            QPointF(ContextHUDView::eyeletOffset, ContextHUDView::eyeletOffset));
        EXPECT_TRUE(isHiddenFromAccessibility(*eyelet));

        QImage picture(view.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is filled first. Where the view paints
        // nothing the window colour stays, which the last check relies on.
        picture.fill(palette.color(QPalette::Window));
        view.render(&picture);
        // The image is saved only when this variable names a folder, for looking at by eye; no
        // expectation depends on it.
        if (const QString folder = qEnvironmentVariable("PLIM_REVIEW_PNG_DIR"); !folder.isEmpty()) {
            QDir().mkpath(folder);
            picture.save(QDir(folder).filePath(
                QStringLiteral("preview-tag-%1.png")
                    .arg(look == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
        // The tag's card, inside its hanging corner; the shadow's room is left clear at the top.
        EXPECT_EQ(picture.pixelColor(ContextHUDView::shadowRoom + 3, ContextHUDView::shadowRoom + 60),
            Theme::card().color(look));
        EXPECT_EQ(picture.pixelColor(view.width() / 2, 2), palette.color(QPalette::Window));
    }
}

} // namespace
} // namespace plim
