/*
 * Joins two nodes by holding both the nodes themselves and a cached copy of their ids. SetNodes
 * refreshes the ids from the nodes, and writing XML refreshes them once more. Reading XML fills in
 * the ids alone and leaves the holders as they were, so turning loaded ids back into nodes is up
 * to the caller.
 */
#include "VGraphEdge.h"

#include <new>

#include "VXMLFile.h"

namespace VFoundation {

namespace {

VClassSlot g_graphEdgeRecord{nullptr};

VObject* MakeEdge(VClass*) { return new (std::nothrow) VGraphEdge(); }

}  // namespace

VClass* VGraphEdge::StaticClass() {
  return VClass::Obtain(g_graphEdgeRecord,
                        {"VGraphEdge", &VObject::StaticClass, &MakeEdge, nullptr, nullptr, sizeof(VGraphEdge)});
}

VGraphEdge::VGraphEdge() : VObject(VGraphEdge::StaticClass()) {}

// The holders go in reverse order of declaration: the destination first.
VGraphEdge::~VGraphEdge() = default;

VGraphEdge* VGraphEdge::Copy() {
  auto* copy = static_cast<VGraphEdge*>(VGraphEdge::StaticClass()->CreateInstance());
  if (copy) copy->CopyFrom(this);
  return copy;
}

VGraphEdge* VGraphEdge::CopyFrom(VGraphEdge* other) {
  if (!other || other == this) return this;
  VObject::CopyFrom(other);
  m_id = other->m_id;
  // The copy refers to the same node objects as the other edge, and its cached ids are derived
  // from those nodes instead of being copied.
  SetNodes(other->GetSource(), other->GetDestination());
  return this;
}

bool VGraphEdge::SetNodes(VGraphNode* source, VGraphNode* destination) {
  m_source.Set(source);
  m_destination.Set(destination);
  UpdateNodeIDs();
  return true;
}

VGraphNode* VGraphEdge::GetSource() { return m_source.Get(); }

VGraphNode* VGraphEdge::GetDestination() { return m_destination.Get(); }

void VGraphEdge::SetID(std::int32_t id) { m_id = id; }

std::int32_t VGraphEdge::GetID() { return m_id; }

void VGraphEdge::UpdateNodeIDs() {
  // An end without a node is recorded as -1.
  m_sourceId = m_source ? m_source->GetID() : -1;
  m_destinationId = m_destination ? m_destination->GetID() : -1;
}

bool VGraphEdge::SerializeAsXML(VXMLFile& file) {
  if (!file.IsOpen()) return false;
  if (file.IsWriting()) {
    // A node can be given another id after SetNodes has run, so the cached values are renewed
    // before they are written.
    UpdateNodeIDs();
    file.WriteInt("srcNode_ID", m_sourceId);
    file.WriteInt("dstNode_ID", m_destinationId);
    return true;
  }
  m_sourceId = -1;
  m_destinationId = -1;
  file.ReadInt("srcNode_ID", m_sourceId);
  file.ReadInt("dstNode_ID", m_destinationId);
  return true;
}

}  // namespace VFoundation
