/*
 * Chooses the pair by whether there is a picture; `plain` comes second either way.
 */
#include "app/control/ContextOutputFormat.h"

namespace plim {

std::vector<ContextOutputFormat> offeredFormats(bool hasPicture)
{
    if (hasPicture) {
        return { ContextOutputFormat::both, ContextOutputFormat::plain };
    }
    return { ContextOutputFormat::context, ContextOutputFormat::plain };
}

} // namespace plim
