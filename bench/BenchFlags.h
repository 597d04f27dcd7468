#pragma once

#include <cstring>
#include <optional>
#include <string>

namespace plim::bench {

// Takes a benchmark's own flag ("--plim_…=VALUE", `prefix` up to the "=") out of the command line,
// since Google Benchmark refuses flags it does not know, and answers its value (the last one
// given); none when it is not there.
inline std::optional<std::string> takeFlag(int& argc, char** argv, const char* prefix)
{
    std::optional<std::string> value;
    const std::size_t length = std::strlen(prefix);
    for (int i = 1; i < argc;) {
        if (std::strncmp(argv[i], prefix, length) != 0) {
            ++i;
            continue;
        }
        value = std::string(argv[i] + length);
        for (int j = i; j + 1 < argc; ++j) {
            argv[j] = argv[j + 1];
        }
        --argc;
    }
    return value;
}

} // namespace plim::bench
