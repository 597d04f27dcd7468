#pragma once

#include <QString>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace plim {

// How many calls the accessibility backend has sent on the bus since it started, by kind. Counting
// costs one atomic increment per call and no memory, so it is always on: benchmarks read it to
// report calls per pointer move and per plim, and it never grows with the program's age.
// Thread-safe.
class AtspiCallCounter {
public:
    // The calls worth telling apart when a read costs more than it should: what every object is
    // asked first (role, state, interfaces), the structure, the geometry, the text and the rest.
    enum class Kind : std::size_t {
        role,
        state,
        interfaces,
        children,
        parent,
        name,
        description,
        extents,
        hitTest,
        text,
        attributes,
        otherMethod,
        otherProperty,
        count
    };

    struct Counts {
        std::array<std::uint64_t, std::size_t(Kind::count)> byKind {};

        std::uint64_t of(Kind kind) const { return byKind[std::size_t(kind)]; }
        std::uint64_t total() const;
        // The calls made between `earlier` and this count.
        Counts since(const Counts& earlier) const;
    };

    // A method call (`method`) or a property read (`property` true, `method` the property's name).
    void count(const QString& method, bool property);
    Counts counts() const;

    static Kind kindOf(const QString& method, bool property);
    static const char* nameOf(Kind kind);

private:
    std::array<std::atomic<std::uint64_t>, std::size_t(Kind::count)> m_counts {};
};

} // namespace plim
