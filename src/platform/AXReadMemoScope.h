#pragma once

#include "platform/AXReadMemo.h"

#include <memory>

namespace plim {

// Closes a read's memo when the read's scope ends, whichever way it returns.
class AXReadMemoScope {
public:
    explicit AXReadMemoScope(std::shared_ptr<AXReadMemo> memo)
        : m_memo(std::move(memo))
    {
    }
    ~AXReadMemoScope()
    {
        if (m_memo) {
            m_memo->close();
        }
    }
    AXReadMemoScope(const AXReadMemoScope&) = delete;
    AXReadMemoScope& operator=(const AXReadMemoScope&) = delete;

private:
    std::shared_ptr<AXReadMemo> m_memo;
};

} // namespace plim
