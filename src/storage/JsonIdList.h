#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace plim {

// Ids as one statement argument, whatever their number: a JSON array ("[4,17,9]") for
// json_each(?), where one placeholder per id would run into SQLite's limit on arguments.
QString jsonIdList(const std::vector<std::int64_t>& ids);

} // namespace plim
