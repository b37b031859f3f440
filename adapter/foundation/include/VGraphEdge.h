#pragma once
// A directed edge of a graph. It holds both nodes and remembers their IDs, which in a
// file are the nodes' positions.
#include <cstdint>

#include "VGraphNode.h"
#include "VObject.h"
#include "VObjectRef.h"

namespace VFoundation {

class VGraphEdge : public VObject {
 public:
  // No nodes; the edge ID and both node IDs are -1.
  VGraphEdge();
  // Lets go of the destination, then of the source.
  ~VGraphEdge() override;
  VGraphEdge(const VGraphEdge&) = delete;
  VGraphEdge& operator=(const VGraphEdge&) = delete;

  static VClass* StaticClass();

  // VObject
  // A new edge joining the same node objects.
  VGraphEdge* Copy() override;
  // "srcNode_ID" and "dstNode_ID". Writing takes them from the nodes; reading starts
  // from -1, which a missing attribute keeps.
  bool SerializeAsXML(VXMLFile& file) override;

  // The edge ID and the same two nodes. Returns this.
  virtual VGraphEdge* CopyFrom(VGraphEdge* other);
  // Retains the new nodes, lets go of the old ones and records their IDs.
  virtual bool SetNodes(VGraphNode* source, VGraphNode* destination);
  virtual VGraphNode* GetSource();
  virtual VGraphNode* GetDestination();
  virtual void SetID(std::int32_t id);
  virtual std::int32_t GetID();
  // Each recorded ID becomes its node's ID, or -1 without a node.
  virtual void UpdateNodeIDs();

  std::int32_t GetSourceNodeID() const { return m_sourceId; }
  std::int32_t GetDestinationNodeID() const { return m_destinationId; }

 private:
  VObjectRef<VGraphNode> m_source;
  VObjectRef<VGraphNode> m_destination;
  std::int32_t m_id = -1;
  std::int32_t m_sourceId = -1;
  std::int32_t m_destinationId = -1;
};

}  // namespace VFoundation
