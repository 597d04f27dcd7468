// Engines are started once and lent out again, one borrower at a time, and what is kept of them
// stays bounded: how many wait, how long each one is used, and how long they wait when no
// picture comes.
#include "search/TesseractEngines.h"
#include "search/TesseractTextRecognizer.h"

#include "RenderedPicture.h"

#include "platform/sim/SimPlatform.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace plim {
namespace {

std::unique_ptr<TesseractEngines::Lease> lend(TesseractEngines& engines)
{
    QString failure;
    std::unique_ptr<TesseractEngines::Lease> lease = engines.take(&failure);
    EXPECT_TRUE(lease) << failure.toStdString();
    return lease;
}

TEST(TesseractEngines, AreStartedOnceLentOneAtATimeAndKeptWithinBounds)
{
    TesseractEngines engines({});
    for (int i = 0; i < 5; ++i) {
        lend(engines);
    }
    EXPECT_EQ(engines.startedCount(), 1);
    EXPECT_EQ(engines.idleCount(), 1);

    // Three at once: three engines, of which two wait for the next picture.
    {
        std::vector<std::unique_ptr<TesseractEngines::Lease>> held;
        for (int i = 0; i < 3; ++i) {
            held.push_back(lend(engines));
        }
        EXPECT_EQ(&held[0]->engine() == &held[1]->engine(), false);
        EXPECT_EQ(engines.idleCount(), 0);
    }
    EXPECT_EQ(engines.startedCount(), 3);
    EXPECT_EQ(engines.idleCount(), TesseractEngines::keptIdle);

    // An engine stopped half-way is not lent again.
    engines.releaseIdle();
    lend(engines)->discard();
    EXPECT_EQ(engines.idleCount(), 0);

    // After its share of pictures an engine is started anew.
    const std::int64_t before = engines.startedCount();
    for (int i = 0; i < TesseractEngines::picturesPerEngine; ++i) {
        lend(engines);
    }
    EXPECT_EQ(engines.startedCount(), before + 1);
    EXPECT_EQ(engines.idleCount(), 0);
    lend(engines);
    EXPECT_EQ(engines.startedCount(), before + 2);
}

TEST(TesseractEngines, UnusableLanguagesStartNoEngine)
{
    for (const auto& [languages, reason] : { std::pair { QStringList { u"zzz"_qs }, u"the recognition data for \"zzz\" is not installed"_qs },
             std::pair { QStringList { u"../eng"_qs }, u"unusable recognition language \"../eng\""_qs } }) {
        TesseractEngines engines(languages);
        QString failure;
        EXPECT_EQ(engines.take(&failure), nullptr);
        EXPECT_EQ(failure, reason);
        EXPECT_EQ(engines.startedCount(), 0);
    }
}

// The program's recognizer keeps its engine between pictures, and lets it go once no picture has
// come for a minute.
TEST(TesseractEngines, TheRecognizerKeepsItsEngineUntilRecognitionGoesQuiet)
{
    sim::SimPlatform platform;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"label.png"_qs);
    ASSERT_TRUE(test::renderedText({ u"Quarterly report"_qs }, { 700, 120 }).save(path, "PNG"));
    TesseractTextRecognizer recognizer(platform.scheduler());
    std::vector<QString> read;
    const auto recognise = [&] {
        recognizer.recognize(path, [&](TextRecognizer::Result result) { read.push_back(result.text.value_or(u"<failed>"_qs)); });
        platform.scheduler().advance(0);
    };

    recognise();
    recognise();
    EXPECT_EQ(read, (std::vector<QString> { u"Quarterly report"_qs, u"Quarterly report"_qs }));
    EXPECT_EQ(recognizer.engines().startedCount(), 1);
    EXPECT_EQ(recognizer.engines().idleCount(), 1);

    platform.scheduler().advance(TesseractTextRecognizer::idleSeconds - 1);
    recognise(); // the wait starts again
    platform.scheduler().advance(TesseractTextRecognizer::idleSeconds - 1);
    EXPECT_EQ(recognizer.engines().idleCount(), 1);
    platform.scheduler().advance(1);
    EXPECT_EQ(recognizer.engines().idleCount(), 0);
    EXPECT_EQ(recognizer.engines().startedCount(), 1);
}

} // namespace
} // namespace plim
