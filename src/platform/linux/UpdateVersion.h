#pragma once

#include <QString>

#include <compare>
#include <optional>
#include <vector>

namespace plim {

// A release's version string: one to four dot-separated decimal numbers ("0.2", "1.10.3").
// Compared number by number, missing numbers counting as 0, so "1.2" equals "1.2.0".
class UpdateVersion {
public:
    // None when the text is not such a version (letters, empty parts, leading "+", over 9 digits).
    static std::optional<UpdateVersion> parse(const QString& text);

    std::strong_ordering operator<=>(const UpdateVersion& other) const;
    bool operator==(const UpdateVersion& other) const { return (*this <=> other) == 0; }

private:
    std::vector<unsigned> m_parts;
};

} // namespace plim
