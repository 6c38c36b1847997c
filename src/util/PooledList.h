// pooled_list: a doubly linked list whose nodes come from one static
// node_pool per node type, grown in chunks of eight and kept until exit, so
// that lists rebuilt every frame allocate nothing once the pool has grown.
// A node lives as long as its chunk; erase ends only its payload, so a
// released node still reads as unowned and unlinked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <utility>

template <class Node>
class node_pool {
public:
    constexpr node_pool() = default;
    node_pool(const node_pool&) = delete;
    node_pool& operator=(const node_pool&) = delete;
    // At exit the chunks go back to the heap, provided every node is free;
    // a node still linked by an object destroyed later keeps its chunk alive.
    ~node_pool() { release_all(); }

    // A free node, its links cleared; its payload is not constructed.
    Node* take() {
        if (m_freeNodes == nullptr) grow();
        Node* node = m_freeNodes;
        m_freeNodes = static_cast<Node*>(node->pool_link);
        node->pool_link = nullptr;
        node->prev = node->next = nullptr;
        node->owner = nullptr;
        --m_freeCount;
        return node;
    }

    // Takes back a node whose payload was destroyed; the first word of the
    // payload becomes the free-list link.
    void release(Node* node) {
        node->pool_link = m_freeNodes;
        m_freeNodes = node;
        ++m_freeCount;
    }

    void grow() {
        const size_t bytes = sizeof(chunk) + sizeof(Node) * static_cast<size_t>(m_nodesPerChunk);
        auto* c = static_cast<chunk*>(::operator new(bytes));
        c->next = m_chunks;
        c->first = reinterpret_cast<unsigned char*>(c) + sizeof(chunk);
        m_chunks = c;
        ++m_chunkCount;
        for (int32_t i = m_nodesPerChunk - 1; i >= 0; --i)
            release(::new (static_cast<unsigned char*>(c->first) + sizeof(Node) * static_cast<size_t>(i)) Node());
    }

    void release_all() {
        if (m_freeCount != m_chunkCount * m_nodesPerChunk) return;
        while (m_chunks != nullptr) {
            chunk* next = m_chunks->next;
            ::operator delete(m_chunks);
            m_chunks = next;
        }
        m_chunkCount = 0;
        m_freeNodes = nullptr;
        m_freeCount = 0;
    }

    int32_t chunk_count() const { return m_chunkCount; }
    int32_t free_count() const { return m_freeCount; }
    int32_t nodes_per_chunk() const { return m_nodesPerChunk; }

private:
    struct alignas(Node) alignas(void*) chunk {
        chunk* next;
        void* first;
    };

    chunk* m_chunks = nullptr;
    int32_t m_chunkCount = 0;
    Node* m_freeNodes = nullptr;
    int32_t m_freeCount = 0;
    int32_t m_nodesPerChunk = 8;
};

template <class T>
class pooled_list {
public:
    // The payload is constructed and destroyed by the list; the node itself
    // is built once when its chunk is and never destroyed.
    struct node {
        union {
            T payload;
            void* pool_link; // while free
        };
        node* prev = nullptr;
        node* next = nullptr;
        pooled_list* owner = nullptr;

        node() : pool_link(nullptr) {}
        node(const node&) = delete;
        node& operator=(const node&) = delete;
        ~node() {}
    };

    // {node, previous node}: begin is {first, null}, end is {null, last}.
    template <bool Const>
    class basic_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const T*, T*>;
        using reference = std::conditional_t<Const, const T&, T&>;

        basic_iterator() = default;
        basic_iterator(node* n, node* p) : m_node(n), m_prev(p) {}
        operator basic_iterator<true>() const { return {m_node, m_prev}; }

        reference operator*() const { return m_node->payload; }
        pointer operator->() const { return &m_node->payload; }
        basic_iterator& operator++() {
            m_prev = m_node;
            m_node = m_node->next;
            return *this;
        }
        basic_iterator operator++(int) {
            basic_iterator old = *this;
            ++*this;
            return old;
        }
        basic_iterator& operator--() {
            m_node = m_prev;
            m_prev = m_node ? m_node->prev : nullptr;
            return *this;
        }
        basic_iterator operator--(int) {
            basic_iterator old = *this;
            --*this;
            return old;
        }
        bool operator==(const basic_iterator& o) const { return m_node == o.m_node; }
        bool operator!=(const basic_iterator& o) const { return m_node != o.m_node; }

