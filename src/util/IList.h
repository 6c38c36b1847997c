// INTRUSIVE::ilist_node_d: the two links an object carries to sit in one
// intrusive doubly linked ring. A node in no list links to itself; a list
// head is a node of the same kind.
#pragma once

namespace INTRUSIVE {

template <int Tag = 0>
class ilist_node_d {
public:
    ilist_node_d() : m_prev(this), m_next(this) {}
    ilist_node_d(const ilist_node_d&) : m_prev(this), m_next(this) {}
    ilist_node_d& operator=(const ilist_node_d&) { return *this; }
    ~ilist_node_d() { unlink(); }

    // Joins the neighbours to each other and links the node to itself.
    void unlink() {
        m_prev->m_next = m_next;
        m_next->m_prev = m_prev;
        m_prev = m_next = this;
    }
    bool is_linked() const { return m_next != this; }
    // As a list head: true when no node is linked.
    bool empty() const { return m_next == this; }

    // Links node just before this one (at the back when this is a head).
    void insert_before(ilist_node_d* node) {
        node->unlink();
        node->m_next = this;
        node->m_prev = m_prev;
        m_prev->m_next = node;
        m_prev = node;
    }
    // Links node just after this one (at the front when this is a head).
    void insert_after(ilist_node_d* node) {
        node->unlink();
        node->m_prev = this;
        node->m_next = m_next;
        m_next->m_prev = node;
        m_next = node;
    }
    void push_back(ilist_node_d* node) { insert_before(node); }
    void push_front(ilist_node_d* node) { insert_after(node); }

    ilist_node_d* next() const { return m_next; }
    ilist_node_d* prev() const { return m_prev; }

private:
    ilist_node_d* m_prev;
    ilist_node_d* m_next;
};

} // namespace INTRUSIVE
