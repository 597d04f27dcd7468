#pragma once

#include <QString>

#include <cstddef>
#include <map>
#include <unordered_map>
#include <vector>

namespace plim::ContainerParser {

// The memory of one parse: the starts of the long lines already put out, so that a paragraph the
// tree shows twice (in a list and again in a detail pane) comes out in full once and as a short
// pointer after that. One instance per call of an entry point, shared by every renderer of the
// call; it belongs to that call's thread.
class SeenLines {
public:
    // Lines this long or longer are remembered, by their first this many characters.
    static constexpr qsizetype startLength = 40;

    // The line to put out. A line of fewer than 40 characters comes back unchanged. A longer line
    // that holds the start of an earlier one comes back as its text before that point, "↪ ", the
    // first five words from there and "…"; any other long line comes back unchanged and its start
    // is remembered.
    QString admit(const QString& line);

    // The remembered starts, in the order their lines were put out.
    const std::vector<QString>& starts() const { return m_starts; }

private:
    // Index of the earliest remembered start that occurs in the line; -1 when none does.
    std::ptrdiff_t earliestStartIn(const QString& line) const;

    std::vector<QString> m_starts;
    // Hash of a start's text to its index, so a line is matched in one pass over its positions
    // instead of one search per remembered start.
    std::unordered_multimap<std::size_t, std::size_t> m_byHash;
    // UTF-16 length of a start to how many starts have it.
    std::map<qsizetype, int> m_lengths;
};

} // namespace plim::ContainerParser
