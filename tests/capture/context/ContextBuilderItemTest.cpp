/*
 * Checks how a single accessibility observation becomes a context item: which text is chosen,
 * which kind and content type result, and which links, titles and media times are filled in.
 * Observations are assembled by hand and passed to the static functions of ContextBuilder, so no
 * accessibility read, screen or clock takes part. A test often changes one observation step by
 * step, so a later expectation depends on the changes made before it. Table rows carry a name that
 * is printed on failure to tell which row broke.
 */
#include "capture/context/ContextBuilder.h"

#include "capture/support/ContextBuilderFixture.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

using namespace plim::test;

TEST(ContextBuilderItemTest, SelectionItem)
{
    // The element has text of its own so that the expected "hello" shows the selected text winning
    // over it.
    AXObservation observation = observing(element("AXTextArea", "the whole text"));
    observation.pointed->identifier = QStringLiteral("editor");
    observation.selectedText = QStringLiteral(" hello\n");
    // The player has both a title and a position, yet the expected source names neither: a
    // selection also wins over media.
    observation.media = mediaAt(10, 20);
    observation.media->title = QStringLiteral("Song");

    const std::optional<ContextItem> item = ContextBuilder::item(observation, capturedAt);
    ASSERT_TRUE(item);
    EXPECT_EQ(textOf(*item), QStringLiteral("hello"));
    EXPECT_EQ(item->capturedAt, capturedAt);
    EXPECT_EQ(item->includedFields, allSourceFields());
    // Members not named here keep their defaults, so the equality also proves that no media title,
    // media time or element selector was filled in. Surrounding white space goes from the
    // selection, while the bundle identifier is expected with its leading space kept.
    SourceContext expected {
        .kind = SourceContext::Kind::selection,
        .contentType = ContentType::text,
        .appName = QStringLiteral("Editor"),
        .bundleIdentifier = QStringLiteral(" org.example.editor"),
        .windowTitle = QStringLiteral("notes.txt"),
        .documentTitle = QStringLiteral("notes.txt"),
        .selection = QStringLiteral("hello"),
    };
    EXPECT_EQ(item->source, expected);

    // Only the web flag changes, and the same selection is now reported as a web element instead
    // of a selection.
    observation.isWebContent = true;
    EXPECT_EQ(sourceOf(observation)->kind, SourceContext::Kind::webElement);

    // Blank selected text is no selection: the element's own text is taken.
    observation.isWebContent = false;
    // The player has to go as well. A media title can be taken as the text, as the Media test
    // shows, and the point here is the fallback to the element's own text.
    observation.media.reset();
    observation.selectedText = QStringLiteral(" \n\t ");
    const std::optional<SourceContext> elementSource = sourceOf(observation);
    ASSERT_TRUE(elementSource);
    EXPECT_EQ(elementSource->kind, SourceContext::Kind::element);
    EXPECT_EQ(elementSource->selection, QStringLiteral("the whole text"));
    // The selector joins a tag derived from the role with the identifier set at the top:
    // AXTextArea and "editor" give textarea#editor.
    EXPECT_EQ(elementSource->elementSelector, QStringLiteral("textarea#editor"));
}

