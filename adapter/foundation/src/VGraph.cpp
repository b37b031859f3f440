/*
 * Keeps a graph as one array of nodes and one of edges, guarded by a lock. Edges refer to their
 * end nodes both by pointer and by ID: copying and loading bring over IDs, from which the pointers
 * are then rebuilt. Nodes also point back to their owning graph, so code that changes the node
 * array must clear or set that owner as well. Methods call each other while holding the lock,
 * which works because a critical section can be entered again by the thread that holds it.
 */
#include "VGraph.h"

#include <atomic>
#include <new>

#include "VCriticalSectionLock.h"
#include "VLog.h"
#include "VObjectContainer.h"
#include "VString.h"
#include "VXMLFile.h"

namespace VFoundation {

namespace {

VClassSlot g_graphRecord{nullptr};
// Made and released by the class record; nothing reads them.
std::atomic<VString*> g_sliderX{nullptr};
std::atomic<VString*> g_sliderY{nullptr};

VObject* MakeGraph(VClass* record) { return new (std::nothrow) VGraph(record); }

void InitializeGraphClass(VClass*) {
  if (!g_sliderX.load(std::memory_order_acquire)) g_sliderX.store(VString::CreateWithString("sliderX"));
  if (!g_sliderY.load(std::memory_order_acquire)) g_sliderY.store(VString::CreateWithString("sliderY"));
}

void FinalizeGraphClass(VClass*) {
  if (VString* name = g_sliderX.exchange(nullptr)) name->Release();
  if (VString* name = g_sliderY.exchange(nullptr)) name->Release();
}

// Items read from a file may be of any class: only nodes and edges are used as such.
VGraphNode* AsNode(VObject* item) {
  return item && item->IsKindOfClass(VGraphNode::StaticClass()) ? static_cast<VGraphNode*>(item) : nullptr;
}

VGraphEdge* AsEdge(VObject* item) {
  return item && item->IsKindOfClass(VGraphEdge::StaticClass()) ? static_cast<VGraphEdge*>(item) : nullptr;
}

// Creating through the record gives a copy the same derived class as its source. An object that
// turns out not to be a graph is released and null is returned.
VGraph* NewGraphOfClass(VClass* record) {
  VObject* made = record ? record->CreateInstance() : nullptr;
  if (made && !made->IsKindOfClass(VGraph::StaticClass())) {
    made->Release();
    made = nullptr;
  }
  return static_cast<VGraph*>(made);
}

}  // namespace

VClass* VGraph::StaticClass() {
  return VClass::Obtain(g_graphRecord, {"VGraph", &VObject::StaticClass, &MakeGraph, &InitializeGraphClass,
                                        &FinalizeGraphClass, sizeof(VGraph)});
}

VGraph::VGraph(VClass* record)
    : VObject(record ? record : VGraph::StaticClass()), m_lock(new (std::nothrow) VCriticalSection()) {}

VGraph::~VGraph() {
  VCriticalSectionLock lock(GetLock());
  // Nodes may outlive the graph through references held elsewhere, so their owner pointers are
  // cleared while the array still lists them.
  DisownNodes();
  m_nodes.RemoveAllObjects();
  m_edges.RemoveAllObjects();
}

void VGraph::DisownNodes() {
  for (std::int32_t i = 0; i < m_nodes.Count(); ++i) {
    VGraphNode* node = NodeAtIndex(i);
    // A node that has since been adopted by another graph keeps that owner.
    if (node && node->GetOwner() == this) node->SetOwner(nullptr);
  }
}

void VGraph::AdoptNodes() {
  for (std::int32_t i = 0; i < m_nodes.Count(); ++i) {
    if (VGraphNode* node = NodeAtIndex(i)) node->SetOwner(this);
  }
}

VGraphNode* VGraph::NodeAtIndex(std::int32_t index) { return AsNode(m_nodes.ObjectAtIndex(index)); }

VGraphEdge* VGraph::EdgeAtIndex(std::int32_t index) { return AsEdge(m_edges.ObjectAtIndex(index)); }

VGraph* VGraph::Copy() {
  VGraph* copy = NewGraphOfClass(GetClass());
  if (copy) copy->SetFromGraph(this);
  return copy;
}

VGraph* VGraph::Duplicate() { return Copy(); }

void VGraph::SetFromGraph(VGraph* other) {
  if (!other || other == this) return;
  VCriticalSectionLock lock(GetLock());
  // Must precede the replacement of the array, after which the old nodes can no longer be reached
  // from here.
  DisownNodes();
  m_nodes.SetCopiesFromArray(&other->m_nodes);
  m_edges.SetCopiesFromArray(&other->m_edges);
  AdoptNodes();
  // The copied edges still join the other graph's nodes; the copied nodes kept their IDs.
  for (std::int32_t i = 0; i < m_edges.Count(); ++i) {
    VGraphEdge* edge = EdgeAtIndex(i);
    // An edge whose stored source ID is 3 is joined to the copied node with ID 3. The stored IDs
    // must therefore agree with the node IDs before copying; an ID without a node gives a null
    // end.
    if (edge) edge->SetNodes(NodeWithID(edge->GetSourceNodeID()), NodeWithID(edge->GetDestinationNodeID()));
  }
  m_modified = true;
}

bool VGraph::AddNode(VGraphNode* node) {
  VCriticalSectionLock lock(GetLock());
  m_nodes.AddObject(node);
  if (node) node->SetOwner(this);
  m_modified = true;
  return true;
}

bool VGraph::RemoveNode(VGraphNode* node) {
  VCriticalSectionLock lock(GetLock());
  // The index advances only when nothing was removed. If edges 1 and 2 both touch the node,
  // removing edge 1 moves the other into position 1, where it is checked next.
  for (std::int32_t i = 0; i < m_edges.Count();) {
    VGraphEdge* edge = EdgeAtIndex(i);
    if (edge && node && (edge->GetSource() == node || edge->GetDestination() == node)) {
      m_edges.RemoveObjectAtIndex(i);
    } else {
      ++i;
    }
  }
  // Cleared before the removal, since the array may hold the last reference to the node.
  if (node && node->GetOwner() == this) node->SetOwner(nullptr);
  m_nodes.RemoveObject(node);
  m_modified = true;
  return true;
}

bool VGraph::ReplaceNode(VGraphNode* oldNode, VGraphNode* newNode) {
  VCriticalSectionLock lock(GetLock());
  for (std::int32_t i = 0; i < m_edges.Count(); ++i) {
    VGraphEdge* edge = EdgeAtIndex(i);
    if (!edge) continue;
    if (edge->GetSource() == oldNode) {
      edge->SetNodes(newNode, edge->GetDestination());
    } else if (edge->GetDestination() == oldNode) {
      edge->SetNodes(edge->GetSource(), newNode);
    }
  }
  // Kept alive until its owner is cleared: the array may hold its last reference.
  if (oldNode) oldNode->Retain();
  std::int32_t index = m_nodes.IndexOfObject(oldNode);
  bool replaced = index >= 0 && m_nodes.ReplaceObjectAtIndex(newNode, index);
  if (oldNode) {
    // Owners change only if the swap in the array took place.
    if (replaced && oldNode->GetOwner() == this) oldNode->SetOwner(nullptr);
    oldNode->Release();
  }
  if (replaced && newNode) newNode->SetOwner(this);
  m_modified = true;
  return true;
}

bool VGraph::AddEdge(VGraphEdge* edge) {
  VCriticalSectionLock lock(GetLock());
  m_edges.AddObject(edge);
  m_modified = true;
  return true;
}

bool VGraph::RemoveEdge(VGraphEdge* edge) {
  VCriticalSectionLock lock(GetLock());
  m_edges.RemoveObject(edge);
  m_modified = true;
  return true;
}

void VGraph::SetModified(bool modified) { m_modified = modified; }

bool VGraph::IsModified() { return m_modified; }

void VGraph::ReservedOperation() {}

std::int32_t VGraph::NodeCount() {
  VCriticalSectionLock lock(GetLock());
  return m_nodes.Count();
}

std::int32_t VGraph::EdgeCount() {
  VCriticalSectionLock lock(GetLock());
  return m_edges.Count();
}

bool VGraph::ContainsNode(VGraphNode* node) {
  VCriticalSectionLock lock(GetLock());
  return m_nodes.ContainsObject(node);
}

bool VGraph::ContainsEdge(VGraphEdge* edge) {
  VCriticalSectionLock lock(GetLock());
  return m_edges.ContainsObject(edge);
}

std::int32_t VGraph::CountEdgesOfNode(VGraphNode* node) {
  VCriticalSectionLock lock(GetLock());
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < m_edges.Count(); ++i) {
    VGraphEdge* edge = EdgeAtIndex(i);
    if (!edge) continue;
    bool from = edge->GetSource() == node;
    bool to = edge->GetDestination() == node;
    // An edge from a node to itself is not counted: with edges a-b, b-a and a-a, the count for a
    // is 2.
    if ((from || to) && !(from && to)) ++count;
  }
  return count;
}

