#pragma once
// A control of an older-model plug-in: a list of names (longest first) and its owner. It
// joins its owner's control set and registers with the host (kind 6) while it lives.
#include <cstdint>

#include "PlugInNames.h"

class CPlugIn;

class CSNPlugInControl {
 public:
  explicit CSNPlugInControl(CPlugIn* owner);
  virtual ~CSNPlugInControl();
  CSNPlugInControl(const CSNPlugInControl&) = delete;
  CSNPlugInControl& operator=(const CSNPlugInControl&) = delete;

  virtual std::int32_t GetKind() { return 3; }
  // The first name that fits the target.
  virtual void GetName(SPlugInName& name);
  // GetName, then 0 into flag when it is given.
  virtual void GetNameAndFlag(SPlugInName& name, std::int32_t* flag);
  virtual void GetValueText(SPlugInName& text);  // "0"
  virtual void GetUnitText(SPlugInName& text);   // empty
  // Zeros into the outputs given.
  virtual void GetRange(std::int32_t* minimum, std::int32_t* maximum);

  CNameSet& NameList() { return m_names; }
  CPlugIn* GetOwner() const { return m_owner; }

 private:
  CNameSet m_names;
  CPlugIn* m_owner;
};
