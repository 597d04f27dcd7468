#include "app/history/FileIcon.h"

#include "app/foundation/SymbolImage.h"
#include "platform/Workspace.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QStyle>

namespace plim {

namespace {

const QString plainData = QStringLiteral("application/octet-stream");

} // namespace

QString fileContentType(const QString& name)
{
    const QString last = name.section(u'/', -1);
    const qsizetype dot = last.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : last.mid(dot + 1);
    if (extension.isEmpty()) {
        return plainData;
    }
    // Only the extension speaks, never the file's contents: the file may be gone or elsewhere.
    const QMimeType type
        = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + extension, QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name() : plainData;
}

QIcon fileIcon(const QString& name, const Workspace& workspace)
{
    const QString type = fileContentType(name);
    QIcon icon = workspace.iconForContentType(type);
    if (icon.isNull() && type != plainData) {
        icon = workspace.iconForContentType(plainData);
    }
    if (icon.isNull()) {
        icon = SymbolImage::icon(QStringLiteral("doc"));
    }
    if (icon.isNull()) {
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    }
    return icon;
}

} // namespace plim