TEST(ContextBuilderItemTest, WhatGivesNoItem)
{
    // The expected result is just whether an item comes back; what it holds is checked below for
    // one row.
    struct Case {
        const char* name;
        AXObservation observation;
        bool gives;
    };
    AXObservation scrollWithMedia = observing(element("AXScrollArea"));
    scrollWithMedia.media = mediaAt(5);
    // A player whose position is unknown and which has no title offers nothing to capture, unlike
    // the next one, where a position of 5 is enough by itself.
    AXObservation mediaWithoutPosition = observing(std::nullopt);
    mediaWithoutPosition.media = mediaAt(std::nullopt);
    AXObservation mediaWithPosition = observing(std::nullopt);
    mediaWithPosition.media = mediaAt(5);
    // Containers and windows yield nothing alone, and the first row shows that text on a scroll
    // area does not change that. A media position does rescue a scroll area, and a picture needs
    // neither text nor media, since the picture is the content.
    const Case cases[] = {
        { "scroll area", observing(element("AXScrollArea", "text")), false },
        { "web area", observing(element("AXWebArea")), false },
        { "window", observing(element("AXWindow")), false },
        { "nothing pointed", observing(std::nullopt), false },
        { "element without text", observing(element("AXGroup")), false },
        { "scroll area with media", scrollWithMedia, true },
        { "media without text and position", mediaWithoutPosition, false },
        { "media with a position only", mediaWithPosition, true },
        { "bare picture without text", observing(element("AXImage")), true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContextBuilder::item(c.observation, capturedAt).has_value(), c.gives) << c.name;

    // An item made from a position alone has an empty text, not a missing item, so callers must
    // not take empty text for failure. The position 5 is written as 0:05.
    const std::optional<ContextItem> positionOnly = ContextBuilder::item(mediaWithPosition, capturedAt);
    ASSERT_TRUE(positionOnly);
    EXPECT_EQ(textOf(*positionOnly), QString());
    EXPECT_EQ(positionOnly->source.mediaTime, QStringLiteral("0:05"));
    EXPECT_EQ(positionOnly->source.contentType, ContentType::media);
}

TEST(ContextBuilderItemTest, Picture)
{
    AXObservation observation = observing(element("AXImage"));
    // QUrl keeps schemes in lower case, so the capitals affect neither the scheme check nor the
    // comparison below.
    observation.pointed->url = QUrl(QStringLiteral("HTTPS://example.com/cat.jpg"));
    observation.imageCaption = QStringLiteral(" A cat ");
    observation.pageURL = QUrl(QStringLiteral("https://example.com/"));
    observation.enclosingLinkURL = QUrl(QStringLiteral("https://example.com/cats"));
    std::optional<SourceContext> source = sourceOf(observation);
    ASSERT_TRUE(source);
    // The caption does not count as a selection or as alternative text. It lands in visibleText,
    // with its spaces kept, because the element has no label yet.
    EXPECT_EQ(source->selection, std::nullopt);
    EXPECT_EQ(source->imageAlt, std::nullopt);
    EXPECT_EQ(source->imageURL, QUrl(QStringLiteral("HTTPS://example.com/cat.jpg")));
    EXPECT_EQ(source->visibleText, QStringLiteral(" A cat "));
    // The enclosing link is kept because it leads somewhere other than the page itself; the second
    // half of the test makes the two equal and loses it.
    EXPECT_EQ(source->linkURL, QUrl(QStringLiteral("https://example.com/cats")));
    EXPECT_EQ(source->contentType, ContentType::image);

    observation.pointed->label = QStringLiteral("Cat photo");
    // A data address is refused as the image address, so imageURL must come back empty instead of
    // carrying the embedded bytes along. The label set just above becomes the alternative text,
    // but still not a selection.
    observation.pointed->url = QUrl(QStringLiteral("data:image/png;base64,AAAA"));
    observation.enclosingLinkURL = observation.pageURL;
    source = sourceOf(observation);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->imageAlt, QStringLiteral("Cat photo"));
    EXPECT_EQ(source->selection, std::nullopt);
    EXPECT_EQ(source->imageURL, std::nullopt);
    EXPECT_EQ(source->linkURL, std::nullopt);
}

TEST(ContextBuilderItemTest, Links)
{
    AXObservation observation = observing(element("AXLink"));
    observation.pointed->title = QStringLiteral("Home");
    // The link points to the page it stands on, so it says nothing new and linkURL stays empty,
    // while url still records the page.
    observation.pointed->url = QUrl(QStringLiteral("https://example.com/"));
    observation.isWebContent = true;
    observation.pageURL = QUrl(QStringLiteral("https://example.com/"));
    // The page title, trimmed, supplies the document title here, ahead of the window title that
    // the selection test sees in that field.
    observation.pageTitle = QStringLiteral("  Example  ");
    std::optional<SourceContext> source = sourceOf(observation);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->linkURL, std::nullopt);
    EXPECT_EQ(source->url, observation.pageURL);
    EXPECT_EQ(source->documentTitle, QStringLiteral("Example"));
    EXPECT_EQ(source->contentType, ContentType::link);

    // Any scheme goes for the link of an element.
    observation.pointed->url = QUrl(QStringLiteral("mailto:someone@example.com"));
    EXPECT_EQ(sourceOf(observation)->linkURL, QUrl(QStringLiteral("mailto:someone@example.com")));
}

