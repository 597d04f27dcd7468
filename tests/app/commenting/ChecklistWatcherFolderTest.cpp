#include "ChecklistWatcherFixture.h"

#include "platform/linux/InotifyFolderEvents.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <functional>
#include <ostream>

namespace plim::test {
namespace {

    // How another program writes the ticked comments.md.
    struct TickStyle {
        const char* name;
        std::function<void(const QString& path, const QByteArray& bytes)> write;
    };

    void PrintTo(const TickStyle& style, std::ostream* out)
    {
        *out << style.name;
    }

    void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    const TickStyle tickStyles[] = {
        { "RenameOver",
            [](const QString& path, const QByteArray& bytes) {
                // Editors and agents write a new copy and rename it over the old file.
                const QString copy = path + QStringLiteral(".tmp");
                writeFile(copy, bytes);
                ASSERT_EQ(::rename(QFile::encodeName(copy).constData(),
                              QFile::encodeName(path).constData()),
                    0);
            } },
        { "InPlace", writeFile },
        { "DeleteAndRecreate",
            [](const QString& path, const QByteArray& bytes) {
                ASSERT_TRUE(QFile::remove(path));
                writeFile(path, bytes);
            } },
    };

    // The watcher over inotify on a real folder; the debounce still runs on virtual time.
    class ChecklistWatcherFolderTest : public ChecklistWatcherFixture,
                                       public ::testing::WithParamInterface<TickStyle> {
    protected:
        ChecklistWatcherFolderTest()
        {
            makeWatcher(events);
            watcher->watch(folder());
        }

        // The kernel queues the events during the write; the event loop hands them over on its
        // next turns.
        void deliverEvents()
        {
            for (int turn = 0; turn < 100 && !watcher->isFirePending(); ++turn) {
                QCoreApplication::processEvents();
            }
        }

        InotifyFolderEvents events;
    };

    TEST_P(ChecklistWatcherFolderTest, EachTickReachesTheStoreOnce)
    {
        GetParam().write(checklist(), tickedChecklist(2));
        deliverEvents();
        ASSERT_TRUE(watcher->isFirePending());
        scheduler.advance(0.25);
        ASSERT_EQ(reconciled.size(), 1u);
        EXPECT_EQ(reconciled[0], QStringList { second });
        EXPECT_EQ(statusOf(second), CommentStatus::done);

        // The store's rewrite of comments.md and any late events of the same write come back as
        // the program's own.
        deliverEvents();
        scheduler.advance(1);
        EXPECT_EQ(reconciled.size(), 1u);

        // A second tick by the same road is seen too: the watch survived the rename or delete.
        GetParam().write(checklist(), tickedChecklist(1));
        deliverEvents();
        scheduler.advance(0.25);
        ASSERT_EQ(reconciled.size(), 2u);
        EXPECT_EQ(reconciled[1], QStringList { first });
    }

    INSTANTIATE_TEST_SUITE_P(Styles, ChecklistWatcherFolderTest, ::testing::ValuesIn(tickStyles),
        [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace plim::test
