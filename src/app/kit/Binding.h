#pragma once

#include <functional>
#include <utility>

namespace plim {

// A value owned by someone else that a control reads and writes: the switch of a toggle row, the
// selection of a chip bar. The control never keeps its own copy for long; it reads `get` when it
// draws and after it wrote, so it always shows what the owner holds (an owner may refuse a write).
template <typename T> struct Binding {
    std::function<T()> get;
    std::function<void(T)> set;

    // A value kept in a variable of the caller's; it must outlive the control.
    static Binding<T> to(T& variable)
    {
        return Binding<T> { [&variable] { return variable; },
            [&variable](T value) { variable = std::move(value); } };
    }
};

} // namespace plim
