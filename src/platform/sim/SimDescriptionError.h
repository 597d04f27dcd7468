#pragma once

#include "model/Error.h"

namespace plim::sim {

// A desktop description or a script step that the simulated desktop cannot follow: a syntax
// error (with its line), an unknown or repeated element name.
class SimDescriptionError : public Error {
public:
    using Error::Error;
};

} // namespace plim::sim