void VGraph::UpdateEdgeNodeIDs() {
  VCriticalSectionLock lock(GetLock());
  for (std::int32_t i = 0; i < m_edges.Count(); ++i) {
    if (VGraphEdge* edge = EdgeAtIndex(i)) edge->UpdateNodeIDs();
  }
}

// Builds a new graph from copies of the given nodes and of the edges that run between them. The
// caller receives the reference to the result; this graph is not changed.
VGraph* VGraph::SubgraphWithNodes(VObjectContainer* nodes) {
  if (!nodes) return nullptr;
  VCriticalSectionLock lock(GetLock());
  VGraph* subgraph = NewGraphOfClass(GetClass());
  if (!subgraph) return nullptr;
  for (std::int32_t i = 0; i < nodes->Count(); ++i) {
    VGraphNode* node = AsNode(nodes->ObjectAtIndex(i));
    VGraphNode* copy = node ? node->Copy() : nullptr;
    if (!copy) continue;
    subgraph->AddNode(copy);
    // The subgraph's array keeps its own reference, so the one from Copy is dropped.
    copy->Release();
  }
  for (std::int32_t i = 0; i < m_edges.Count(); ++i) {
    VGraphEdge* edge = EdgeAtIndex(i);
    // Both ends must be among the given nodes: of edges 1-2 and 2-3, choosing nodes 1 and 2 keeps
    // only 1-2.
    if (!edge || !nodes->ContainsObject(edge->GetSource()) || !nodes->ContainsObject(edge->GetDestination())) continue;
    VGraphEdge* copy = edge->Copy();
    if (!copy) continue;
    // The copied edge still points at this graph's nodes, so it is joined to their copies by ID.
    // This has to happen before the renumbering below: nodes with IDs 4 and 7 are found under
    // those IDs first and become 0 and 1 afterwards.
    copy->SetNodes(subgraph->NodeWithID(copy->GetSourceNodeID()), subgraph->NodeWithID(copy->GetDestinationNodeID()));
    subgraph->AddEdge(copy);
    copy->Release();
  }
  subgraph->NumberNodes(0);
  subgraph->NumberEdges(0);
  subgraph->UpdateEdgeNodeIDs();
  return subgraph;
}

