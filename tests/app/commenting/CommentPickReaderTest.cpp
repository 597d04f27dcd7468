#include "app/commenting/CommentPickReader.h"
#include "app/support/CaptureTestSupport.h"
#include "app/support/PlimSamples.h"
#include "capture/scrolling/RegionCapture.h"
#include "platform/sim/SimPlatform.h"

#include <gtest/gtest.h>

#include <vector>

namespace plim::test {
namespace {

    class CommentPickReaderTest : public ::testing::Test {
    protected:
        CommentPickReaderTest()
        {
            platform.screens().setScreens({ Screen { Rect { 0, 0, 1440, 900 }, Rect { 0, 0, 1440, 875 }, 1, 1 } });
        }

        ContextBuilder::Built built(const QString& text)
        {
            return ContextBuilder::Built { textPlim(text), std::nullopt, std::nullopt, std::nullopt, std::nullopt };
        }

        sim::SimPlatform platform;
        RegionCapture regionCapture { platform.screenCapture(), platform.clock(), platform.scheduler() };
        FakeContextSource contexts;
        ContextFormatter formatter = plimFormatter();
        std::vector<Permission> guides;
        std::vector<QString> toasts;
        CommentPickReader reader { CommentPickReader::Services {
            contexts, regionCapture, platform.screens(), platform.clock(), platform.scheduler(), formatter,
            [this](Permission permission) { guides.push_back(permission); },
            [this](const QString& text, ToastOverlay::Style) { toasts.push_back(text); } } };
        const CommentElementPick element { Point { 140, 212 }, Rect { 100, 200, 80, 24 }, true };
    };

    TEST_F(CommentPickReaderTest, ElementPickGivesTheTargetAndAScreenshot)
    {
        contexts.results.push_back(built(QStringLiteral("Save\n  the   file")));
        auto pending = reader.read(element);
        ASSERT_TRUE(pending);
        ASSERT_EQ(contexts.elementRequests.size(), 1u);
        EXPECT_TRUE(contexts.elementRequests[0].outlined);
        EXPECT_EQ(pending->target.app, QStringLiteral("Text Editor"));
        EXPECT_EQ(pending->target.frame, element.frame);
        EXPECT_EQ(pending->target.excerpt, QStringLiteral("Save the file"));
        EXPECT_TRUE(pending->target.context && pending->target.context->contains(QStringLiteral("Text Editor")));
        EXPECT_FALSE(pending->target.isRegion);

        ASSERT_TRUE(pending->image);
        platform.scheduler().advance(1);
        ASSERT_TRUE(pending->image->isDone());
        std::optional<QByteArray> png;
        pending->image->whenDone([&](const std::optional<QByteArray>& bytes) { png = bytes; });
        ASSERT_TRUE(png);
        EXPECT_TRUE(png->startsWith("\x89PNG"));
    }

    TEST_F(CommentPickReaderTest, FailuresAreToldAndGiveNothing)
    {
        contexts.results.push_back(ContextBuilder::BuildError::nothingReadable(std::nullopt));
        EXPECT_FALSE(reader.read(element));
        EXPECT_EQ(toasts, std::vector<QString> { QStringLiteral("Nothing to comment on there.") });

        contexts.results = { ContextBuilder::BuildError::notTrusted() };
        EXPECT_FALSE(reader.read(element));
        EXPECT_EQ(guides, std::vector<Permission> { Permission::accessibility });

        // A target whose centre is on no screen cannot be photographed.
        toasts.clear();
        EXPECT_FALSE(reader.read(CommentElementPick { Point {}, Rect { 5000, 5000, 10, 10 }, false }));
        EXPECT_EQ(toasts, std::vector<QString> {
            QStringLiteral("Couldn't capture that target. Check Screen Recording and try again.") });

        toasts.clear();
        platform.permissions().setScreenCaptureGranted(false);
        EXPECT_FALSE(reader.read(element));
        EXPECT_EQ(toasts.size(), 1u);
    }

    TEST_F(CommentPickReaderTest, RegionWithoutContextStillGivesARegionTarget)
    {
        auto pending = reader.read(CommentRegionPick { Rect { 10, 10, 200, 100 }, Rect { 0, 0, 300, 200 } });
        ASSERT_TRUE(pending);
        EXPECT_TRUE(pending->target.isRegion);
        EXPECT_EQ(pending->target.role, QStringLiteral("Region"));
        EXPECT_EQ(pending->target.app, QStringLiteral("Unknown app"));
        EXPECT_FALSE(pending->target.context);
    }

    TEST(CommentExcerptTest, WhiteSpaceCollapsesAndLongTextIsCut)
    {
        EXPECT_EQ(CommentPickReader::excerpt(QStringLiteral(" a \n\t b ")), QStringLiteral(" a b "));
        EXPECT_FALSE(CommentPickReader::excerpt(QStringLiteral(" \n ")));
        const auto cut = CommentPickReader::excerpt(QString(250, u'x'));
        ASSERT_TRUE(cut);
        EXPECT_EQ(cut->size(), 200);
        EXPECT_TRUE(cut->endsWith(QChar(0x2026)));
    }

} // namespace
} // namespace plim::test
