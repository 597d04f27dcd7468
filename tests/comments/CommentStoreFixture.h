#pragma once

#include "FaultyCommentFileSystem.h"
#include "PrintQt.h"
#include "comments/CommentStore.h"
#include "platform/sim/SimClock.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace plim::test {

// 2025-03-04 09:15:00 UTC, the start of the sessions in the examples.
inline constexpr double march4At0915 = 1741079700;

// A comment store on a fresh temporary folder, with a clock that moves only when told and a file
// system that fails where a test asks. Folder names use UTC.
class CommentStoreFixture : public ::testing::Test {
protected:
    CommentStoreFixture()
    {
        clock.setNow(Date { march4At0915 });
        store = std::make_unique<CommentStore>(root(), clock, files, QTimeZone::utc());
    }

    QString root() const { return temp.path() + QStringLiteral("/comments/"); }
    QString folderOf(const CommentSession& session) const { return root() + session.id + u'/'; }

    // The bytes of a file, none when it cannot be read.
    static std::optional<QByteArray> contents(const QString& path);
    static void put(const QString& path, const QByteArray& bytes);
    static bool exists(const QString& path);

    // A button target in an app called Editor.
    static CommentTarget button(const QString& label = QStringLiteral("Save"));
    static QByteArray png(char marker = 'a') { return QByteArray("\x89PNG\r\n\x1a\n") + marker; }

    QTemporaryDir temp;
    sim::SimClock clock;
    FaultyCommentFileSystem files;
    std::unique_ptr<CommentStore> store;
};

} // namespace plim::test