bool VGraph::AppendGraph(VGraph* other) {
  if (!other) return false;
  // Made before this graph's lock is taken, so that two graphs appending each other
  // never wait on each other.
  VGraph* duplicate = other->Duplicate();
  if (!duplicate) return false;
  VCriticalSectionLock lock(GetLock());
  {
    VCriticalSectionLock duplicateLock(duplicate->GetLock());
    // The duplicate's own objects are added, not copied again. Its edges already point at its
    // nodes, so the pointers remain right after the merge.
    m_edges.AddObjectsFromContainer(&duplicate->m_edges);
    m_nodes.AddObjectsFromContainer(&duplicate->m_nodes);
  }
  // IDs of the two graphs may overlap, so the merged arrays are numbered afresh: 3 nodes plus 2
  // get IDs 0 to 4. The edges' stored IDs are refreshed only after that.
  NumberNodes(0);
  NumberEdges(0);
  UpdateEdgeNodeIDs();
  duplicate->Release();
  // After the duplicate is gone: the nodes it held are now this graph's.
  AdoptNodes();
  m_modified = true;
  return true;
}

// Returns the first node with the ID, or null. No reference is added for the caller, who must
// retain the node to keep it beyond its stay in the graph.
VGraphNode* VGraph::NodeWithID(std::int32_t id) {
  VCriticalSectionLock lock(GetLock());
  for (std::int32_t i = 0; i < m_nodes.Count(); ++i) {
    VGraphNode* node = NodeAtIndex(i);
    if (node && node->GetID() == id) return node;
  }
  return nullptr;
}

