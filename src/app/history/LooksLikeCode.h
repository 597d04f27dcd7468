#pragma once

#include <QStringView>

namespace plim {

// Whether a text preview sets its text as code: it holds one of the markers that code, markup and
// stack traces carry ("{", "}", ";", "=>", "func ", "def ", "</", "Traceback", "Error:", " && ",
// "--"), anywhere, matching case. Pure.
bool looksLikeCode(QStringView text);

} // namespace plim