        node* get_node() const { return m_node; }
        node* get_prev() const { return m_prev; }

    private:
        node* m_node = nullptr;
        node* m_prev = nullptr;
    };
    using iterator = basic_iterator<false>;
    using const_iterator = basic_iterator<true>;

    pooled_list() = default;
    pooled_list(const pooled_list& other) { assign(other); }
    pooled_list& operator=(const pooled_list& other) {
        if (this != &other) assign(other);
        return *this;
    }
    ~pooled_list() { clear(); }

    static node_pool<node>& pool() { return s_pool; }

    bool empty() const { return m_first == nullptr && m_last == nullptr; }
    int32_t size() const { return m_count; }
    node* first_node() const { return m_first; }
    node* last_node() const { return m_last; }
    T& front() { return m_first->payload; }
    T& back() { return m_last->payload; }
    const T& front() const { return m_first->payload; }
    const T& back() const { return m_last->payload; }

    iterator begin() { return {m_first, nullptr}; }
    iterator end() { return {nullptr, m_last}; }
    const_iterator begin() const { return {m_first, nullptr}; }
    const_iterator end() const { return {nullptr, m_last}; }

    // A node holding a copy of value, not yet linked.
    static node* make_node(const T& value) {
        node* n = s_pool.take();
        ::new (static_cast<void*>(&n->payload)) T(value);
        return n;
    }

    iterator push_back(const T& value) {
        node* n = make_node(value);
        link_back(n);
        return {n, n->prev};
    }
    iterator push_front(const T& value) {
        node* n = make_node(value);
        n->owner = this;
        n->next = m_first;
        if (m_first != nullptr)
            m_first->prev = n;
        else
            m_last = n;
        m_first = n;
        ++m_count;
        return {n, nullptr};
    }
    // Default-constructed payload at the back (for class payloads built in place).
    T& emplace_back() {
        node* n = s_pool.take();
        ::new (static_cast<void*>(&n->payload)) T();
        link_back(n);
        return n->payload;
    }

    // Unlinks and destroys the node, returns the node that followed it.
    node* erase(node* n) {
        node* next = n->next;
        if (n->prev != nullptr)
            n->prev->next = n->next;
        else
            m_first = n->next;
        if (n->next != nullptr)
            n->next->prev = n->prev;
        else
            m_last = n->prev;
        n->prev = n->next = nullptr;
        n->owner = nullptr;
        --m_count;
        n->payload.~T();
        s_pool.release(n);
        return next;
    }
    iterator erase(iterator it) {
        node* next = erase(it.get_node());
        return {next, next ? next->prev : m_last};
    }
    // Erases from `from` up to, not including, `to` (or the end of the list).
    void erase_range(node* from, node* to) {
        while (from != nullptr && from != to) from = erase(from);
    }
    // Erases the first node holding value; true when one was found.
    bool remove(const T& value) {
        for (node* n = m_first; n != nullptr; n = n->next) {
            if (n->payload == value) {
                erase(n);
                return true;
            }
        }
        return false;
    }
    bool contains(const T& value) const {
        for (node* n = m_first; n != nullptr; n = n->next)
            if (n->payload == value) return true;
        return false;
    }
    void pop_front() { erase(m_first); }
    void pop_back() { erase(m_last); }

    // Emptied from the back.
    void clear() {
        while (!empty()) erase(m_last);
    }

    void assign(const pooled_list& source) {
        clear();
        for (node* n = source.m_first; n != nullptr; n = n->next) link_back(make_node(n->payload));
    }

private:
    void link_back(node* n) {
        n->owner = this;
        n->prev = m_last;
        if (m_last != nullptr)
            m_last->next = n;
        else
            m_first = n;
        m_last = n;
        ++m_count;
    }

    node* m_first = nullptr;
    node* m_last = nullptr;
    int32_t m_count = 0;

    static inline node_pool<node> s_pool;
};
