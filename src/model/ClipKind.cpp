/*
 * Maps each clip kind to its fixed display name and symbol name.
 */
#include "model/ClipKind.h"

namespace plim {

QString title(ClipKind kind)
{
    switch (kind) {
    case ClipKind::text:
        return QStringLiteral("Text");
    case ClipKind::image:
        return QStringLiteral("Image");
    case ClipKind::url:
        return QStringLiteral("Link");
    case ClipKind::file:
        return QStringLiteral("File");
    case ClipKind::mixed:
        return QStringLiteral("Mixed");
    }
    // Reached only by a value outside the enumeration, which yields a null string. Having no
    // default case lets compilers warn when a new kind is not handled here or in symbol().
    return {};
}

QString symbol(ClipKind kind)
{
    switch (kind) {
    case ClipKind::text:
        return QStringLiteral("text.alignleft");
    case ClipKind::image:
        return QStringLiteral("photo");
    case ClipKind::url:
        return QStringLiteral("link");
    case ClipKind::file:
        return QStringLiteral("doc");
    case ClipKind::mixed:
        return QStringLiteral("square.stack.3d.up");
    }
    return {};
}

} // namespace plim
