/*
 * Checks how a clip summary becomes a one-line title. Tables first cover the rules for first
 * lines, links, files and images on their own; then whole summaries go through title(), which
 * chooses by kind, context and source title. The line and file helpers give no value for blank
 * text, while title() puts a fixed word or the image size in its place. Every table row runs under
 * a trace with its name, so a failure shows which row broke.
 */
#include "model/ClipTitle.h"

#include "PrintQt.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

// Leaves everything but kind and preview at its default, so a row has to add the sizes, context or
// source it depends on.
ClipSummary summary(ClipKind kind, const QString& preview)
{
    ClipSummary item;
    item.kind = kind;
    item.preview = preview;
    return item;
}

// An absent line means that the text holds nothing usable, which is not the same as an empty
// title.
struct LineCase {
    const char* name;
    QString text;
    std::optional<QString> line;
};

TEST(ClipTitleTest, FirstLine)
{
    const QString longLine = QString(300, u'a');
    const QString emoji = u"\U0001F44D\U0001F3FD"_s; // thumbs up with a skin tone: one character
    QString emojiLine;
    // 170 is just over the limit of 160. Each emoji is two code points and four UTF-16 units, so a
    // cut by units would keep only 40 of them.
    for (int i = 0; i < 170; ++i) {
        emojiLine += emoji;
    }
    QString first160Emoji;
    for (int i = 0; i < 160; ++i) {
        first160Emoji += emoji;
    }
    // Blank lines are skipped, and runs of white space inside the line shrink to one space before
    // the cut. In the last row the two leading spaces go and the five inner ones become one, which
    // leaves 100 + 1 + 59 = 160 characters. The no-break space counts as white space, and vertical
    // tab, form feed and the Unicode separators end a line just as a line feed does.
    const std::vector<LineCase> cases = {
        { "blank lines then two words", u"\n \n\t\n  two \t  words\t \nthird"_s, u"two words"_s },
        { "white space only", u"  \t \n \u00A0 "_s, std::nullopt },
        { "empty", u""_s, std::nullopt },
        { "single line", u"hello"_s, u"hello"_s },
        { "carriage return and line feed", u"\r\n\r\nfirst\r\nsecond"_s, u"first"_s },
        { "every line break", u"\u000B\u000C\r\u0085\u2028\u2029x\ny"_s, u"x"_s },
        { "line separator ends a line", u"a\u2028b"_s, u"a"_s },
        { "300 characters cut to 160", longLine, QString(160, u'a') },
        { "emoji count as one character each", emojiLine, first160Emoji },
        { "cut after collapsing", u"  "_s + QString(100, u'x') + u"     "_s + QString(100, u'y'),
            QString(100, u'x') + u" "_s + QString(59, u'y') },
    };
    for (const LineCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ClipTitle::firstLine(row.text), row.line);
    }
}

// The title is a plain string here because linkTitle() answers blank input with an empty text
// instead of no value.
struct TextCase {
    const char* name;
    QString text;
    QString title;
};

TEST(ClipTitleTest, LinkTitle)
{
    // 11 + 200 = 211 characters, long enough to show that text which is no link is cut to 160.
    const QString longText = u"not a link "_s + QString(200, u'z');
    const std::vector<TextCase> cases = {
        { "www. dropped", u"https://www.example.com/docs"_s, u"example.com/docs"_s },
        { "path of only a slash", u"https://example.com/"_s, u"example.com"_s },
        { "no path", u"https://example.com"_s, u"example.com"_s },
        { "query and fragment left out", u"https://example.com/a/b?q=1#top"_s, u"example.com/a/b"_s },
        { "path decoded", u"https://example.com/caf%C3%A9%20menu"_s, u"example.com/café menu"_s },
        { "trimmed first", u" \n https://news.example.org/story \t"_s, u"news.example.org/story"_s },
        { "www inside the host stays", u"http://docs.www.example.com/x"_s, u"docs.www.example.com/x"_s },
        { "long path is not shortened", u"https://example.com/"_s + QString(200, u'p'),
            u"example.com/"_s + QString(200, u'p') },
        { "no host", u"mailto:someone@example.com"_s, u"mailto:someone@example.com"_s },
        { "relative", u"example.com/path"_s, u"example.com/path"_s },
        { "not a URL", longText, longText.left(160) },
        { "blank", u"  "_s, u""_s },
    };
    for (const TextCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ClipTitle::linkTitle(row.text), row.title);
    }
}

TEST(ClipTitleTest, FileTitle)
{
    // The last path component of the first line counts. A trailing slash is ignored, so a folder
    // gives its own name, but a lone slash has no other component and stays.
    const std::vector<LineCase> cases = {
        { "absolute path", u"/home/ada/Documents/report.pdf"_s, u"report.pdf"_s },
        { "folder with trailing slash", u"/home/ada/Documents/"_s, u"Documents"_s },
        { "no slash", u"report.pdf\nsecond"_s, u"report.pdf"_s },
        { "only a slash", u"/"_s, u"/"_s },
        { "blank", u" \n "_s, std::nullopt },
        { "empty", u""_s, std::nullopt },
    };
    for (const LineCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ClipTitle::fileTitle(row.text), row.line);
    }
}

