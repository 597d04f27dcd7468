#pragma once

#include "app/foundation/ModifierMask.h"
#include "model/RawEnum.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace plim {

// Which modifier arms the aim; stored by its case name. Hot keys cannot tell the left Alt key
// from the right one, so the three option choices register the same mask: telling them apart is
// the aim controller's work.
enum class AimModifier {
    leftOption,
    rightOption,
    option,
    control,
    optionCommand,
    controlOption,
};

template <> struct RawValues<AimModifier> {
    static constexpr std::array values {
        std::pair { AimModifier::leftOption, std::string_view("leftOption") },
        std::pair { AimModifier::rightOption, std::string_view("rightOption") },
        std::pair { AimModifier::option, std::string_view("option") },
        std::pair { AimModifier::control, std::string_view("control") },
        std::pair { AimModifier::optionCommand, std::string_view("optionCommand") },
        std::pair { AimModifier::controlOption, std::string_view("controlOption") },
    };
};

EventModifierFlags eventFlags(AimModifier modifier);

// Always modifierMask(eventFlags(modifier)).
std::uint32_t modifierMask(AimModifier modifier);

} // namespace plim
