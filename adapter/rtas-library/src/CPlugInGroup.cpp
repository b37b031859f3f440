/*
 * Holds the plug-in types of one manufacturer ID, looks them up and relays broadcasts to their
 * plug-ins. Lookups that find nothing fall back to m_defaultType, so FindPlugIn and
 * GetSelectedTypeSpec can go on without a failure path. SelectTypesOfKind fills m_selectedTypes,
 * which GetSelectedTypeSpec then reads by index. The numbered broadcasts share one loop that
 * visits plug-ins type by type.
 */
#include "CPlugInGroup.h"

#include "HostStructureService.h"

// The default type's constructor asks this group for its manufacturer ID, so m_manufacturerID must
// be initialised before m_defaultType.
CPlugInGroup::CPlugInGroup(std::uint32_t manufacturerID) : m_manufacturerID(manufacturerID), m_defaultType(this) {
  RegisterWithHost(this, plugin_kind::kGroup);
}

CPlugInGroup::~CPlugInGroup() {
  UnregisterFromHost(this);
  ClearNames(m_names);
}

CPlugInType* CPlugInGroup::FindType(std::uint32_t typeID) {
  CSetIterator<CPlugInType*> it;
  for (it.Begin(m_types); it.IsValid(); it.Next()) {
    SPlugInSpec spec{};
    it.Current()->GetSpec(&spec);
    if (spec.typeID == typeID) return it.Current();
  }
  return &m_defaultType;
}

CPlugIn* CPlugInGroup::FindPlugIn(std::uint32_t typeID, std::int32_t plugInID) {
  return FindType(typeID)->FindPlugIn(plugInID);
}

SPlugInSpec* CPlugInGroup::GetSelectedTypeSpec(SPlugInSpec* out, std::int32_t index) {
  CPlugInType* type = m_selectedTypes.ElementAt(index);
  return (type ? type : &m_defaultType)->GetSpec(out);
}

// Adds to the existing selection without clearing it, so calls for two kinds select both.
std::int32_t CPlugInGroup::SelectTypesOfKind(std::int32_t kind) {
  CSetIterator<CPlugInType*> it;
  for (it.Begin(m_types); it.IsValid(); it.Next()) {
    if (it.Current()->GetKind() == kind) m_selectedTypes.Add(it.Current());
  }
  return 0;
}

void CPlugInGroup::GetName(SPlugInName& name) { GetFittingName(m_names, name); }

void CPlugInGroup::GetManufacturerName(SPlugInName& name) { name.SetText("Velmar Inc."); }

template <class Call>
std::int32_t CPlugInGroup::Broadcast(Call call) {
  CSetIterator<CPlugInType*> type;
  for (type.Begin(m_types); type.IsValid(); type.Next()) {
    CSetIterator<CPlugIn*> plugIn;
    for (plugIn.Begin(type.Current()->PlugInSet()); plugIn.IsValid(); plugIn.Next()) {
      std::int32_t result = call(plugIn.Current());
      // Only the low 16 bits decide failure: 0x10000 counts as success and the loop goes on, while
      // 0x10001 stops it and is returned whole.
      if ((result & 0xFFFF) != 0) return result;
    }
  }
  return 0;
}

std::int32_t CPlugInGroup::Broadcast1(std::int32_t value) {
  return Broadcast([&](CPlugIn* p) { return p->OnBroadcast1(value); });
}
std::int32_t CPlugInGroup::Broadcast2(std::int32_t value) {
  return Broadcast([&](CPlugIn* p) { return p->OnBroadcast2(value); });
}
std::int32_t CPlugInGroup::Broadcast3(std::int32_t value) {
  return Broadcast([&](CPlugIn* p) { return p->OnBroadcast3(value); });
}
std::int32_t CPlugInGroup::Broadcast4(std::int32_t first, std::int32_t second) {
  // Keeps the low 16 bits with their sign, so 0x0000FFFF comes back as -1.
  return static_cast<std::int16_t>(Broadcast([&](CPlugIn* p) { return p->OnBroadcast4(first, second); }));
}
std::int32_t CPlugInGroup::Broadcast5(std::uint8_t value) {
  return Broadcast([&](CPlugIn* p) { return p->OnBroadcast5(value); });
}
std::int32_t CPlugInGroup::Broadcast6(std::uint8_t value) {
  return Broadcast([&](CPlugIn* p) { return p->OnBroadcast6(value); });
}
std::int32_t CPlugInGroup::Broadcast7(std::uint8_t value) {
  return Broadcast([&](CPlugIn* p) { return p->OnBroadcast7(value); });
}
