#pragma once

// The final checks every two-step paste road shares, whatever application took the paste: the
// text landed once with one picture after it, and at the end text and picture are back on the
// clipboard together, the picture being the one pasted.
#include "PlimProgramFixture.h"

#include <QImage>

#include <string>

namespace plim::test {

// `text` is what the application holds, with the picture at `pictureAt` (negative: none found).
// The plim's text must be there once, its end marker once, and the picture after that end.
inline void expectTextOnceThenPicture(const QString& text, qsizetype pictureAt, const std::string& shown)
{
    EXPECT_EQ(text.count(QStringLiteral("[Context]")), 1) << shown;
    EXPECT_EQ(text.count(QStringLiteral("[/Context]")), 1) << shown;
    const qsizetype textEnd = text.indexOf(QStringLiteral("[/Context]"));
    EXPECT_TRUE(textEnd >= 0 && pictureAt > textEnd) << "the picture is not after the text: " << shown;
}

// Waits up to `milliseconds` until the clipboard offers text and picture together again, and
// checks that its text is `plim`; the clipboard's picture, null when there is none. `context`
// goes with a failure.
inline QImage expectTextAndPictureBackOnTheClipboard(
    const QString& plim, int milliseconds, const std::string& context = {})
{
    QStringList targets;
    EXPECT_TRUE(waitFor(
        [&] {
            targets = clipboardTargets();
            return targets.contains(QStringLiteral("image/png")) && targets.contains(QStringLiteral("UTF8_STRING"));
        },
        milliseconds))
        << "the clipboard offers: " << targets.join(u' ').toStdString() << context;
    EXPECT_EQ(QString::fromUtf8(clipboardOut(QStringLiteral("UTF8_STRING"))), plim);
    QImage restored;
    EXPECT_TRUE(restored.loadFromData(clipboardOut(QStringLiteral("image/png")), "PNG"))
        << "the clipboard's picture is no PNG";
    return restored;
}

// The picture the application shows is the one on the clipboard.
inline void expectSamePicture(const QImage& pasted, const QImage& restored)
{
    ASSERT_FALSE(pasted.isNull());
    ASSERT_FALSE(restored.isNull());
    EXPECT_EQ(pasted.size(), restored.size());
    EXPECT_EQ(pasted.convertToFormat(QImage::Format_RGB32), restored.convertToFormat(QImage::Format_RGB32))
        << "the application shows another picture than the plim's";
}

} // namespace plim::test
