/*
 * Searches the text for each marker in turn and returns at the first one found.
 */
#include "app/history/LooksLikeCode.h"

#include <array>

namespace plim {

bool looksLikeCode(QStringView text)
{
    // Spaces inside a marker count: "func " does not match "function".
    static constexpr std::array<const char16_t*, 11> markers { u"{", u"}", u";", u"=>", u"func ", u"def ", u"</",
        u"Traceback", u"Error:", u" && ", u"--" };
    for (const char16_t* marker : markers) {
        if (text.contains(QStringView(marker), Qt::CaseSensitive)) {
            return true;
        }
    }
    return false;
}

} // namespace plim
