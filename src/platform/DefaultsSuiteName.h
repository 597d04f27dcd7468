#pragma once

#include <QString>

namespace plim {

// Whether a user-defaults suite of this name may be opened. Refused are names that could not
// be a file of their own in the settings folder (empty, ".", "..", a path separator, NUL, a
// leading dot) and the names of domains that are not suites: the global domain
// "NSGlobalDomain" and the program's own domain "app.plim.Plim", which is the standard store.
// Every backend asks this one function, so they refuse the same names.
bool isAcceptableDefaultsSuiteName(const QString& name);

} // namespace plim
