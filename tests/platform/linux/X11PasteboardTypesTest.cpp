/*
 * Checks both halves of a paste from another X11 program: which targets to ask the selection's
 * owner for, in order of preference, and how the bytes of the reply become pasteboard data. The
 * second half depends on the pasteboard type and on the type the owner replied with, since the
 * same text may arrive as UTF-8, Latin-1 or UTF-16.
 */
#include "platform/linux/X11PasteboardTypes.h"

#include <gtest/gtest.h>

#include <optional>

namespace plim {
namespace {

const QString plainText = QStringLiteral("public.utf8-plain-text");
const QString html = QStringLiteral("public.html");
const QString png = QStringLiteral("public.png");

TEST(X11PasteboardTypes, PlainTextIsAskedForAsUTF8FirstEverythingElseByItsFormat)
{
    EXPECT_EQ(X11PasteboardTypes::selectionTargets(plainText, QStringLiteral("text/plain")),
        QStringList({ "UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "TEXT" }));
    // A format that names its charset goes first, and the targets that leave the encoding open are
    // not asked for.
    EXPECT_EQ(X11PasteboardTypes::selectionTargets(plainText, QStringLiteral("text/plain;charset=utf-8")),
        QStringList({ "text/plain;charset=utf-8", "UTF8_STRING" }));
    EXPECT_EQ(X11PasteboardTypes::selectionTargets(html, QStringLiteral("text/html")),
        QStringList({ "text/html" }));
    // The target is the format handed in, not one derived from the pasteboard type: image/heif is
    // kept although the type says heic.
    EXPECT_EQ(
        X11PasteboardTypes::selectionTargets(QStringLiteral("public.heic"), QStringLiteral("image/heif")),
        QStringList({ "image/heif" }));
}

// Writes each UTF-16 unit as two bytes, so "é" (U+00E9) becomes 00 e9 in big-endian order and e9
// 00 in little-endian, optionally after a byte order mark.
QByteArray utf16(const QString& text, bool bigEndian, bool withMark)
{
    QByteArray out;
    if (withMark) {
        out = bigEndian ? QByteArray("\xfe\xff") : QByteArray("\xff\xfe");
    }
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xff);
        out.append(bigEndian ? high : low);
        out.append(bigEndian ? low : high);
    }
    return out;
}

TEST(X11PasteboardTypes, DataFromTheOwnerBecomesWhatThePasteboardCarries)
{
    const QString page = QStringLiteral("<p>café ✓</p>");
    // The length is given because the data holds NUL bytes, at which a QByteArray made from the
    // bare literal would end.
    const QByteArray picture("\x89PNG\r\n\x1a\n\0\0", 10);
    const struct {
        const char* name;
        QString type;
        QByteArray replyType;
        QByteArray data;
        // No value means that the reply cannot be used, as for compound text; that differs from
        // empty data.
        std::optional<QByteArray> expected;
    } cases[] = {
        { "utf8", plainText, "UTF8_STRING", "caf\xc3\xa9", QByteArray("caf\xc3\xa9") },
        { "trailingNul", plainText, "UTF8_STRING", QByteArray("text\0", 5), QByteArray("text") },
        { "latin1", plainText, "STRING", "caf\xe9", QByteArray("caf\xc3\xa9") },
        { "compoundText", plainText, "COMPOUND_TEXT", "\x1b%Gx", std::nullopt },
        { "htmlUtf8", html, "text/html", page.toUtf8(), page.toUtf8() },
        { "htmlUtf16LittleWithMark", html, "text/html", utf16(page, false, true), page.toUtf8() },
        { "htmlUtf16BigWithMark", html, "text/html", utf16(page, true, true), page.toUtf8() },
        { "htmlUtf16LittleBare", html, "text/html", utf16(page, false, false), page.toUtf8() },
        { "htmlUtf16BigBare", html, "text/html", utf16(page, true, false), page.toUtf8() },
        { "pictureAsItCame", png, "image/png", picture, picture },
    };
    // In the cases without a mark, only the bytes themselves can tell the order: "<" is 3c 00 or
    // 00 3c.
    for (const auto& c : cases) {
        EXPECT_EQ(X11PasteboardTypes::fromSelection(c.type, c.replyType, c.data), c.expected) << c.name;
    }
}

} // namespace
} // namespace plim