TEST(ClipTitleTest, ImageTitle)
{
    ClipSummary image = summary(ClipKind::image, u""_s);
    // The size is set first, so that a rejected snippet shows up as the size title.
    image.imageWidth = 800;
    image.imageHeight = 600;
    // Two characters are too few for a title; "abc" further down is the shortest snippet accepted.
    image.ocrSnippet = u"ab"_s;
    EXPECT_EQ(ClipTitle::imageTitle(image), u"Image 800\u00D7600"_s);
    image.ocrSnippet = u"\n  Quarterly  report\nmore"_s;
    EXPECT_EQ(ClipTitle::imageTitle(image), u"Quarterly report"_s);
    image.ocrSnippet = u"abc"_s;
    EXPECT_EQ(ClipTitle::imageTitle(image), u"abc"_s);
    // Three code points but two characters is still too short.
    image.ocrSnippet = u"e\u0301\U0001F1E9\U0001F1EA"_s;
    EXPECT_EQ(ClipTitle::imageTitle(image), u"Image 800\u00D7600"_s);

    image.ocrSnippet.reset();
    image.imageWidth = 1920;
    image.imageHeight = 1080;
    EXPECT_EQ(ClipTitle::imageTitle(image), u"Image 1920\u00D71080"_s);
    // Both sides must be present and above zero for the size to be shown. A zero, a missing and a
    // negative side are tried in turn.
    image.imageWidth = 0;
    EXPECT_EQ(ClipTitle::imageTitle(image), u"Image"_s);
    // Makes the width valid again, so that the height alone is at fault from here on.
    image.imageWidth = 1920;
    image.imageHeight.reset();
    EXPECT_EQ(ClipTitle::imageTitle(image), u"Image"_s);
    image.imageHeight = -5;
    EXPECT_EQ(ClipTitle::imageTitle(image), u"Image"_s);
}

struct TitleCase {
    const char* name;
    ClipSummary summary;
    QString title;
};

// Works on its own copy and returns it, so a table row can be built in a single expression. The
// auto parameter accepts any callable, including sized.
ClipSummary with(ClipSummary item, auto change)
{
    change(item);
    return item;
}

TEST(ClipTitleTest, TitleByKindAndContext)
{
    const auto sized = [](ClipSummary& item) {
        item.imageWidth = 640;
        item.imageHeight = 480;
    };
    // With context, a link or image takes its title from the preview, and a blank image preview
    // falls back to the size. Without context, a link prefers its source URL to the preview. A
    // mixed clip uses its preview only if that differs from the source title.
    const std::vector<TitleCase> cases = {
        { "text", summary(ClipKind::text, u"\n\n  Hello \t world  \nmore"_s), u"Hello world"_s },
        { "blank text", summary(ClipKind::text, u" \t\n "_s), u"Empty text"_s },
        { "image with context and text",
            with(summary(ClipKind::image, u"Caption line\nsecond"_s),
                [](ClipSummary& s) { s.hasContext = true; }),
            u"Caption line"_s },
        { "image with context and blank preview",
            with(summary(ClipKind::image, u"  "_s),
                [&](ClipSummary& s) {
                    s.hasContext = true;
                    sized(s);
                }),
            u"Image 640\u00D7480"_s },
        { "link with context",
            with(summary(ClipKind::url, u"Selected words"_s),
                [](ClipSummary& s) {
                    s.hasContext = true;
                    // Present on purpose: the selected words must win over a usable address.
                    s.sourceURL = u"https://example.com/"_s;
                }),
            u"Selected words"_s },
        { "link from source URL",
            with(summary(ClipKind::url, u"https://other.example/"_s),
                [](ClipSummary& s) { s.sourceURL = u"https://www.example.com/page?x=1"_s; }),
            u"example.com/page"_s },
        { "link from preview", summary(ClipKind::url, u"https://example.com/a"_s), u"example.com/a"_s },
        { "file path", summary(ClipKind::file, u"/home/ada/notes.txt"_s), u"notes.txt"_s },
        { "file name", summary(ClipKind::file, u"notes.txt"_s), u"notes.txt"_s },
        { "file without preview", summary(ClipKind::file, u""_s), u"File"_s },
        { "mixed preview is the source title",
            with(summary(ClipKind::mixed, u"Window title"_s),
                [&](ClipSummary& s) {
                    // The same text as the preview, so the preview says nothing of its own and the
                    // size is used.
                    s.sourceTitle = u"Window title"_s;
                    sized(s);
                }),
            u"Image 640\u00D7480"_s },
        { "mixed with its own text",
            with(summary(ClipKind::mixed, u"Own text\nline two"_s),
                [&](ClipSummary& s) {
                    // Differs from the preview here, so the preview's first line wins although a
                    // size is known.
                    s.sourceTitle = u"Window title"_s;
                    sized(s);
                }),
            u"Own text"_s },
        { "mixed with blank text", with(summary(ClipKind::mixed, u" "_s), sized), u"Image 640\u00D7480"_s },
    };
    for (const TitleCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ClipTitle::title(row.summary), row.title);
    }
}

} // namespace
} // namespace plim
