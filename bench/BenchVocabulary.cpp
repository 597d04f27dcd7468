/*
 * Builds a ranked list of 30,000 words and writes text in which a word grows rarer with its rank.
 * The constructor fills two parallel arrays, the words and the running sum of their weights, so an
 * index means the same word in both. draw() turns a random number into an index through that sum,
 * and prose() joins such draws into sentences. The list comes from a generator with a fixed seed,
 * the draws from the caller's.
 */
#include "BenchVocabulary.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace plim::bench {

BenchVocabulary::BenchVocabulary()
{
    const char* common[] = { "the", "of", "and", "to", "in", "is", "you", "that", "it", "he", "was", "for",
        "on", "are", "as", "with", "his", "they", "at", "be", "this", "have", "from", "or", "one", "had", "by",
        "word", "but", "not", "what", "all", "were", "we", "when", "your", "can", "said", "there", "use", "an",
        "each", "which", "she", "do", "how", "their", "if", "will", "up", "other", "about", "out", "many",
        "then", "them", "these", "so", "some", "her", "would", "make", "like", "him", "into", "time", "has",
        "look", "two", "more", "write", "go", "see", "number", "no", "way", "could", "people", "my", "than",
        "first", "water", "been", "call", "who", "its", "now", "find", "long", "down", "day", "did", "get",
        "come", "made", "may", "part", "project", "report", "meeting", "invoice", "server", "error",
        "function", "password", "address", "email", "budget", "design", "release", "customer", "contract",
        "review", "update", "schedule", "payment", "account", "document", "version", "request", "response",
        "database", "network", "problem", "question", "answer", "picture", "screen", "window", "market",
        "product", "service", "company", "system", "program", "student", "country", "family" };
    for (const char* word : common) {
        m_words.push_back(QString::fromLatin1(word));
    }
    // The order of calls on this generator is part of the result: adding, dropping or moving one
    // changes the made-up words that follow, and so which word a rank stands for.
    std::mt19937 random(7);
    const char* onsets[] = { "b", "br", "c", "ch", "d", "f", "g", "h", "k", "l", "m", "n", "p", "pr", "r", "s",
        "st", "t", "tr", "v", "w", "z" };
    const char* vowels[] = { "a", "e", "i", "o", "u", "ai", "ou", "ea" };
    while (m_words.size() < 30'000) {
        QString word;
        const int syllables = 2 + int(random() % 3);
        for (int s = 0; s < syllables; ++s) {
            word += QString::fromLatin1(onsets[random() % std::size(onsets)]);
            word += QString::fromLatin1(vowels[random() % std::size(vowels)]);
        }
        if (random() % 3 == 0) {
            word += QString::fromLatin1(onsets[random() % std::size(onsets)]);
        }
        // Repeats are not filtered out, so two ranks may hold the same made-up word.
        m_words.push_back(word);
    }
    double total = 0;
    for (std::size_t rank = 1; rank <= m_words.size(); ++rank) {
        total += 1.0 / std::pow(double(rank), 1.05);
        m_cumulative.push_back(total);
    }
}

const QString& BenchVocabulary::draw(std::mt19937& random) const
{
    std::uniform_real_distribution<double> roll(0, m_cumulative.back());
    // Finds the first running sum that is not below the roll. The sums begin 1, 1.483, so a roll
    // of 1.2 gives index 1, "of".
    const auto at = std::lower_bound(m_cumulative.begin(), m_cumulative.end(), roll(random));
    return m_words[std::min(m_words.size() - 1, std::size_t(at - m_cumulative.begin()))];
}

QString BenchVocabulary::prose(std::mt19937& random, int bytes) const
{
    QString text;
    text.reserve(bytes + 16);
    bool sentenceStart = true;
    // Length is checked between words, so the text can pass `bytes` by part of a word and its
    // punctuation; zero or less gives an empty text.
    while (text.size() < bytes) {
        if (!text.isEmpty()) {
            text += u' ';
        }
        // A copy, so that the capital below does not reach the shared list.
        QString word = draw(random);
        if (sentenceStart) {
            word[0] = word[0].toUpper();
            sentenceStart = false;
        }
        text += word;
        const unsigned punctuation = random() % 16;
        if (punctuation == 0) {
            text += u',';
        } else if (punctuation == 1) {
            text += u'.';
            sentenceStart = true;
        }
    }
    return text;
}

} // namespace plim::bench
