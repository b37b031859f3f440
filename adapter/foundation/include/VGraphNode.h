#pragma once
// A node of a graph: a property set, an ID from a process-wide counter, a tag for the
// caller and the graph that holds it.
#include <cstdint>

#include "VDictionary.h"
#include "VObject.h"

namespace VFoundation {

class VCriticalSection;
class VGraph;

class VGraphNode : public VObject {
 public:
  // Takes the next ID of the counter, which starts at 1.
  VGraphNode();
  ~VGraphNode() override;
  VGraphNode(const VGraphNode&) = delete;
  VGraphNode& operator=(const VGraphNode&) = delete;

  static VClass* StaticClass();

  // VObject
  // A new node that takes a fresh ID and then this one's.
  VGraphNode* Copy() override;
  // The properties as the object element "properties".
  bool SerializeAsXML(VXMLFile& file) override;

  // The ID, the tag and copies of the properties; the owner stays. Returns this.
  virtual VGraphNode* CopyFrom(VGraphNode* other);
  virtual bool IsSameNode(VGraphNode* other);
  virtual void SetTag(std::int32_t tag);
  virtual std::int32_t GetTag();
  // Not retained.
  virtual void SetOwner(VGraph* owner);
  virtual VGraph* GetOwner();
  // Null without an owner.
  virtual VCriticalSection* GetOwnerLock();
  virtual std::int32_t GetID();
  virtual void SetID(std::int32_t id);

  VDictionary& Properties() { return m_properties; }

 private:
  VDictionary m_properties;
  std::int32_t m_id;
  std::int32_t m_tag = 0;
  VGraph* m_owner = nullptr;
};

}  // namespace VFoundation
