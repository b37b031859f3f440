/*
 * Gives graph nodes their ids from one shared counter and keeps a tag, a property dictionary and
 * an owning graph for each. The class record's initializer resets the counter and makes the shared
 * names, and its finalizer releases them. Copying carries over id, tag and properties but not the
 * owner, while XML covers the properties alone.
 */
#include "VGraphNode.h"

#include <atomic>
#include <new>

#include "VGraph.h"
#include "VString.h"
#include "VXMLFile.h"

namespace VFoundation {

namespace {

VClassSlot g_graphNodeRecord{nullptr};
std::atomic<std::int32_t> g_nextId{1};
// Made and released by the class record; nothing reads them.
std::atomic<VString*> g_sharedNames[3] = {};
constexpr const char* kSharedNames[3] = {"nodeID", "screen_XY", "screen_minimised"};

VObject* MakeNode(VClass*) { return new (std::nothrow) VGraphNode(); }

void InitializeGraphNodeClass(VClass*) {
  g_nextId.store(1, std::memory_order_relaxed);
  for (int i = 0; i < 3; ++i) {
    // A name that is already there stays, since storing over it would lose the reference held in
    // the slot.
    if (!g_sharedNames[i].load(std::memory_order_acquire))
      g_sharedNames[i].store(VString::CreateWithString(kSharedNames[i]));
  }
}

void FinalizeGraphNodeClass(VClass*) {
  for (auto& name : g_sharedNames) {
    // The exchange leaves null behind, so a repeated run releases nothing twice and the
    // initializer can fill the slot again.
    if (VString* text = name.exchange(nullptr)) text->Release();
  }
}

}  // namespace

VClass* VGraphNode::StaticClass() {
  return VClass::Obtain(g_graphNodeRecord, {"VGraphNode", &VObject::StaticClass, &MakeNode, &InitializeGraphNodeClass,
                                            &FinalizeGraphNodeClass, sizeof(VGraphNode)});
}

// The base is built before m_id, so the class record is obtained, with any counter reset that
// involves, before this node draws its id.
VGraphNode::VGraphNode() : VObject(VGraphNode::StaticClass()), m_id(g_nextId.fetch_add(1, std::memory_order_relaxed)) {}

VGraphNode::~VGraphNode() = default;

VGraphNode* VGraphNode::Copy() {
  auto* copy = static_cast<VGraphNode*>(VGraphNode::StaticClass()->CreateInstance());
  if (copy) copy->CopyFrom(this);
  return copy;
}

VGraphNode* VGraphNode::CopyFrom(VGraphNode* other) {
  if (!other || other == this) return this;
  VObject::CopyFrom(other);
  // This replaces the id the constructor drew: copying node 5 may draw 6, yet the copy ends up as
  // 5 and 6 stays unused. IsSameNode still tells the two apart because it compares addresses.
  m_id = other->m_id;
  m_tag = other->m_tag;
  m_properties.SetFromDictionary(&other->m_properties);
  return this;
}

bool VGraphNode::SerializeAsXML(VXMLFile& file) { return file.SerializeObject("properties", &m_properties); }

bool VGraphNode::IsSameNode(VGraphNode* other) { return other == this; }

void VGraphNode::SetTag(std::int32_t tag) { m_tag = tag; }

std::int32_t VGraphNode::GetTag() { return m_tag; }

void VGraphNode::SetOwner(VGraph* owner) { m_owner = owner; }

VGraph* VGraphNode::GetOwner() { return m_owner; }

// A node without an owner has no lock to offer, so callers must be ready for null.
VCriticalSection* VGraphNode::GetOwnerLock() { return m_owner ? m_owner->GetLock() : nullptr; }

std::int32_t VGraphNode::GetID() { return m_id; }

void VGraphNode::SetID(std::int32_t id) { m_id = id; }

}  // namespace VFoundation
