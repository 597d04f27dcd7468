#pragma once

#include <QStringView>

#include <cstdint>

namespace plim {

// Character and word counts of a clip's text, shown in the history detail.
struct TextStats {
    std::int64_t characters = 0; // user-perceived characters
    std::int64_t words = 0; // maximal runs of characters that are neither white space nor line breaks

    TextStats() = default;
    TextStats(std::int64_t characters, std::int64_t words)
        : characters(characters)
        , words(words)
    {
    }
    // Counts `text`. A character is a separator when its first scalar is white space (the
    // no-break spaces included) or a line break; an empty text or one of separators only has no
    // words.
    explicit TextStats(QStringView text);

    bool operator==(const TextStats&) const = default;
};

} // namespace plim
