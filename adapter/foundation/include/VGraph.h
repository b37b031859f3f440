#pragma once
// A directed graph of nodes and edges with a property set and its own recursive lock:
// every operation holds the lock, so a graph may be shared between threads. In a file,
// nodes and edges are numbered by position and edges refer to nodes by position.
#include <cstdint>

#include "VCriticalSection.h"
#include "VDictionary.h"
#include "VGraphEdge.h"
#include "VGraphNode.h"
#include "VObject.h"
#include "VObjectArrayTmpl.h"
#include "VObjectRef.h"

namespace VFoundation {

class VObjectContainer;

class VGraph : public VObject {
 public:
  // A null record means "VGraph"'s own.
  explicit VGraph(VClass* record = nullptr);
  // Nodes still owned by this graph lose their owner; nodes and edges are released.
  ~VGraph() override;
  VGraph(const VGraph&) = delete;
  VGraph& operator=(const VGraph&) = delete;

  static VClass* StaticClass();

  // VObject
  // A new graph of the same class holding copies of the nodes and edges.
  VGraph* Copy() override;
  // The properties, then the nodes and the edges as the object elements "properties",
  // "nodes" and "edges", numbered from 0.
  bool SerializeAsXML(VXMLFile& file) override;

  // Nodes and edges become copies of the other's, the copied edges joining the copied
  // nodes. The properties stay.
  virtual void SetFromGraph(VGraph* other);
  // Retains the node and becomes its owner.
  virtual bool AddNode(VGraphNode* node);
  // Removes the node with every edge that touches it, loops included.
  virtual bool RemoveNode(VGraphNode* node);
  // The new node takes the old one's place and its edge ends.
  virtual bool ReplaceNode(VGraphNode* oldNode, VGraphNode* newNode);
  virtual bool AddEdge(VGraphEdge* edge);
  virtual bool RemoveEdge(VGraphEdge* edge);
  virtual void SetModified(bool modified);
  virtual bool IsModified();
  // Does nothing: it holds its place so that the operations after it keep theirs.
  virtual void ReservedOperation();
  virtual std::int32_t NodeCount();
  virtual std::int32_t EdgeCount();
  virtual bool ContainsNode(VGraphNode* node);
  virtual bool ContainsEdge(VGraphEdge* edge);
  // Edges with the node at either end; loops do not count.
  virtual std::int32_t CountEdgesOfNode(VGraphNode* node);
  virtual void UpdateEdgeNodeIDs();
  // A new graph (the caller's) of copies of the given nodes and of the edges between
  // them, numbered from 0. Null for a null container.
  virtual VGraph* SubgraphWithNodes(VObjectContainer* nodes);
  // Appends a copy of the other graph and numbers everything from 0.
  virtual bool AppendGraph(VGraph* other);
  virtual VGraph* Duplicate();

  // The first node with that ID, or null.
  VGraphNode* NodeWithID(std::int32_t id);
  // Each node, or edge, gets first plus its position as its ID.
  void NumberNodes(std::int32_t first);
  void NumberEdges(std::int32_t first);
  // Joins every edge to the nodes at the positions of its recorded node IDs.
  void LinkEdgesByIndex();

  // Not retained; null out of range and for an item of another class.
  VGraphNode* NodeAtIndex(std::int32_t index);
  VGraphEdge* EdgeAtIndex(std::int32_t index);
  VDictionary& Properties() { return m_properties; }
  VCriticalSection* GetLock() const { return m_lock.Get(); }

 private:
  // Forgets being the owner of every node that names this graph.
  void DisownNodes();
  // Becomes the owner of every node.
  void AdoptNodes();

  VObjectRef<VCriticalSection> m_lock;
  VObjectArrayTmpl<VGraphNode> m_nodes;
  VObjectArrayTmpl<VGraphEdge> m_edges;
  bool m_modified = false;
  VDictionary m_properties;
};

}  // namespace VFoundation
