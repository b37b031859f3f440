/*
 * Creates, finds and deletes the plug-ins of one type, keeping each in both a set for iteration
 * and a map keyed by ID. AddPlugIn and RemovePlugIn change the two together, and this class
 * deletes the plug-ins itself. A failed lookup yields the default plug-in that is built with the
 * type.
 */
#include "CPlugInType.h"

#include "CPlugInGroup.h"
#include "HostStructureService.h"
#include "PlugInModelError.h"
#include "host_abi.h"

// BaseSpec reads m_group, and the other defaults take the address of m_defaultPlugIn, so the group
// must be initialised before the default plug-in.
CPlugInType::CPlugInType(CPlugInGroup* group)
    : m_group(group),
      m_defaultPlugIn(BaseSpec(), this),
      m_defaultPort(&m_defaultPlugIn),
      m_defaultControl(&m_defaultPlugIn),
      m_defaultUserInterface(&m_defaultPlugIn) {
  RegisterWithHost(this, plugin_kind::kType);
}

CPlugInType::~CPlugInType() {
  CSetIterator<CPlugIn*> it;
  for (it.Begin(m_plugIns); it.IsValid(); it.Next()) delete it.Current();
  m_plugIns.Clear();
  UnregisterFromHost(this);
  ClearNames(m_names);
}

SPlugInSpec CPlugInType::BaseSpec() const {
  return SPlugInSpec{model_error::kNotHandled, FourCC("    "), FourCC("    "),
                     m_group ? m_group->GetManufacturerID() : 0, 0};
}

CPlugIn* CPlugInType::FindPlugIn(std::int32_t id) {
  auto* plugIn = static_cast<CPlugIn*>(m_plugInMap.Find(id));
  return plugIn ? plugIn : &m_defaultPlugIn;
}

SPlugInSpec* CPlugInType::GetSpec(SPlugInSpec* out) {
  if (out) *out = BaseSpec();
  return out;
}

void CPlugInType::GetName(SPlugInName& name) { GetFittingName(m_names, name); }

std::int32_t CPlugInType::AddPlugIn(std::int32_t* id) {
  if (!id) return model_error::kNotCreated;
  if (m_plugInMap.Find(*id)) return model_error::kIdInUse;
  // CreatePlugIn can change *id, so the map insert below uses the ID as it stands afterwards.
  CPlugIn* plugIn = CreatePlugIn(id);
  if (!plugIn) {
    *id = 0;
    return model_error::kNotCreated;
  }
  try {
    m_plugIns.Add(plugIn);
    m_plugInMap.Insert(*id, plugIn);
  } catch (...) {
    m_plugIns.Remove(plugIn);
    delete plugIn;
    throw;
  }
  plugIn->DescribeToHost();
  return 0;
}

std::int32_t CPlugInType::AddPlugInFor(const SPlugInRequest& request) {
  std::int32_t id = request.plugInID;
  std::uint32_t saved = m_group->GetManufacturerID();
  // CreatePlugIn runs with the request's manufacturer ID in the group, where BaseSpec picks it up;
  // both exits put the old ID back.
  m_group->SetManufacturerID(request.manufacturerID);
  std::int32_t result;
  try {
    result = AddPlugIn(&id);
  } catch (...) {
    m_group->SetManufacturerID(saved);
    throw;
  }
  m_group->SetManufacturerID(saved);
  return static_cast<std::int16_t>(result);
}

std::int32_t CPlugInType::RemovePlugIn(std::int32_t id) {
  auto* plugIn = static_cast<CPlugIn*>(m_plugInMap.Find(id));
  if (!plugIn || !m_plugIns.Contains(plugIn)) return model_error::kNotInSet;
  // Both containers let go before the delete, so neither keeps a dangling pointer.
  m_plugIns.Remove(plugIn);
  m_plugInMap.Remove(id);
  delete plugIn;
  return 0;
}

std::int32_t CPlugInType::Slot8(std::intptr_t, std::int32_t* out) {
  if (out) *out = 0;
  return 0;
}

CPlugIn* CPlugInType::CreatePlugIn(std::int32_t*) { return nullptr; }
