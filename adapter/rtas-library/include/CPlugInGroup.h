#pragma once
// The group of the older plug-in model: its types, the types the host selected, a default
// type for identifiers it does not know, and broadcasts that reach every plug-in of every
// type. Registers with the host (kind 1) while it lives. Main thread only.
#include <cstdint>

#include "CDefaultPlugInType.h"
#include "CSet.h"
#include "PlugInModelError.h"
#include "PlugInNames.h"

class CPlugInGroup {
 public:
  explicit CPlugInGroup(std::uint32_t manufacturerID);
  virtual ~CPlugInGroup();
  CPlugInGroup(const CPlugInGroup&) = delete;
  CPlugInGroup& operator=(const CPlugInGroup&) = delete;

  // The first type whose record carries the type identifier; else the default type.
  virtual CPlugInType* FindType(std::uint32_t typeID);
  virtual CPlugInType* GetDefaultType() { return &m_defaultType; }
  virtual CPlugIn* FindPlugIn(std::uint32_t typeID, std::int32_t plugInID);
  virtual std::int32_t GetNumSelectedTypes() { return m_selectedTypes.GetCount(); }
  // The record of the selected type at the 1-based index (the default type's when there is
  // none) into out; answers out.
  virtual SPlugInSpec* GetSelectedTypeSpec(SPlugInSpec* out, std::int32_t index);
  // Selects every type of the kind; 0.
  virtual std::int32_t SelectTypesOfKind(std::int32_t kind);
  virtual void SetManufacturerID(std::uint32_t id) { m_manufacturerID = id; }
  virtual void GetName(SPlugInName& name);
  virtual void GetManufacturerName(SPlugInName& name);

  // Each calls its target on every plug-in of every type in order and stops at the first
  // answer whose low 16 bits are not 0, which it answers; 0 when all succeed.
  virtual std::int32_t Broadcast1(std::int32_t value);
  virtual std::int32_t Broadcast2(std::int32_t value);
  virtual std::int32_t Broadcast3(std::int32_t value);
  // Answers the stopping result as a 16-bit value.
  virtual std::int32_t Broadcast4(std::int32_t first, std::int32_t second);
  virtual std::int32_t Broadcast5(std::uint8_t value);
  virtual std::int32_t Broadcast6(std::uint8_t value);
  virtual std::int32_t Broadcast7(std::uint8_t value);

  // Entries the model leaves unnamed, by their place in the group table; nothing here calls
  // them.
  virtual std::int32_t Slot6(std::intptr_t, std::intptr_t, std::intptr_t) { return model_error::kNotHandled; }
  virtual void Slot8(std::intptr_t) {}
  virtual void Slot12(std::int32_t* out) {
    if (out) *out = 0;
  }
  virtual std::int32_t Slot13() { return 0; }

  std::uint32_t GetManufacturerID() const { return m_manufacturerID; }
  CNameSet& NameList() { return m_names; }
  // Concrete groups add their types here; the group never deletes them.
  CSet<CPlugInType*>& TypeSet() { return m_types; }

 private:
  template <class Call>
  std::int32_t Broadcast(Call call);

  CNameSet m_names;
  // Stored before the default type is built, since that type reads it.
  std::uint32_t m_manufacturerID;
  CDefaultPlugInType m_defaultType;
  CSet<CPlugInType*> m_types;
  CSet<CPlugInType*> m_selectedTypes;
};
