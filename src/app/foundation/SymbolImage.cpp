#include "app/foundation/SymbolImage.h"

#include <map>

namespace plim {

QString SymbolImage::themeIconName(const QString& symbolName)
{
    static const std::map<QString, QString> names {
        { QStringLiteral("doc"), QStringLiteral("text-x-generic") },
        { QStringLiteral("doc.text"), QStringLiteral("text-x-generic") },
        { QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy") },
        { QStringLiteral("photo"), QStringLiteral("image-x-generic") },
        { QStringLiteral("link"), QStringLiteral("insert-link") },
        { QStringLiteral("safari"), QStringLiteral("web-browser") },
        { QStringLiteral("globe"), QStringLiteral("web-browser") },
        { QStringLiteral("folder"), QStringLiteral("folder") },
        { QStringLiteral("square.stack"), QStringLiteral("package-x-generic") },
        { QStringLiteral("square.stack.3d.up"), QStringLiteral("package-x-generic") },
        { QStringLiteral("trash"), QStringLiteral("user-trash") },
        { QStringLiteral("arrow.down.to.line"), QStringLiteral("edit-paste") },
        { QStringLiteral("magnifyingglass"), QStringLiteral("edit-find") },
        { QStringLiteral("gearshape"), QStringLiteral("preferences-system") },
        { QStringLiteral("app"), QStringLiteral("application-x-executable") },
    };
    const auto found = names.find(symbolName);
    return found != names.end() ? found->second : symbolName;
}

QIcon SymbolImage::icon(const QString& symbolName)
{
    return QIcon::fromTheme(themeIconName(symbolName));
}

} // namespace plim
