/*
 * Builds a tree whose nodes can be shown as the rows of a list, with the rows below a collapsed
 * node folded away. Counting the rows and finding the node at a row walk the children in the same
 * order, and the lookup uses the counts to skip whole branches, so the two must agree on what
 * takes up a row.
 */
#include "VTree.h"

#include <new>

#include "VCriticalSectionLock.h"
#include "VObjectArray.h"

namespace VFoundation {

namespace {

VClassSlot g_treeRecord{nullptr};

VObject* MakeTree(VClass* record) { return new (std::nothrow) VTree(record); }

// Only children of exactly the tree class open into rows of their own.
VTree* AsSubtree(VObject* child) {
  return child && child->GetClass() == VTree::StaticClass() ? static_cast<VTree*>(child) : nullptr;
}

}  // namespace

VClass* VTree::StaticClass() {
  return VClass::Obtain(g_treeRecord, {"VTree", &VObject::StaticClass, &MakeTree, nullptr, nullptr, sizeof(VTree)});
}

VTree::VTree(VClass* record) : VObject(record ? record : VTree::StaticClass()) {}

VTree::~VTree() {
  if (m_content) m_content->Release();
  if (m_children) m_children->Release();
  m_content = nullptr;
  m_children = nullptr;
  m_collapsed = false;
}

bool VTree::AddChild(VObject* child) {
  if (!child) return false;
  if (!m_children) m_children = VObjectArray::Create();
  return m_children && m_children->AddObject(child);
}

void VTree::SetContent(VObject* content) {
  if (content == m_content) return;
  if (content) content->Retain();
  if (m_content) m_content->Release();
  m_content = content;
}

std::int32_t VTree::CountVisibleNodes() {
  if (m_collapsed || !m_children) return 1;
  VCriticalSectionLock lock(m_children->GetLock());
  // Starts at 1 for the tree's own row; null children add nothing.
  std::int32_t rows = 1;
  for (std::int32_t i = 0; i < m_children->Count(); ++i) {
    VObject* child = m_children->ObjectAtIndex(i);
    if (!child) continue;
    VTree* subtree = AsSubtree(child);
    rows += subtree ? subtree->CountVisibleNodes() : 1;
  }
  return rows;
}

// Index 0 is the first child, not this tree. With children A, a tree B holding C and D, and then
// E, the rows are A 0, B 1, C 2, D 3 and E 4. depth is added to rather than set, so the caller
// must give it a starting value.
VObject* VTree::NodeAtVisibleIndex(std::int32_t index, std::int32_t* depth) {
  VTree* current = this;
  while (current->m_children) {
    VObjectArray* children = current->m_children;
    VTree* enter = nullptr;
    std::int32_t row = 0;
    for (std::int32_t i = 0; i < children->Count() && !enter; ++i) {
      VObject* child = children->ObjectAtIndex(i);
      if (!child) continue;
      VTree* subtree = AsSubtree(child);
      if (!subtree) {
        if (index == row) return child;
        ++row;
        continue;
      }
      if (index == row) {
        if (depth) ++*depth;
        return child;
      }
      // A collapsed subtree counts 1, and that row was tested above, so it is never entered.
      std::int32_t below = row + subtree->CountVisibleNodes();
      if (index < below) {
        enter = subtree;
      } else {
        row = below;
      }
    }
    if (!enter) return nullptr;
    if (depth) ++*depth;
    current = enter;
    // Removes the rows before the subtree and its own row. For index 3 above, row is 1, so 3
    // becomes 1, which is D within B.
    index -= row + 1;
  }
  return nullptr;
}

}  // namespace VFoundation
