/*
 * Compares a file's content with the remembered one, reporting each difference just once.
 */
#include "comments/OwnWriteFilter.h"

namespace plim {

bool OwnWriteFilter::isExternalChange(const std::optional<QByteArray>& bytes)
{
    if (bytes == baseline) {
        return false;
    }
    baseline = bytes;
    return true;
}

} // namespace plim
