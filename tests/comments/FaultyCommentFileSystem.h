#pragma once

#include "comments/LocalCommentFileSystem.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace plim::test {

// The local file system with a failure injected where a test asks: at the n-th operation, or at
// every operation of one kind on a path with a given ending. Records every operation it was asked
// for (the failing one included), so a test can count the steps of a store operation and then
// fail each in turn. Looking at an entry (entryKind) never fails and is not recorded.
class FaultyCommentFileSystem final : public CommentFileSystem {
public:
    enum class Operation {
        makeFolders,
        makeFolderExclusively,
        folderEntries,
        readFile,
        writeFile,
        copyFile,
        removeFile,
        removeFolderTree,
    };

    struct Call {
        Operation operation;
        QString path;
    };

    static constexpr int injectedErrorCode = 5; // EIO

    // The step with this index (0 = the first operation after the last reset) fails.
    void failAtStep(int index) { m_failingStep = index; }
    // Every operation of this kind on a path ending with `pathEnding` fails.
    void failWhen(Operation operation, const QString& pathEnding)
    {
        m_failingOperation = operation;
        m_failingPathEnding = pathEnding;
    }
    // Runs right before the operation itself (after the failure check): lets a test make
    // something appear in between, as another program would.
    void beforeEach(std::function<void(const Call&)> hook) { m_hook = std::move(hook); }
    // Clears the record and every injected failure.
    void reset();

    const QList<Call>& calls() const { return m_calls; }
    int stepCount() const { return int(m_calls.size()); }
    bool didFail() const { return m_failed; }

    FileEntryKind entryKind(const QString& path) override { return m_local.entryKind(path); }
    void makeFolders(const QString& path) override;
    bool makeFolderExclusively(const QString& path) override;
    QStringList folderEntries(const QString& path) override;
    QByteArray readFile(const QString& path) override;
    void writeFile(const QString& path, const QByteArray& bytes) override;
    void copyFile(const QString& source, const QString& destination) override;
    void removeFile(const QString& path) override;
    void removeFolderTree(const QString& path) override;

private:
    void step(Operation operation, const QString& path);

    LocalCommentFileSystem m_local;
    QList<Call> m_calls;
    std::optional<int> m_failingStep;
    std::optional<Operation> m_failingOperation;
    QString m_failingPathEnding;
    std::function<void(const Call&)> m_hook;
    bool m_failed = false;
};

} // namespace plim::test
