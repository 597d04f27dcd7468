#include "platform/sim/SimPasteboard.h"

namespace plim::sim {

namespace {

class SimReadItem final : public PasteboardReadItem {
public:
    SimReadItem(SimPasteboard::Item item, int index,
        std::shared_ptr<QList<SimPasteboard::DataRequest>> requests,
        std::shared_ptr<const std::int64_t> changeCount)
        : m_item(std::move(item))
        , m_index(index)
        , m_requests(std::move(requests))
        , m_changeCount(std::move(changeCount))
        , m_seenCount(*m_changeCount)
    {
    }

    QStringList types() const override { return m_item.types; }

    std::optional<QByteArray> data(const QString& type) const override
    {
        m_requests->append({ m_index, type });
        if (*m_changeCount != m_seenCount || !m_item.types.contains(type)) {
            return std::nullopt;
        }
        const auto found = m_item.data.constFind(type);
        if (found == m_item.data.cend()) {
            return std::nullopt;
        }
        return *found;
    }

private:
    SimPasteboard::Item m_item;
    int m_index;
    std::shared_ptr<QList<SimPasteboard::DataRequest>> m_requests;
    std::shared_ptr<const std::int64_t> m_changeCount;
    std::int64_t m_seenCount;
};

} // namespace

SimPasteboard::Item& SimPasteboard::Item::with(const QString& type, const QByteArray& bytes)
{
    advertising(type);
    data.insert(type, bytes);
    return *this;
}

SimPasteboard::Item& SimPasteboard::Item::advertising(const QString& type)
{
    if (!types.contains(type)) {
        types.append(type);
    }
    return *this;
}

QStringList SimPasteboard::types() const
{
    QStringList out;
    for (const Item& item : m_items) {
        for (const QString& type : item.types) {
            if (!out.contains(type)) {
                out.append(type);
            }
        }
    }
    return out;
}

std::vector<std::unique_ptr<PasteboardReadItem>> SimPasteboard::items() const
{
    std::vector<std::unique_ptr<PasteboardReadItem>> out;
    out.reserve(std::size_t(m_items.size()));
    for (int i = 0; i < m_items.size(); ++i) {
        out.push_back(std::make_unique<SimReadItem>(m_items[i], i, m_requests, m_changeCount));
    }
    return out;
}

std::int64_t SimPasteboard::clearContents()
{
    m_items.clear();
    return ++*m_changeCount;
}

bool SimPasteboard::writeObjects(const QList<PasteboardItem>& items)
{
    for (const PasteboardItem& written : items) {
        Item item;
        for (const auto& [type, bytes] : written.entries) {
            item.with(type, bytes);
        }
        m_items.append(item);
    }
    return true;
}

ObserverToken SimPasteboard::observeChanges(std::function<void()> handler)
{
    return m_changes.add(std::move(handler));
}

void SimPasteboard::announceChangesOn(SerialQueue& queue)
{
    m_changes.setQueue(&queue);
    m_announces = true;
}

void SimPasteboard::setClipboard(QList<Item> items)
{
    m_items = std::move(items);
    ++*m_changeCount;
    if (m_announces) {
        m_changes.notify();
    }
}

void SimPasteboard::setClipboardText(const QString& text)
{
    setClipboard({ Item {}.with(QStringLiteral("public.utf8-plain-text"), text.toUtf8()) });
}

} // namespace plim::sim
