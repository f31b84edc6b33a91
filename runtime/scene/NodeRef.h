#pragma once

#include <cstdint>

namespace rt {

class Node;

// The table behind NodeRef: one slot per live node, with a generation that changes when the node
// is destroyed, so a reference made earlier can tell that its node is gone even when a new node
// now lives at the same address (or in the same slot).
class NodeHandles {
public:
    struct Handle {
        std::uint32_t index = 0;
        std::uint32_t generation = 0;  // 0: refers to nothing
    };
    static Handle acquire(Node* node);
    static void release(Handle handle);
    static Node* lookup(Handle handle);
};

// A weak reference to a node, for call-backs and menus that may outlive what they point at:
// get() gives the node while it exists and nullptr once it has been destroyed. Whether the node
// is still in a running scene is a separate question (isRunning()).
template <class T>
class NodeRef {
public:
    NodeRef() = default;
    NodeRef(T* node);  // NOLINT: a plain pointer converts, as it would to a raw reference

    T* get() const { return static_cast<T*>(NodeHandles::lookup(m_handle)); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { m_handle = {}; }

    // The same node (two empty references are equal, and so are two references to dead nodes
    // only if they referred to the same one).
    bool operator==(const NodeRef& other) const {
        return m_handle.index == other.m_handle.index &&
               m_handle.generation == other.m_handle.generation;
    }
    bool operator!=(const NodeRef& other) const { return !(*this == other); }
    bool refersTo(const T* node) const { return node != nullptr && get() == node; }

private:
    NodeHandles::Handle m_handle;
};

}  // namespace rt

// The constructor reads the node's handle, so it is defined after Node, which this brings in
// for files that include only this header.
#include "runtime/scene/Node.h"  // IWYU pragma: keep
