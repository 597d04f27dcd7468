/*
 * Sets up what the watcher tests share: a store with comments #1 and #2, and helpers that read
 * comments.md, tick a box and look up a status. The constructor leaves the watcher null; a derived
 * fixture calls makeWatcher() with its own event backend and then watch(). Ticked text is returned
 * rather than written, so the test decides how it reaches the disk.
 */
#pragma once

#include "app/commenting/ChecklistWatcher.h"
#include "comments/CommentStore.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimScheduler.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace plim::test {

// A comment store on a temporary folder with one session of two open comments, and a checklist
// watcher over it on virtual time; the folder events come from the test's choice of backend.
class ChecklistWatcherFixture : public ::testing::Test {
protected:
    ChecklistWatcherFixture()
    {
        store = std::make_unique<CommentStore>(temp.path() + QStringLiteral("/comments/"), clock);
        store->newSession(QStringLiteral("Review"));
        first = store->addComment(QStringLiteral("Fix the label"), target()).id;
        second = store->addComment(QStringLiteral("Align the icon"), target()).id;
    }

    void makeWatcher(FolderEvents& events)
    {
        watcher = std::make_unique<ChecklistWatcher>(*store, events, scheduler, clock);
        // One entry per report, so tests can count the reports as well as read their ids.
        watcher->setOnReconciled([this](const QStringList& ids) { reconciled.push_back(ids); });
    }

    static CommentTarget target()
    {
        CommentTarget target;
        target.app = QStringLiteral("Editor");
        target.role = QStringLiteral("AXButton");
        target.label = QStringLiteral("Save");
        target.frame = Rect { 10, 10, 80, 24 };
        return target;
    }

    // These two dereference what the store returns for its open session, so they must not be
    // called after closeSession().
    QString folder() const { return *store->sessionFolderURL(); }
    QString checklist() const { return *store->checklistURL(); }

    QByteArray checklistBytes() const
    {
        QFile file(checklist());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // comments.md with the box of the comment numbered `number` ticked, as a person would.
    QByteArray tickedChecklist(int number) const
    {
        QByteArray bytes = checklistBytes();
        // The trailing space keeps #1 from matching #10.
        const QByteArray box = "- [ ] #" + QByteArray::number(number) + " ";
        const auto at = bytes.indexOf(box);
        // Not an ASSERT, which needs a function returning void; hence the separate check before
        // the write.
        EXPECT_GE(at, 0) << bytes.constData();
        if (at >= 0) {
            // Index 3 of "- [ ] #" is the blank between the brackets.
            bytes[at + 3] = 'x';
        }
        return bytes;
    }

    CommentStatus statusOf(const QString& id) const
    {
        for (const auto& comment : store->session()->comments) {
            if (comment.id == id) {
                return comment.status;
            }
        }
        ADD_FAILURE() << "no comment " << id.toStdString();
        return CommentStatus::open;
    }

    // Members are destroyed in reverse order: the watcher goes before the store and scheduler it
    // was given, and the folder is removed last.
    QTemporaryDir temp;
    sim::SimClock clock;
    sim::SimScheduler scheduler { clock };
    std::unique_ptr<CommentStore> store;
    QString first;
    QString second;
    std::unique_ptr<ChecklistWatcher> watcher;
    std::vector<QStringList> reconciled;
};

} // namespace plim::test
