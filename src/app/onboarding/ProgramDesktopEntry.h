#pragma once

#include <QString>

namespace plim {

class Workspace;

// The program's desktop entry, which the guide's drag tile offers to the desktop as a launcher:
// the installed one when the desktop knows the program's id, else one written for this program
// file into `folder` (Name=Plim, Exec= the program by its absolute path, no field codes). An
// empty path when neither can be had. Main thread.
class ProgramDesktopEntry {
public:
    ProgramDesktopEntry() = delete;

    static inline const QString identifier = QStringLiteral("app.plim.Plim");

    static QString locate(const Workspace& workspace, const QString& programPath, const QString& folder);

    // What such an entry holds.
    static QByteArray contents(const QString& programPath);
};

} // namespace plim