TEST(ContextBuilderItemTest, Media)
{
    // plimMoment is on the same time scale as the readAt of the media. When it is absent, the
    // position is reported as it was read.
    struct Case {
        const char* name;
        MediaObservation media;
        std::optional<double> plimMoment;
        QString text;
        std::optional<QString> mediaTitle;
        std::optional<QString> mediaTime;
    };
    // A fractional position shows its tenth and the duration does not: 83.5 of 296 becomes 1:23.5
    // / 4:56.
    MediaObservation fractional = mediaAt(83.5, 296);
    fractional.isFractional = true;
    MediaObservation fractionalOpen = mediaAt(83.5);
    fractionalOpen.isFractional = true;
    MediaObservation titled = mediaAt(10);
    titled.title = QStringLiteral("  Lecture 4 ");
    // Read at 100 with rate 1, position 10 moves on by the time passed: at moment 101.5 it is
    // 11.5, shown as 0:11 because tenths are cut off here. At moment 200 it would be 110, so it is
    // held at the duration 12.5 and shown as 0:12.
    MediaObservation playing = mediaAt(10, 12.5);
    playing.readAt = 100;
    playing.playbackRate = 1;
    MediaObservation blankTitle = mediaAt(std::nullopt);
    blankTitle.title = QStringLiteral("   ");
    const Case cases[] = {
        { "tenths with duration", fractional, std::nullopt, QStringLiteral("Seek"), std::nullopt,
            QStringLiteral("1:23.5 / 4:56") },
        { "tenths without duration", fractionalOpen, std::nullopt, QStringLiteral("Seek"), std::nullopt,
            QStringLiteral("1:23.5") },
        { "media title is the text", titled, std::nullopt, QStringLiteral("Lecture 4"),
            QStringLiteral("Lecture 4"), QStringLiteral("0:10") },
        { "carried forward to the plim, held at the duration", playing, 101.5, QStringLiteral("Seek"),
            std::nullopt, QStringLiteral("0:11 / 0:12") },
        { "carried past the end", playing, 200, QStringLiteral("Seek"), std::nullopt,
            QStringLiteral("0:12 / 0:12") },
        { "blank title: the element's blank title keeps its node text", blankTitle, std::nullopt,
            QStringLiteral("Seek bar"), std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        AXNodeSnapshot pointed = element("AXSlider");
        // The expected text doubles as a switch: a row that expects "Seek bar" gets the blank
        // element title. A new row expecting that text would get it too.
        const bool blankElementTitle = c.text == QStringLiteral("Seek bar");
        pointed.title = blankElementTitle ? QStringLiteral("   ") : QStringLiteral(" Seek ");
        // The label is a decoy in both branches. A usable title wins over it, and with a blank
        // title the descendant text is taken, not "Play".
        pointed.label = blankElementTitle ? QStringLiteral("Play") : QStringLiteral("Label");
        pointed.descendantText = QStringLiteral("Seek bar");
        pointed.childCount = 1;
        AXObservation observation = observing(pointed);
        observation.media = c.media;
        observation.plimMoment = c.plimMoment;
        const std::optional<ContextItem> item = ContextBuilder::item(observation, capturedAt);
        ASSERT_TRUE(item) << c.name;
        EXPECT_EQ(textOf(*item), c.text) << c.name;
        EXPECT_EQ(item->source.mediaTitle, c.mediaTitle) << c.name;
        EXPECT_EQ(item->source.mediaTime, c.mediaTime) << c.name;
        EXPECT_EQ(item->source.contentType, ContentType::media) << c.name;
    }
}

TEST(ContextBuilderItemTest, MediaFileGetsATimeLink)
{
    // The group has no text, so the item exists only because the media has a position.
    AXObservation observation = observing(element("AXGroup"));
    observation.documentURL = QUrl(QStringLiteral("file:///Movies/talk.mp4"));
    observation.media = mediaAt(61, 300);
    const std::optional<SourceContext> source = sourceOf(observation);
    ASSERT_TRUE(source);
    // The content type is video here, not the general media type of the earlier tests, because the
    // document is an mp4 file.
    EXPECT_EQ(source->contentType, ContentType::video);
    EXPECT_EQ(source->fileURL, observation.documentURL);
    // The time link is the file address with the position appended as a fragment, so position 61
    // gives #t=61.
    EXPECT_EQ(source->timestampURL, QUrl(QStringLiteral("file:///Movies/talk.mp4#t=61")));
    EXPECT_EQ(source->fileName, QStringLiteral("talk.mp4"));
    // The window title differs from the file name talk.mp4, so it stays as the document title.
    EXPECT_EQ(source->documentTitle, QStringLiteral("notes.txt"));
}

TEST(ContextBuilderItemTest, DocumentFields)
{
    struct Case {
        const char* name;
        const char* documentURL;
        const char* windowTitle;
        std::optional<QString> fileName;
        std::optional<QString> documentTitle;
    };
    // The window title is trimmed before it is compared: " notes.txt " equals the file name and is
    // dropped as a repeat. A web document yields no file name, so the same kind of match in the
    // third row has nothing to repeat and the title stays.
    const Case cases[] = {
        { "window title equal to the file name", "file:///docs/notes.txt", " notes.txt ",
            QStringLiteral("notes.txt"), std::nullopt },
        { "window title differs", "file:///docs/notes.txt", "Notes - Editor", QStringLiteral("notes.txt"),
            QStringLiteral("Notes - Editor") },
        { "web document has no file name", "https://example.com/a.txt", "a.txt", std::nullopt,
            QStringLiteral("a.txt") },
        { "no document", nullptr, "Untitled", std::nullopt, QStringLiteral("Untitled") },
        { "blank window title", nullptr, "  ", std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        AXObservation observation;
        observation.windowTitle = QString::fromUtf8(c.windowTitle);
        if (c.documentURL != nullptr)
            observation.documentURL = QUrl(QString::fromUtf8(c.documentURL));
        // applyDocument fills a context handed in by the caller, so each row starts from a fresh
        // one and cannot inherit fields from the row before.
        SourceContext context;
        ContextBuilder::applyDocument(observation, context);
        EXPECT_EQ(context.fileName, c.fileName) << c.name;
        EXPECT_EQ(context.documentTitle, c.documentTitle) << c.name;
    }
}

TEST(ContextBuilderItemTest, SmallHelpers)
{
    // One side below 4 makes a frame unusable however long the other is, and 4 by 4 is still
    // accepted. A negative size is judged by its extent, so -5 by -5 counts as 5 by 5 and is
    // returned as given, not normalised.
    EXPECT_EQ(ContextBuilder::usableFrame(Rect(0, 0, 3.9, 100)), std::nullopt);
    EXPECT_EQ(ContextBuilder::usableFrame(Rect(0, 0, 4, 4)), Rect(0, 0, 4, 4));
    EXPECT_EQ(ContextBuilder::usableFrame(Rect(10, 10, -5, -5)), Rect(10, 10, -5, -5));
    EXPECT_EQ(ContextBuilder::usableFrame(Rect::null()), std::nullopt);
    EXPECT_EQ(ContextBuilder::usableFrame(std::nullopt), std::nullopt);

    const char* accepted[] = { "http://a.example/x", "HTTPS://a.example/x", "file:///x" };
    for (const char* address : accepted)
        EXPECT_TRUE(ContextBuilder::webOrFileURL(QUrl(QString::fromLatin1(address)))) << address;
    // The list of accepted schemes is closed: ftp is refused like data and javascript, and a
    // relative path fails because it has no scheme at all.
    const char* refused[]
        = { "data:image/png;base64,AA", "javascript:alert(1)", "relative/path.png", "ftp://a/x" };
    for (const char* address : refused)
        EXPECT_FALSE(ContextBuilder::webOrFileURL(QUrl(QString::fromLatin1(address)))) << address;

    struct Readable {
        std::optional<QString> alt;
        std::optional<QString> visible;
        std::optional<QString> expected;
    };
    // Alternative text comes first, but only if something is left after trimming; otherwise the
    // visible text is tried under the same rule. When both are blank the result is absent, not an
    // empty string.
    const Readable readable[] = {
        { QStringLiteral(" alt "), QStringLiteral("visible"), QStringLiteral("alt") },
        { QStringLiteral("  "), QStringLiteral(" visible\n"), QStringLiteral("visible") },
        { std::nullopt, QStringLiteral(" "), std::nullopt },
    };
    for (const Readable& r : readable) {
        SourceContext context;
        context.imageAlt = r.alt;
        context.visibleText = r.visible;
        EXPECT_EQ(ContextBuilder::readableText(context), r.expected);
    }
}

} // namespace
} // namespace plim
