#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <random>
#include <vector>

namespace plim::bench {

// Words ranked by how often they occur: common English first, then a long tail of made-up words,
// drawn with a Zipf distribution as the words of real text are. The same words in the same order
// on every run, so a benchmark can ask for "the word of rank 400" and find it in the history.
class BenchVocabulary {
public:
    BenchVocabulary();

    std::size_t size() const { return m_words.size(); }
    const QString& word(std::size_t rank) const { return m_words.at(rank); }

    // One word drawn by frequency.
    const QString& draw(std::mt19937& random) const;
    // Words drawn by frequency, with sentence punctuation, until the text reaches `bytes`.
    QString prose(std::mt19937& random, int bytes) const;

private:
    std::vector<QString> m_words;
    std::vector<double> m_cumulative;
};

} // namespace plim::bench
