#pragma once

#include "search/TextRecognizer.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

namespace plim::test {

// A recognizer the test answers by hand: every request waits until the test completes it, so a
// test sees exactly which recognitions run at a time. The requests outlive the recognizer, so a
// test can also answer after its owner is gone.
class FakeTextRecognizer final : public TextRecognizer {
public:
    struct Request {
        QString filePath;
        Completion completion;
        bool answered = false;
    };
    using Requests = std::vector<Request>;

    explicit FakeTextRecognizer(std::shared_ptr<Requests> requests)
        : m_requests(std::move(requests))
    {
    }

    void recognize(const QString& filePath, Completion completion) override
    {
        m_requests->push_back({ filePath, std::move(completion) });
    }

private:
    std::shared_ptr<Requests> m_requests;
};

} // namespace plim::test
