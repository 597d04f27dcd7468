#pragma once

#include <QString>

#include <cstdint>

namespace plim {

// The session bar's short status of the open session: "No comments yet", "All done",
// "2 of 5 open", "1 comment", "3 comments".
QString sessionSummary(std::int64_t openCount, std::int64_t totalCount);

} // namespace plim
