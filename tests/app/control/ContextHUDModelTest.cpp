/*
 * Pins the rules of ContextHUDModel without any widget: the format a fresh model starts in, the
 * text each format renders, when a change is written out, and what the quote, source and kind
 * lines say. Cases mostly take a ContextItem from textPlim, alter its source fields, build a model
 * from it with an optional picture, a plain-mode flag and a formatter, and read a getter back.
 * Rules with several inputs are tables: a struct holds one row, a fixture takes it as its
 * parameter, and one test body runs for each row.
 */
#include "app/support/PlimSamples.h"

#include "app/control/ContextHUDModel.h"

#include <gtest/gtest.h>

#include <string>

namespace plim {
namespace {

using test::plimFormatter;
using test::pngBytes;
using test::textPlim;

TEST(ContextOutputFormatTest, RawValuesAreExact)
{
    // Raw names match by exact spelling, capital included. An unknown name such as lower-case
    // "plain" gives nullopt, so a caller has to choose its own fallback.
    EXPECT_EQ(toRaw(ContextOutputFormat::both), QStringLiteral("Both"));
    EXPECT_EQ(fromRaw<ContextOutputFormat>(u"Context"), ContextOutputFormat::context);
    EXPECT_EQ(fromRaw<ContextOutputFormat>(u"plain"), std::nullopt);
    // The flag stands for having a picture: true offers both first, false offers context first,
    // and plain comes second either way. Order counts, because vectors compare element by element
    // and the view's segment titles are expected in this same order.
    EXPECT_EQ(offeredFormats(true), (std::vector { ContextOutputFormat::both, ContextOutputFormat::plain }));
    EXPECT_EQ(
        offeredFormats(false), (std::vector { ContextOutputFormat::context, ContextOutputFormat::plain }));
}

// The picture and plainMode fields are the constructor's inputs, format the expected start. The
// name becomes part of the test's name, so it has to be unique in its table and hold only letters,
// digits and underscores.
struct InitialCase {
    std::string name;
    bool picture;
    bool plainMode;
    ContextOutputFormat format;
};

class ContextHUDInitialFormatTest : public testing::TestWithParam<InitialCase> { };

TEST_P(ContextHUDInitialFormatTest, RendersWhatWasJustWritten)
{
    const InitialCase& c = GetParam();
    ContextHUDModel model(textPlim(QStringLiteral("hello")),
        c.picture ? std::optional(pngBytes()) : std::nullopt, c.plainMode, plimFormatter());
    // No setFormat call comes before this, so the value is the constructor's own choice.
    EXPECT_EQ(model.format(), c.format);
}

// Plain mode decides only when there is no picture: text alone starts in context or plain by the
// flag, while a picture starts in both either way.
INSTANTIATE_TEST_SUITE_P(Formats, ContextHUDInitialFormatTest,
    testing::Values(InitialCase { "TextContextOutput", false, false, ContextOutputFormat::context },
        InitialCase { "TextPlainOutput", false, true, ContextOutputFormat::plain },
        InitialCase { "PictureContextOutput", true, false, ContextOutputFormat::both },
        InitialCase { "PicturePlainOutput", true, true, ContextOutputFormat::both }),
    [](const testing::TestParamInfo<InitialCase>& info) { return info.param.name; });

// Here visibleText is an input and text the expected result. An expected nullopt means no text at
// all, which does not compare equal to an empty string.
struct RenderCase {
    std::string name;
    bool picture;
    bool plainMode;
    ContextOutputFormat format;
    std::optional<QString> visibleText;
    std::optional<QString> text;
};

class ContextHUDRenderTest : public testing::TestWithParam<RenderCase> { };

TEST_P(ContextHUDRenderTest, RenderedText)
{
    const RenderCase& c = GetParam();
    ContextItem item = textPlim(QStringLiteral("hello"));
    // With the selection gone, the rows play visibleText against the image description. The
    // description is set in every row, so one that must not use it would fail by showing it.
    item.source.selection.reset();
    item.source.imageAlt = QStringLiteral("alt words");
    item.source.visibleText = c.visibleText;
    ContextHUDModel model(
        item, c.picture ? std::optional(pngBytes()) : std::nullopt, c.plainMode, plimFormatter());
    // Some rows ask for the format the model already has: a picture starts in both, so the first
    // two change nothing here, while the third really moves from both to plain.
    model.setFormat(c.format);
    EXPECT_EQ(model.renderedText(), c.text);
}

// The image description stands in for the text only when no picture goes with it.
INSTANTIATE_TEST_SUITE_P(Table, ContextHUDRenderTest,
    testing::Values(RenderCase { "BothPlainModeText", true, true, ContextOutputFormat::both,
                        QStringLiteral("hello"), QStringLiteral("hello") },
        RenderCase { "BothPlainModeNeverTheDescription", true, true, ContextOutputFormat::both, std::nullopt,
            std::nullopt },
        RenderCase { "PlainWithPictureIsPictureAlone", true, false, ContextOutputFormat::plain,
            QStringLiteral("hello"), std::nullopt },
        RenderCase { "PlainWithoutPicture", false, false, ContextOutputFormat::plain, QStringLiteral("hello"),
            QStringLiteral("hello") },
        RenderCase { "PlainWithoutPictureFallsBackToTheDescription", false, false, ContextOutputFormat::plain,
            std::nullopt, QStringLiteral("alt words") }),
    [](const testing::TestParamInfo<RenderCase>& info) { return info.param.name; });

TEST(ContextHUDModelTest, ContextFormatsTheIncludedFields)
{
    ContextHUDModel model(textPlim(QStringLiteral("hello")), std::nullopt, false, plimFormatter());
    // The expected text comes from the formatter itself, fed with the model's own item and
    // included fields, so a change of layout does not break this test; only the opening tag is
    // fixed below.
    const QString expected = plimFormatter().format(model.item().source, model.item().includedFields);
    EXPECT_EQ(model.renderedText(), expected);
    EXPECT_TRUE(expected.startsWith(QStringLiteral("[Context]")));
    // With plain mode off, the text that goes with both is the context block. With it on, the
    // table above expects the plain text instead.
    model.setFormat(ContextOutputFormat::both);
    EXPECT_EQ(model.renderedText(), expected);
}

TEST(ContextHUDModelTest, ChangingTheFormatWritesOnceAndTheSameFormatWritesNothing)
{
    ContextHUDModel model(textPlim(QStringLiteral("hello")), pngBytes(), false, plimFormatter());
    std::vector<std::pair<std::optional<QString>, std::optional<QByteArray>>> writes;
    // Set after construction, so the list holds only what the later setFormat calls send.
    model.onWrite = [&](const std::optional<QString>& text, const std::optional<QByteArray>& png) {
        writes.emplace_back(text, png);
    };
    // The picture already made both the starting format, so this call repeats it and must not
    // write.
    model.setFormat(ContextOutputFormat::both);
    EXPECT_TRUE(writes.empty());
    model.setFormat(ContextOutputFormat::plain);
    ASSERT_EQ(writes.size(), 1u);
    // Plain with a picture writes the picture alone: the text is nullopt rather than empty, and
    // the bytes are the ones passed in.
    EXPECT_EQ(writes[0].first, std::nullopt);
    EXPECT_EQ(writes[0].second, pngBytes());
    model.setFormat(ContextOutputFormat::plain);
    EXPECT_EQ(writes.size(), 1u);
}

TEST(ContextHUDModelTest, UndecodablePictureStillCountsAsPicture)
{
    ContextHUDModel model(textPlim(QStringLiteral("hello")), QByteArray("not a png"), false, plimFormatter());
    // A missing thumbnail must not be read as a missing picture: the bytes do not decode, yet they
    // still count, and the model starts in both.
    EXPECT_FALSE(model.thumbnail().has_value());
    EXPECT_TRUE(model.hasPicture());
    EXPECT_EQ(model.format(), ContextOutputFormat::both);
}

struct QuoteCase {
    std::string name;
    std::optional<QString> selection;
    std::optional<QString> imageAlt;
    std::optional<QString> quote;
};

class ContextHUDQuoteTest : public testing::TestWithParam<QuoteCase> { };

TEST_P(ContextHUDQuoteTest, FirstPresentValue)
{
    ContextItem item = textPlim(QStringLiteral("content"));
    item.source.selection = GetParam().selection;
    item.source.imageAlt = GetParam().imageAlt;
    ContextHUDModel model(item, std::nullopt, false, plimFormatter());
    EXPECT_EQ(model.quote(), GetParam().quote);
}

// The order is selection, image description, then the item's plain text. Present means that the
// optional holds a value, not that the value has characters: the empty selection ends the search,
// so "alt" is not used and the quote is nullopt.
INSTANTIATE_TEST_SUITE_P(Table, ContextHUDQuoteTest,
    testing::Values(
        QuoteCase { "Selection", QStringLiteral("sel"), QStringLiteral("alt"), QStringLiteral("sel") },
        QuoteCase { "EmptySelectionIsNotPassedOver", QString(), QStringLiteral("alt"), std::nullopt },
        QuoteCase { "ImageAlt", std::nullopt, QStringLiteral("alt"), QStringLiteral("alt") },
        QuoteCase { "PlainTextOfTheItem", std::nullopt, std::nullopt, QStringLiteral("content") }),
    [](const testing::TestParamInfo<QuoteCase>& info) { return info.param.name; });

struct SourceCase {
    std::string name;
    std::optional<QString> appName;
    std::optional<QString> url;
    std::optional<QString> fileName;
    QString expected;
};

class ContextHUDSourceNameTest : public testing::TestWithParam<SourceCase> { };

TEST_P(ContextHUDSourceNameTest, ShortSourceLine)
{
    ContextItem item = textPlim(QStringLiteral("x"), GetParam().appName);
    // A row without an address leaves the url as textPlim made it, while the file name below is
    // overwritten in every row, also with nullopt.
    if (GetParam().url) {
        item.source.url = QUrl(*GetParam().url);
    }
    item.source.fileName = GetParam().fileName;
    ContextHUDModel model(item, std::nullopt, false, plimFormatter());
    EXPECT_EQ(model.sourceName(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ContextHUDSourceNameTest,
    testing::Values(SourceCase { "VendorWordsRemoved", QStringLiteral("Google Chrome"),
                        QStringLiteral("https://www.example.org/a"), std::nullopt,
                        QStringLiteral("Chrome \u00B7 example.org") },
        SourceCase { "FileWithoutUrl", QStringLiteral("Microsoft Word"), std::nullopt,
            QStringLiteral("Report.docx"), QStringLiteral("Word \u00B7 Report.docx") },
        SourceCase { "UrlWithoutHostFallsBackToFile", QStringLiteral("Files"), QStringLiteral("about:blank"),
            QStringLiteral("notes.txt"), QStringLiteral("Files \u00B7 notes.txt") },
        SourceCase { "BlankPartsDropped", QStringLiteral("  "), std::nullopt, std::nullopt, QString() },
        SourceCase { "OnlyTheWwwDotPrefixGoes", std::nullopt, QStringLiteral("https://wwwx.example.org"),
            std::nullopt, QStringLiteral("wwwx.example.org") }),
    [](const testing::TestParamInfo<SourceCase>& info) { return info.param.name; });

TEST(ContextHUDModelTest, KindLineNamesTheContentAndTheMediaPosition)
{
    ContextItem item = textPlim(QStringLiteral("x"));
    ContextHUDModel plain(item, std::nullopt, false, plimFormatter());
    EXPECT_EQ(plain.kindLine(), std::nullopt);
    item.source.contentType = ContentType::text;
    // Each check after a change to the item builds a new model, so none depends on whether an
    // existing model would notice the change.
    EXPECT_EQ(ContextHUDModel(item, std::nullopt, false, plimFormatter()).kindLine(), std::nullopt);
    item.source.contentType = ContentType::video;
    // Only the position before the slash reaches the line: "1:05 / 3:00" gives 1:05 and the total
    // length is dropped.
    item.source.mediaTime = QStringLiteral("1:05 / 3:00");
    EXPECT_EQ(ContextHUDModel(item, std::nullopt, false, plimFormatter()).kindLine(),
        QStringLiteral("video \u00B7 1:05"));
    // Without a media time the type stands alone, with no dot after it.
    item.source.mediaTime.reset();
    EXPECT_EQ(
        ContextHUDModel(item, std::nullopt, false, plimFormatter()).kindLine(), QStringLiteral("video"));
}

} // namespace
} // namespace plim
