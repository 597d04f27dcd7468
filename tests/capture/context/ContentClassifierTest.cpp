/*
 * Checks how an observed element, with or without media, becomes a content type, a format
 * description, a file address and a link to a moment in the media. Two tests run whole
 * observations through classify; the other two exercise mediaType and timestampURL alone, which
 * narrows down a failure in the media cases. The tests are tables run by a loop that prints the
 * case with a failure. No file is opened: the addresses are made up and serve as text.
 */
#include "capture/context/ContentClassifier.h"

#include <QMimeDatabase>

#include <gtest/gtest.h>

#include <limits>

namespace plim::ContentClassifier {
namespace {

// Expected descriptions come from the MIME database of the machine running the test, because their
// wording depends on its data and language.
QString describe(const char* mimeName)
{
    return QMimeDatabase().mimeTypeForName(QString::fromLatin1(mimeName)).comment();
}

QUrl url(const char* text)
{
    return QUrl(QString::fromUtf8(text));
}

// A null role or address leaves that field unset, but the pointed node is assigned either way.
// That differs from the default AXObservation in the "nothing pointed" case.
AXObservation pointedAt(const char* role, const char* address = nullptr)
{
    AXObservation observation;
    AXNodeSnapshot pointed;
    if (role != nullptr)
        pointed.role = QString::fromLatin1(role);
    if (address != nullptr)
        pointed.url = url(address);
    observation.pointed = pointed;
    return observation;
}

TEST(ContentClassifierTest, WithoutMedia)
{
    struct Case {
        const char* name;
        AXObservation observation;
        Picture picture;
        Result expected;
    };
    AXObservation code = pointedAt("AXTextArea");
    code.documentURL = url("file:///src/main.cpp");
    AXObservation plainText = pointedAt("AXTextArea");
    plainText.documentURL = url("file:///notes/readme.txt");
    // Same file name as the local source document above but on https, so the scheme alone turns
    // the expected result from code into text.
    AXObservation webCode = pointedAt("AXTextArea");
    webCode.documentURL = url("https://example.com/main.cpp");
    // The expected description of this one is a literal and does not go through describe, since it
    // comes from the classifier's own list.
    AXObservation ownSourceType = pointedAt("AXTextArea");
    ownSourceType.documentURL = url("file:///src/App.swift");
    // The order of the rules shows in the pairs. A trailing slash makes movie.mp4/ a folder
    // despite its extension, and a file address makes a picture a file, while the same role with a
    // web address stays an image. A web image takes its format from an image extension: a.jpg
    // gives JPEG, a.txt gives none. Web addresses are not returned as the file address in this
    // table.
    const Case cases[] = {
        { "a picture pointing at a file is a file", pointedAt("AXImage", "file:///Users/a/shot.png"),
            Picture::yes,
            { ContentType::file, describe("image/png"), url("file:///Users/a/shot.png"), std::nullopt } },
        { "directory path is a folder whatever its extension", pointedAt("AXCell", "file:///tmp/movie.mp4/"),
            Picture::no, { ContentType::folder, std::nullopt, url("file:///tmp/movie.mp4/"), std::nullopt } },
        { "unknown extension: file without format", pointedAt("AXCell", "file:///tmp/data.xyzzy"),
            Picture::no, { ContentType::file, std::nullopt, url("file:///tmp/data.xyzzy"), std::nullopt } },
        { "file link is a file", pointedAt("AXLink", "file:///tmp/a.pdf"), Picture::no,
            { ContentType::file, describe("application/pdf"), url("file:///tmp/a.pdf"), std::nullopt } },
        { "picture with a web text address", pointedAt("AXImage", "https://example.com/a.txt"), Picture::yes,
            { ContentType::image, std::nullopt, std::nullopt, std::nullopt } },
        { "picture with a web JPEG address", pointedAt("AXImage", "https://example.com/a.jpg"), Picture::yes,
            { ContentType::image, describe("image/jpeg"), std::nullopt, std::nullopt } },
        { "picture without address", pointedAt("AXImage"), Picture::yes,
            { ContentType::image, std::nullopt, std::nullopt, std::nullopt } },
        { "table", pointedAt("AXTable"), Picture::no, { ContentType::table } },
        { "outline", pointedAt("AXOutline"), Picture::no, { ContentType::table } },
        { "grid", pointedAt("AXGrid"), Picture::no, { ContentType::table } },
        { "row", pointedAt("AXRow"), Picture::no, { ContentType::table } },
        { "list", pointedAt("AXList"), Picture::no, { ContentType::list } },
        { "web link", pointedAt("AXLink", "https://example.com/a.pdf"), Picture::no, { ContentType::link } },
        { "cell", pointedAt("AXCell"), Picture::no, { ContentType::text } },
        { "source document", code, Picture::no, { ContentType::code, describe("text/x-c++src") } },
        { "source type of our own list", ownSourceType, Picture::no,
            { ContentType::code, QStringLiteral("Swift source code") } },
        { "text document", plainText, Picture::no, { ContentType::text } },
        { "web document is never code", webCode, Picture::no, { ContentType::text } },
        { "nothing pointed", AXObservation {}, Picture::no, { ContentType::text } },
    };
    // No media at all is passed here, which is distinct from the empty MediaObservation used in
    // the next test.
    for (const Case& c : cases)
        EXPECT_EQ(classify(c.observation, c.picture, std::nullopt), c.expected) << c.name;
}

TEST(ContentClassifierTest, WithMedia)
{
    struct Case {
        const char* name;
        AXObservation observation;
        MediaObservation media;
        Result expected;
    };
    // No read time or rate is set, so the position stays as given: 83.96 becomes t=83 here and
    // t=83.9 in the fractional copy, cut and not rounded.
    MediaObservation positioned;
    positioned.positionSeconds = 83.96;
    MediaObservation fractional = positioned;
    fractional.isFractional = true;
    MediaObservation titled;
    titled.title = QStringLiteral("song.mp3");
    MediaObservation live;
    live.title = QStringLiteral("Live stream");
    // Read at 100 with position 10 and rate 1. For a plim at 101.5 the position is 10 + 1.5 =
    // 11.5, below the duration of 12, and whole seconds give t=11. Without a plim moment it stays
    // at 10.
    MediaObservation playing;
    playing.positionSeconds = 10;
    playing.durationSeconds = 12;
    playing.readAt = 100;
    playing.playbackRate = 1;

    AXObservation videoPage;
    videoPage.pageURL = url("https://cdn.example/clip.mp4");
    // The path "watch" has no extension, so the title decides: "song.mp3" gives audio, "Live
    // stream" leaves the general media type. Neither result carries an address or a link.
    AXObservation ordinaryPage;
    ordinaryPage.pageURL = url("https://example.com/watch?v=1");
    // Both addresses name media of different kinds, so the expected audio shows which one was
    // used.
    AXObservation audioBeforeMovie = pointedAt("AXCell", "file:///Music/a.m4a");
    audioBeforeMovie.documentURL = url("file:///Movies/b.mov");
    AXObservation moviePlimmedLater;
    moviePlimmedLater.documentURL = url("file:///Movies/b.mov");
    moviePlimmedLater.plimMoment = 101.5;
    AXObservation movieWithoutMoment;
    movieWithoutMoment.documentURL = url("file:///Movies/b.mov");

    const Case cases[] = {
        { "page address of a video", videoPage, positioned,
            { ContentType::video, describe("video/mp4"), url("https://cdn.example/clip.mp4"),
                url("https://cdn.example/clip.mp4#t=83") } },
        { "title names an audio file", ordinaryPage, titled, { ContentType::audio, describe("audio/mpeg") } },
        { "title names nothing", ordinaryPage, live, { ContentType::media } },
        { "pointed file comes before the document", audioBeforeMovie, MediaObservation {},
            { ContentType::audio, describe("audio/mp4"), url("file:///Music/a.m4a"), std::nullopt } },
        { "tenths when fractional", movieWithoutMoment, fractional,
            { ContentType::video, describe("video/quicktime"), url("file:///Movies/b.mov"),
                url("file:///Movies/b.mov#t=83.9") } },
        // Carried forward to the plim by 1.5 s, then held at the duration.
        { "position carried forward and bounded", moviePlimmedLater, playing,
            { ContentType::video, describe("video/quicktime"), url("file:///Movies/b.mov"),
                url("file:///Movies/b.mov#t=11") } },
        { "not carried without a moment", movieWithoutMoment, playing,
            { ContentType::video, describe("video/quicktime"), url("file:///Movies/b.mov"),
                url("file:///Movies/b.mov#t=10") } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(classify(c.observation, Picture::no, c.media), c.expected) << c.name;
}

TEST(ContentClassifierTest, MediaTypeByExtensionOnly)
{
    struct Case {
        const char* address;
        std::optional<QString> type;
    };
    // The extension is matched without regard to case, and the query and fragment do not count. A
    // PDF has a known type but is neither audio nor video, so it gives nothing. A name that is
    // just ".mp3" or "mp3" has no extension.
    const Case cases[] = {
        { "file:///a/b.MP3", QStringLiteral("audio/mpeg") },
        { "https://example.com/v.mp4?x=1#frag", QStringLiteral("video/mp4") },
        { "ftp://host/a.mov", QStringLiteral("video/quicktime") },
        { "file:///a/b.pdf", std::nullopt },
        { "file:///a/.mp3", std::nullopt },
        { "file:///a/mp3", std::nullopt },
        { "https://example.com/", std::nullopt },
    };
    for (const Case& c : cases) {
        const std::optional<FileType> type = mediaType(url(c.address));
        // Reduced to the identifier, so that a missing type and a wrong type fail in the same
        // comparison.
        EXPECT_EQ(type ? std::optional(type->identifier) : std::nullopt, c.type) << c.address;
    }
}

TEST(ContentClassifierTest, TimestampURL)
{
    using MediaContext::Tenths;
    struct Case {
        const char* address;
        double seconds;
        Tenths tenths;
        const char* expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Times are cut down to the shown step, 83.96 to 83.9 or 83, yet a value a hair below the next
    // step counts as reaching it: 2.9999999 gives 3 and 0.29999999 gives 0.3. Shown tenths stay
    // even when zero, as in 7.0. An existing fragment is replaced, a negative time becomes 0, and
    // 2e18 gives no link although it is finite.
    const Case cases[] = {
        { "file:///Media/talk.mp4", 83.96, Tenths::shown, "file:///Media/talk.mp4#t=83.9" },
        { "file:///Media/talk.mp4", 83.96, Tenths::omitted, "file:///Media/talk.mp4#t=83" },
        { "file:///Media/talk.mp4", 2.9999999, Tenths::omitted, "file:///Media/talk.mp4#t=3" },
        { "file:///Media/talk.mp4", 0.29999999, Tenths::shown, "file:///Media/talk.mp4#t=0.3" },
        { "file:///Media/talk.mp4", 7, Tenths::shown, "file:///Media/talk.mp4#t=7.0" },
        { "https://example.com/talk.mp4#chapter2", 12, Tenths::omitted, "https://example.com/talk.mp4#t=12" },
        { "file:///Media/paper.pdf", 12, Tenths::omitted, nullptr },
        // Positions from other applications that no clock shows give no link.
        { "file:///Media/talk.mp4", inf, Tenths::omitted, nullptr },
        { "file:///Media/talk.mp4", nan, Tenths::shown, nullptr },
        { "file:///Media/talk.mp4", 2e18, Tenths::omitted, nullptr },
        { "file:///Media/talk.mp4", -4, Tenths::omitted, "file:///Media/talk.mp4#t=0" },
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> link = timestampURL(url(c.address), c.seconds, c.tenths);
        // A null expectation means no link at all. Passing it through url() would instead compare
        // with an empty address, which is not the same as an absent one.
        if (c.expected == nullptr)
            EXPECT_EQ(link, std::nullopt) << c.address << " " << c.seconds;
        else
            EXPECT_EQ(link, url(c.expected)) << c.address << " " << c.seconds;
    }
}

} // namespace
} // namespace plim::ContentClassifier
