#pragma once
// The older plug-in model's ordered set of pointers: elements keep the order in which they
// were added and occur at most once; membership and removal go through an ordered index,
// iteration and positions walk the list. The set never deletes its elements. A failed
// allocation throws the model's -1. Main thread only.
#include <cstdint>
#include <map>
#include <new>

#include "PlugInModelError.h"

// Library-wide statistics: how many sets live now, and the highest that count has been.
struct SSetStatistics {
  const char* label;  // "Maximum # of CSet<T>"
  std::int32_t maximum;
};
std::int32_t GetLiveSetCount();
const SSetStatistics& GetSetStatistics();
void NoteSetConstructed();
void NoteSetDestroyed();

template <class T>
class CSetIterator;

template <class T>
class CSet {
 public:
  CSet() {
    m_index = new (std::nothrow) std::map<T, Node*>;
    if (!m_index) ThrowModelError(-1);
    NoteSetConstructed();
  }
  ~CSet() {
    NoteSetDestroyed();
    FreeNodes();
    delete m_index;
  }
  CSet(const CSet&) = delete;
  CSet& operator=(const CSet&) = delete;

  // Appends the element unless it is already there.
  void Add(T element) {
    if (!Contains(element)) Append(element);
  }
  void Remove(T element) {
    auto found = m_index->find(element);
    if (found == m_index->end()) return;
    Node* node = found->second;
    (node->previous ? node->previous->next : m_head) = node->next;
    (node->next ? node->next->previous : m_tail) = node->previous;
    --m_count;
    m_index->erase(found);
    delete node;
  }
  bool Contains(T element) const { return m_index->count(element) != 0; }
  void Clear() {
    FreeNodes();
    m_index->clear();
  }
  std::int32_t GetCount() const { return m_count; }
  // 1-based in list order; null outside the set.
  T ElementAt(std::int32_t position) const {
    if (position < 1 || position > m_count) return T();
    Node* node = m_head;
    while (--position > 0) node = node->next;
    return node->element;
  }
  void AddAll(const CSet& other) {
    for (Node* node = other.m_head; node; node = node->next) Add(node->element);
  }
  // Becomes a copy of the other set, in its order.
  void AssignFrom(const CSet& other) {
    if (&other == this) return;
    Clear();
    for (Node* node = other.m_head; node; node = node->next) Append(node->element);
  }

 private:
  friend class CSetIterator<T>;
  struct Node {
    T element;
    Node* next;
    Node* previous;
  };

  void Append(T element) {
    Node* node = new (std::nothrow) Node{element, nullptr, m_tail};
    if (!node) ThrowModelError(-1);
    try {
      m_index->emplace(element, node);
    } catch (const std::bad_alloc&) {
      delete node;
      ThrowModelError(-1);
    }
    (m_tail ? m_tail->next : m_head) = node;
    m_tail = node;
    ++m_count;
  }
  void FreeNodes() {
    for (Node* node = m_head; node;) {
      Node* next = node->next;
      delete node;
      node = next;
    }
    m_head = m_tail = nullptr;
    m_count = 0;
  }

  Node* m_head = nullptr;
  Node* m_tail = nullptr;
  std::int32_t m_count = 0;
  std::map<T, Node*>* m_index = nullptr;
};

// Walks a set in list order. The set must not change while an iterator is on it.
template <class T>
class CSetIterator {
 public:
  void Reset() { m_current = nullptr; }
  void Begin(const CSet<T>& set) { m_current = set.m_head; }
  bool IsValid() const { return m_current != nullptr; }
  void Next() {
    if (m_current) m_current = m_current->next;
  }
  T Current() const { return m_current ? m_current->element : T(); }

 private:
  typename CSet<T>::Node* m_current = nullptr;
};
