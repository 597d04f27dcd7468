/*
 * Puts a checkpoint in front of the real file system: each forwarded operation first goes through
 * step, which records the call, may throw, and otherwise runs the hook. The local file system is
 * touched only after step returns, so an injected failure leaves the disk untouched by that
 * operation. The record doubles as the step counter, so reset also restarts the numbering at 0.
 */
#include "FaultyCommentFileSystem.h"

namespace plim::test {

void FaultyCommentFileSystem::reset()
{
    m_calls.clear();
    m_failingStep.reset();
    m_failingOperation.reset();
    m_failingPathEnding.clear();
    m_hook = nullptr;
    m_failed = false;
}

void FaultyCommentFileSystem::step(Operation operation, const QString& path)
{
    const Call call { operation, path };
    // Evaluated before the call is appended, so the size is this call's own index: with two calls
    // recorded, failAtStep(2) hits the third.
    const bool failsHere = (m_failingStep && *m_failingStep == int(m_calls.size()))
        || (m_failingOperation && *m_failingOperation == operation && path.endsWith(m_failingPathEnding));
    m_calls.append(call);
    if (failsHere) {
        m_failed = true;
        throw CommentFileError(QStringLiteral("injected failure at ") + path, injectedErrorCode);
    }
    if (m_hook) {
        m_hook(call);
    }
}

void FaultyCommentFileSystem::makeFolders(const QString& path)
{
    step(Operation::makeFolders, path);
    m_local.makeFolders(path);
}

bool FaultyCommentFileSystem::makeFolderExclusively(const QString& path)
{
    step(Operation::makeFolderExclusively, path);
    return m_local.makeFolderExclusively(path);
}

QStringList FaultyCommentFileSystem::folderEntries(const QString& path)
{
    step(Operation::folderEntries, path);
    return m_local.folderEntries(path);
}

QByteArray FaultyCommentFileSystem::readFile(const QString& path)
{
    step(Operation::readFile, path);
    return m_local.readFile(path);
}

void FaultyCommentFileSystem::writeFile(const QString& path, const QByteArray& bytes)
{
    step(Operation::writeFile, path);
    m_local.writeFile(path, bytes);
}

void FaultyCommentFileSystem::copyFile(const QString& source, const QString& destination)
{
    // Only the destination is recorded and matched, so failWhen cannot single out a copy by its
    // source.
    step(Operation::copyFile, destination);
    m_local.copyFile(source, destination);
}

void FaultyCommentFileSystem::removeFile(const QString& path)
{
    step(Operation::removeFile, path);
    m_local.removeFile(path);
}

void FaultyCommentFileSystem::removeFolderTree(const QString& path)
{
    step(Operation::removeFolderTree, path);
    m_local.removeFolderTree(path);
}

} // namespace plim::test
