#pragma once
// A plug-in type of the older model: the plug-ins made of it (kept in order and by their
// identifier) and the substitutes its plug-ins hand out for missing ports, controls and user
// interfaces. Registers with the host (kind 2) while it lives and deletes its plug-ins when
// it goes. Main thread only.
#include <cstdint>

#include "CDefaultPlugIn.h"
#include "CDefaultPlugInControl.h"
#include "CDefaultPlugInPort.h"
#include "CDefaultPlugInUserInterface.h"
#include "CSet.h"
#include "CVoidPtrMap.h"
#include "PlugInNames.h"

class CPlugInGroup;

// A plug-in asked for on behalf of another manufacturer.
struct SPlugInRequest {
  std::int32_t plugInID;
  std::uint32_t manufacturerID;
};

class CPlugInType {
 public:
  explicit CPlugInType(CPlugInGroup* group);
  virtual ~CPlugInType();
  CPlugInType(const CPlugInType&) = delete;
  CPlugInType& operator=(const CPlugInType&) = delete;

  // The plug-in stored under the identifier; the default plug-in when there is none.
  virtual CPlugIn* FindPlugIn(std::int32_t id);
  virtual CPlugIn* GetDefaultPlugIn() { return &m_defaultPlugIn; }
  // -7055, four spaces twice, the group's manufacturer identifier, 0.
  virtual SPlugInSpec* GetSpec(SPlugInSpec* out);
  virtual std::int32_t GetKind() { return 3; }
  virtual void GetName(SPlugInName& name);
  // Makes a plug-in under the identifier and describes it: -7126 when the identifier is in
  // use, -9013 (identifier cleared) when nothing was made.
  virtual std::int32_t AddPlugIn(std::int32_t* id);
  // AddPlugIn with a copy of the request's identifier while the group's manufacturer is the
  // request's; answers the 16-bit status.
  virtual std::int32_t AddPlugInFor(const SPlugInRequest& request);
  // -7001 unless the identifier names a plug-in of this type; else deletes it.
  virtual std::int32_t RemovePlugIn(std::int32_t id);
  // Concrete types make their plug-in here and may change the identifier.
  virtual CPlugIn* CreatePlugIn(std::int32_t* id);

  // Entries the model leaves unnamed, by their place in the type table; nothing here calls
  // them.
  virtual std::int32_t Slot4() { return 0; }
  virtual bool Slot6() { return false; }
  virtual std::int32_t Slot8(std::intptr_t, std::int32_t* out);

  CPlugInGroup* GetGroup() const { return m_group; }
  CNameSet& NameList() { return m_names; }
  CSet<CPlugIn*>& PlugInSet() { return m_plugIns; }
  CPlugInPort* GetDefaultPort() { return &m_defaultPort; }
  CSNPlugInControl* GetDefaultControl() { return &m_defaultControl; }
  CPlugInUserInterface* GetDefaultUserInterface() { return &m_defaultUserInterface; }

 private:
  SPlugInSpec BaseSpec() const;

  CNameSet m_names;
  CSet<CPlugIn*> m_plugIns;
  CPlugInGroup* m_group;
  CVoidPtrMap m_plugInMap;
  CDefaultPlugIn m_defaultPlugIn;
  CDefaultPlugInPort m_defaultPort;
  CDefaultPlugInControl m_defaultControl;
  CDefaultPlugInUserInterface m_defaultUserInterface;
};