void VGraph::NumberNodes(std::int32_t first) {
  VCriticalSectionLock lock(GetLock());
  for (std::int32_t i = 0; i < m_nodes.Count(); ++i) {
    VObject* item = m_nodes.ObjectAtIndex(i);
    if (VGraphNode* node = AsNode(item)) {
      // The ID follows the array position, so an item that is not a node leaves a gap: node,
      // other, node become 0, gap, 2. With first at 0 an ID equals its index, which
      // LinkEdgesByIndex depends on.
      node->SetID(first + i);
    } else {
      VLog::Log("VGraph::SerializeAsXML - node expected to be VGraphNode: %s\n", item ? item->GetClassName() : "NULL");
    }
  }
}

void VGraph::NumberEdges(std::int32_t first) {
  VCriticalSectionLock lock(GetLock());
  for (std::int32_t i = 0; i < m_edges.Count(); ++i) {
    if (VGraphEdge* edge = EdgeAtIndex(i)) edge->SetID(first + i);
  }
}

// Treats the edges' stored node IDs as positions in the node array, so it suits only edges saved
// after numbering from 0. Elsewhere NodeWithID does the matching.
void VGraph::LinkEdgesByIndex() {
  VCriticalSectionLock lock(GetLock());
  for (std::int32_t i = 0; i < m_edges.Count(); ++i) {
    VGraphEdge* edge = EdgeAtIndex(i);
    if (edge) edge->SetNodes(NodeAtIndex(edge->GetSourceNodeID()), NodeAtIndex(edge->GetDestinationNodeID()));
  }
}

bool VGraph::SerializeAsXML(VXMLFile& file) {
  if (!file.IsOpen()) return false;
  VCriticalSectionLock lock(GetLock());
  if (file.IsReading()) {
    file.ReadObject("properties", &m_properties);
    // The old nodes lose their owner before the array lets go of them.
    DisownNodes();
    m_nodes.RemoveAllObjects();
    m_edges.RemoveAllObjects();
    file.ReadObject("nodes", &m_nodes);
    file.ReadObject("edges", &m_edges);
    AdoptNodes();
    NumberNodes(0);
    NumberEdges(0);
    // Runs last, once both arrays are filled. An edge read with source 0 and destination 2 is
    // joined to the first and third items of the node array.
    LinkEdgesByIndex();
    return true;
  }
  file.WriteObject("properties", &m_properties);
  // Saving renumbers the live graph, so IDs noted earlier by a caller may change. Nodes are
  // numbered before the edges refresh their stored IDs, which makes the written IDs the array
  // positions that reading expects.
  NumberNodes(0);
  NumberEdges(0);
  UpdateEdgeNodeIDs();
  file.WriteObject("nodes", &m_nodes);
  file.WriteObject("edges", &m_edges);
  return true;
}

}  // namespace VFoundation
