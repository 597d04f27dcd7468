#include "app/commenting/CommentRowView.h"
#include "app/commenting/CommentThumbnail.h"
#include "app/commenting/CommentThumbnailCache.h"
#include "app/kit/KitTestSupport.h"
#include "platform/sim/SimPlatform.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace plim::test {
namespace {

    // Screenshots in a temporary folder and one cache on the simulated scheduler, whose
    // background work runs only when the test lets time pass.
    class CommentThumbnailCacheTest : public ::testing::Test {
    protected:
        QString picture(const QString& name, QSize size, QColor color)
        {
            QImage image(size, QImage::Format_RGB32);
            image.fill(color);
            const QString path = QDir(temp.path()).filePath(name);
            EXPECT_TRUE(image.save(path, "PNG"));
            return path;
        }

        QString bytes(const QString& name, const QByteArray& data)
        {
            const QString path = QDir(temp.path()).filePath(name);
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(data);
            return path;
        }

        // What a load answered, once the background and the main queue have run.
        std::optional<QImage> load(const QString& path)
        {
            std::optional<std::optional<QImage>> answer;
            cache.load(path, [&](std::optional<QImage> picture) { answer = std::move(picture); });
            EXPECT_FALSE(answer) << "answers come on a later turn";
            platform.scheduler().runUntilIdle();
            EXPECT_TRUE(answer) << "no answer";
            return answer ? *answer : std::nullopt;
        }

        QTemporaryDir temp;
        sim::SimPlatform platform;
        CommentThumbnailCache cache { platform.scheduler() };
    };

    TEST_F(CommentThumbnailCacheTest, DecodesOnceSmallAndServesTheSamePictureAfterwards)
    {
        const QString wide = picture(QStringLiteral("01.png"), QSize(1600, 400), Qt::darkCyan);
        EXPECT_FALSE(cache.cached(wide));

        const std::optional<QImage> first = load(wide);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->size(), QSize(128, 32)) << "the longer side is 128 pixels, proportions kept";
        EXPECT_EQ(cache.decodeCount(), 1);
        ASSERT_TRUE(cache.cached(wide));

        // The file is replaced at the same path: the cache still answers the first picture,
        // without decoding again.
        picture(QStringLiteral("01.png"), QSize(64, 64), Qt::red);
        const std::optional<QImage> again = load(wide);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->size(), QSize(128, 32));
        EXPECT_EQ(again->pixelColor(10, 10), QColor(Qt::darkCyan));
        EXPECT_EQ(cache.decodeCount(), 1);
    }

    TEST_F(CommentThumbnailCacheTest, WhatIsNoPictureIsNotKeptAndIsTriedAgain)
    {
        struct Case {
            const char* name;
            QString path;
        };
        const Case cases[] = {
            { "missing", QDir(temp.path()).filePath(QStringLiteral("gone.png")) },
            { "not a picture", bytes(QStringLiteral("text.png"), "these are words, not pixels") },
            { "cut short", bytes(QStringLiteral("short.png"), QByteArray("\x89PNG\r\n\x1a\n", 8)) },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const int before = cache.decodeCount();
            EXPECT_FALSE(load(c.path));
            EXPECT_FALSE(cache.cached(c.path));
            EXPECT_FALSE(load(c.path));
            EXPECT_EQ(cache.decodeCount(), before + 2) << "a failure is not remembered";
        }

        // Once a real picture is there, the next request shows it.
        const QString late = cases[0].path;
        picture(QStringLiteral("gone.png"), QSize(40, 30), Qt::blue);
        ASSERT_TRUE(load(late));
        EXPECT_TRUE(cache.cached(late));
    }

    TEST_F(CommentThumbnailCacheTest, RequestsWhileDecodingShareTheOneDecode)
    {
        const QString path = picture(QStringLiteral("02.png"), QSize(300, 200), Qt::darkGreen);
        std::vector<std::optional<QImage>> answers;
        for (int index = 0; index < 3; ++index) {
            cache.load(path, [&](std::optional<QImage> picture) { answers.push_back(std::move(picture)); });
        }
        platform.scheduler().runUntilIdle();
        ASSERT_EQ(answers.size(), 3u);
        for (const auto& answer : answers) {
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->size(), QSize(128, 85));
        }
        EXPECT_EQ(cache.decodeCount(), 1);
    }

    TEST_F(CommentThumbnailCacheTest, RowsMadeAgainShowTheKeptPictureAtOnce)
    {
        const QString path = picture(QStringLiteral("03.png"), QSize(80, 24), Qt::darkCyan);
        test::KitPreferences preferences;
        KitMotion motion { platform.clock(), platform.scheduler().main(), preferences };
        Comment comment;
        comment.id = QStringLiteral("c1");
        comment.number = 1;
        comment.text = QStringLiteral("Look here");

        {
            CommentRowView first(comment, path, cache, motion);
            EXPECT_FALSE(first.hasThumbnail()) << "nothing is decoded while the row is made";
            platform.scheduler().runUntilIdle();
            EXPECT_TRUE(first.hasThumbnail());
        }
        // The panel rebuilds its rows after every change: the new row has the picture before
        // any background work runs, and nothing is decoded again.
        CommentRowView second(comment, path, cache, motion);
        EXPECT_TRUE(second.hasThumbnail());
        EXPECT_EQ(cache.decodeCount(), 1);

        // A row that goes away before its picture is decoded is not called back.
        const QString other = picture(QStringLiteral("04.png"), QSize(80, 24), Qt::darkRed);
        {
            CommentRowView gone(comment, other, cache, motion);
        }
        platform.scheduler().runUntilIdle();
        EXPECT_TRUE(cache.cached(other));

        // Without a picture file, the row has no thumbnail box at all.
        CommentRowView bare(comment, std::nullopt, cache, motion);
        EXPECT_EQ(bare.thumbnail(), nullptr);
        EXPECT_FALSE(bare.hasThumbnail());
    }

} // namespace
} // namespace plim::test
