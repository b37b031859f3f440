#pragma once
// A node of a collapsible outline: a content object and children, which are further
// trees or plain objects. It counts and finds its visible rows for the tree view.
#include <cstdint>

#include "VObject.h"

namespace VFoundation {

class VObjectArray;

class VTree : public VObject {
 public:
  // A null record means "VTree"'s own. Expanded, no children, no content.
  explicit VTree(VClass* record = nullptr);
  ~VTree() override;
  VTree(const VTree&) = delete;
  VTree& operator=(const VTree&) = delete;

  static VClass* StaticClass();

  void Collapse() { m_collapsed = true; }
  void Expand() { m_collapsed = false; }
  bool IsCollapsed() const { return m_collapsed; }
  // Retains the child; false for null or when the children cannot be held.
  bool AddChild(VObject* child);
  // Retains the new content and lets go of the old.
  void SetContent(VObject* content);
  VObject* GetContent() const { return m_content; }
  // Null before the first child.
  VObjectArray* GetChildren() const { return m_children; }

  // The rows this node shows, its own included: 1 when collapsed.
  std::int32_t CountVisibleNodes();
  // The object on visible row index below this node (row 0 is the first child), or
  // null. Each level descended adds 1 to *depth.
  VObject* NodeAtVisibleIndex(std::int32_t index, std::int32_t* depth = nullptr);

 private:
  bool m_collapsed = false;
  VObjectArray* m_children = nullptr;
  VObject* m_content = nullptr;
};

}  // namespace VFoundation
