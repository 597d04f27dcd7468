/*
 * Reads, writes and probes files directly through Qt, bypassing the store, so a test can check
 * what was saved or plant a file of its own, and builds a sample comment target.
 */
#include "CommentStoreFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace plim::test {

std::optional<QByteArray> CommentStoreFixture::contents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

void CommentStoreFixture::put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

bool CommentStoreFixture::exists(const QString& path)
{
    // exists() follows a link, so a dangling one counts as present through the second test.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

CommentTarget CommentStoreFixture::button(const QString& label)
{
    CommentTarget target;
    target.app = QStringLiteral("Editor");
    target.role = QStringLiteral("AXButton");
    target.label = label;
    target.frame = Rect(100, 200, 80, 24);
    return target;
}

} // namespace plim::test
