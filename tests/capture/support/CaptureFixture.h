#pragma once

#include "capture/elements/ContentRoleRules.h"
#include "capture/elements/LineNodeSource.h"
#include "platform/sim/SimPlatform.h"

#include <QSet>

#include <gtest/gtest.h>

#include <mutex>

namespace plim::test {

// The parser's container roles, as the content side defines them, for the reads that consult it.
class ParserContainerRoles final : public ContentRoleRules {
public:
    bool isContainerRole(const std::optional<QString>& role) const override
    {
        static const QSet<QString> roles { QStringLiteral("AXTable"), QStringLiteral("AXOutline"),
            QStringLiteral("AXGrid"), QStringLiteral("AXList"), QStringLiteral("AXGroup"),
            QStringLiteral("AXRow"), QStringLiteral("AXScrollArea"), QStringLiteral("AXBrowser"),
            QStringLiteral("AXSplitGroup") };
        // An absent role is tested first, so it is never dereferenced and counts as no container.
        return role && roles.contains(*role);
    }
};

// A line reader that answers from a table by element name and remembers whom it was asked about.
class ScriptedLineSource final : public LineNodeSource {
public:
    // Keeps only a reference, so the simulation must outlive this object.
    explicit ScriptedLineSource(sim::SimAccessibility& accessibility)
        : m_accessibility(accessibility)
    {
    }

    // A second answer for the same name replaces the first.
    void answer(const QString& element, std::optional<std::vector<AXTreeNode>> lines)
    {
        m_answers[element] = std::move(lines);
    }
    QStringList asked() const { return m_asked; }

    std::optional<std::vector<AXTreeNode>> lineNodes(const AXUIElement& element,
        const std::optional<QString>&, const std::optional<QString>&, std::optional<std::int64_t>,
        const std::optional<Rect>&, const std::optional<Rect>&, const std::function<bool()>&, bool&) const override
    {
        const QString name = m_accessibility.nameOf(element);
        // Recorded before the lookup, so unscripted elements and repeated requests show up too, in
        // call order.
        m_asked.append(name);
        const auto found = m_answers.find(name);
        // An unscripted name and one scripted with nullopt look alike to the caller; an empty
        // vector stays distinct. The trailing bool is left untouched.
        return found == m_answers.end() ? std::nullopt : found->second;
    }

private:
    sim::SimAccessibility& m_accessibility;
    std::map<QString, std::optional<std::vector<AXTreeNode>>> m_answers;
    // Mutable because the const lineNodes appends to it.
    mutable QStringList m_asked;
};

// A simulated desktop for the reads of other applications.
class AccessibilityFixture : public ::testing::Test {
protected:
    sim::SimAccessibility& sim() { return m_platform.accessibility(); }
    // The same object as sim(), seen through the Accessibility interface.
    Accessibility& ax() { return m_platform.accessibility(); }
    AXUIElement element(const QString& name) { return sim().element(name); }
    QString nameOf(const std::optional<AXUIElement>& element)
    {
        return element ? sim().nameOf(*element) : QStringLiteral("(none)");
    }
    QStringList asked(const QString& name) { return sim().callLog().attributesAsked(name); }

    sim::SimPlatform m_platform;
    ParserContainerRoles m_roleRules;
};

} // namespace plim::test
