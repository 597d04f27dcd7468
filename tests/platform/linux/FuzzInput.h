#pragma once

#include <QtGlobal>

namespace plim::test {

// How many inputs a fuzz test tries: `quick` in an ordinary run (CI's brief pass), or the number
// in PLIM_FUZZ_ROUNDS for a longer hunt by hand.
inline int fuzzRounds(int quick)
{
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("PLIM_FUZZ_ROUNDS", &ok);
    return ok && asked > 0 ? asked : quick;
}

} // namespace plim::test
