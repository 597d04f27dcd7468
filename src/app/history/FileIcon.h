#pragma once

#include <QIcon>
#include <QString>

namespace plim {

class Workspace;

// The icon the desktop shows for a file of this name: the content type its extension stands
// for (the part after the last dot of the last path component), else plain data, as the
// workspace draws it from the icon theme. Never rejects a name and always gives a picture: where
// the theme has no icon for the type, that of plain data, else a generic document symbol.
QIcon fileIcon(const QString& name, const Workspace& workspace);

// The content type fileIcon asks the icon of; "application/octet-stream" for an unknown
// extension or none.
QString fileContentType(const QString& name);

} // namespace plim
