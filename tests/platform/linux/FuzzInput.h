#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <random>
#include <vector>

namespace plim::test {

// How many inputs a fuzz test tries: `quick` in an ordinary run (CI's brief pass), or the number
// in PLIM_FUZZ_ROUNDS for a longer hunt by hand.
inline int fuzzRounds(int quick)
{
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("PLIM_FUZZ_ROUNDS", &ok);
    return ok && asked > 0 ? asked : quick;
}

// `seed` after one to four random edits: a byte changed, a few bytes cut out, one of `tokens`
// put in, or the rest cut off.
inline QByteArray mutated(const QByteArray& seed, std::mt19937& random, const std::vector<QByteArray>& tokens)
{
    QByteArray bytes = seed;
    const int edits = std::uniform_int_distribution<int>(1, 4)(random);
    for (int edit = 0; edit < edits && !bytes.isEmpty(); ++edit) {
        const qsizetype at = std::uniform_int_distribution<qsizetype>(0, bytes.size() - 1)(random);
        switch (std::uniform_int_distribution<int>(0, 3)(random)) {
        case 0:
            bytes[at] = char(std::uniform_int_distribution<int>(0, 255)(random));
            break;
        case 1:
            bytes.remove(at, std::uniform_int_distribution<qsizetype>(1, 8)(random));
            break;
        case 2:
            bytes.insert(at, tokens[std::uniform_int_distribution<std::size_t>(0, tokens.size() - 1)(random)]);
            break;
        default:
            bytes.truncate(at);
            break;
        }
    }
    return bytes;
}

} // namespace plim::test
