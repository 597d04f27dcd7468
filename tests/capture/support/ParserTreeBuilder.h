/*
 * Nested calls build an AXTreeNode tree from the leaves up: each helper makes an Ax around one
 * node, the setters change that node and return the same Ax for chaining, and with() copies
 * finished children into it. The conversion operator hands the tree to code that takes an
 * AXTreeNode, and capture() makes it the root of an AXCapture. A child is copied when it is
 * attached through with(), so a later change to it does not reach the parent.
 */
#pragma once

#include "ParserPrint.h"
#include "capture/elements/AXCapture.h"
#include "capture/elements/AXTreeNode.h"

#include <QString>
#include <QUrl>

#include <initializer_list>
#include <optional>
#include <vector>

// A compact way to write captured trees in parser tests:
//
//   group({ text("Hello").at(0, 0, 40, 16), link("https://a.example", { text("more") }) })
//
namespace plim::test {

class Ax {
public:
    explicit Ax(const char* role)
    {
        if (role != nullptr) {
            m_node.role = QString::fromUtf8(role);
        }
    }

    // Lets a finished node stand among built ones.
    Ax(AXTreeNode node)
        : m_node(std::move(node))
    {
    }

    // Like the other setters this returns a reference, so a chain that starts on a temporary has
    // to be copied or converted within the same expression.
    Ax& at(double x, double y, double width, double height)
    {
        m_node.frame = Rect(x, y, width, height);
        return *this;
    }
    Ax& value(const char* text) { return set(m_node.value, text); }
    Ax& title(const char* text) { return set(m_node.title, text); }
    Ax& label(const char* text) { return set(m_node.label, text); }
    Ax& subrole(const char* text) { return set(m_node.subrole, text); }
    Ax& url(const char* address)
    {
        m_node.url = QUrl(QString::fromUtf8(address));
        return *this;
    }
    Ax& truncated()
    {
        m_node.truncated = true;
        return *this;
    }
    Ax& with(std::initializer_list<Ax> children)
    {
        // An initializer_list gives only const access to its elements, so the children are copied,
        // not moved.
        for (const Ax& child : children) {
            m_node.children.push_back(child.m_node);
        }
        return *this;
    }
    // Taking the child by value lets a caller hand over a large or deep node with std::move and no
    // copy.
    Ax& add(AXTreeNode child)
    {
        m_node.children.push_back(std::move(child));
        return *this;
    }

    const AXTreeNode& node() const { return m_node; }
    operator AXTreeNode() const { return m_node; }

private:
    Ax& set(std::optional<QString>& field, const char* text)
    {
        // A null text still sets the field, to a null QString, whereas the constructor leaves the
        // role unset on null.
        field = QString::fromUtf8(text);
        return *this;
    }

    AXTreeNode m_node;
};

inline Ax node(const char* role, std::initializer_list<Ax> children = {})
{
    return Ax(role).with(children);
}
inline Ax text(const char* value)
{
    return Ax("AXStaticText").value(value);
}
inline Ax group(std::initializer_list<Ax> children = {})
{
    return node("AXGroup", children);
}
inline Ax list(std::initializer_list<Ax> children = {})
{
    return node("AXList", children);
}
inline Ax heading(std::initializer_list<Ax> children = {})
{
    return node("AXHeading", children);
}
inline Ax link(const char* address, std::initializer_list<Ax> children = {})
{
    return node("AXLink", children).url(address);
}
inline Ax image(const char* label)
{
    return Ax("AXImage").label(label);
}
inline Ax button(const char* title)
{
    return Ax("AXButton").title(title);
}
inline Ax lineNode(const char* value)
{
    return Ax("AXStaticText").subrole("PlimTextLine").value(value);
}

inline AXCapture capture(const AXTreeNode& root, std::optional<Rect> clip = std::nullopt)
{
    AXCapture result;
    result.root = root;
    result.clip = clip;
    return result;
}

// Takes a deep tree apart from the top so that its destruction does not recurse.
inline void dismantle(AXTreeNode& root)
{
    std::vector<AXTreeNode> pending;
    pending.push_back(std::move(root));
    while (!pending.empty()) {
        AXTreeNode current = std::move(pending.back());
        pending.pop_back();
        // The children move to the heap-held stack before their parent dies, so a destroyed node
        // has none left. A chain of 100,000 nodes keeps at most one entry pending.
        for (AXTreeNode& child : current.children) {
            pending.push_back(std::move(child));
        }
        current.children.clear();
    }
}

} // namespace plim::test
