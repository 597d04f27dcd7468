#pragma once

#include "model/Error.h"

namespace plim {

// A search ended early because its stop was requested (a newer search took its place): it
// answers nothing, and nothing of it is left behind.
class SearchStopped : public Error {
public:
    SearchStopped()
        : Error(QStringLiteral("the search was stopped"))
    {
    }
};

} // namespace plim
