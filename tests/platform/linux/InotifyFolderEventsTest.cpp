/*
 * Checks the folder watcher against real changes in a temporary directory. Each test starts a
 * watch whose callback raises a shared counter, changes files on disk, runs the event loop so that
 * notices arrive, and compares the counter. The token returned by watch() keeps the watch going,
 * so resetting it must end the calls.
 */
#include "platform/linux/InotifyFolderEvents.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

namespace plim::test {
namespace {

    class InotifyFolderEventsTest : public ::testing::Test {
    protected:
        void deliver()
        {
            // processEvents() returns without waiting for new events, so several turns let work
            // posted during one turn run in a later one.
            for (int turn = 0; turn < 20; ++turn) {
                QCoreApplication::processEvents();
            }
        }

        void write(const QString& name, const QByteArray& bytes)
        {
            QFile file(temp.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }

        QTemporaryDir temp;
        InotifyFolderEvents events;
        int calls = 0;
    };

    TEST_F(InotifyFolderEventsTest, WritesRenamesAndRemovalsInTheFolderAreReported)
    {
        write(QStringLiteral("notes.md"), "a");
        auto token = events.watch(temp.path(), [this] { ++calls; });
        ASSERT_TRUE(token.isActive());
        deliver();
        EXPECT_EQ(calls, 0);

        // The order matters, since each change works on what the one before it left: overwrite,
        // replace by renaming, remove, create again. One change may raise several events, so the
        // loop asks for more calls than before and not for an exact number.
        const std::function<void()> changes[] = {
            [&] { write(QStringLiteral("notes.md"), "b"); },
            [&] {
                write(QStringLiteral("notes.md.tmp"), "c");
                QFile::remove(temp.filePath(QStringLiteral("notes.md")));
                QFile::rename(temp.filePath(QStringLiteral("notes.md.tmp")),
                    temp.filePath(QStringLiteral("notes.md")));
            },
            [&] { QFile::remove(temp.filePath(QStringLiteral("notes.md"))); },
            [&] { write(QStringLiteral("notes.md"), "d"); },
        };
        for (std::size_t i = 0; i < std::size(changes); ++i) {
            const int before = calls;
            changes[i]();
            deliver();
            EXPECT_GT(calls, before) << "change " << i;
        }

        // Stopping is final.
        token.reset();
        const int before = calls;
        write(QStringLiteral("notes.md"), "e");
        deliver();
        EXPECT_EQ(calls, before);
    }

    TEST_F(InotifyFolderEventsTest, MissingFolderIsNotWatched)
    {
        auto token = events.watch(temp.filePath(QStringLiteral("absent")), [this] { ++calls; });
        EXPECT_FALSE(token.isActive());
        QFile file(temp.filePath(QStringLiteral("plain")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        // The path exists here but is a plain file, which must be refused like a missing folder.
        EXPECT_FALSE(events.watch(file.fileName(), [this] { ++calls; }).isActive());
    }

} // namespace
} // namespace plim::test
