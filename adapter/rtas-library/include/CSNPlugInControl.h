#pragma once
// A control of an older-model plug-in: a list of names (longest first) and its owner. It
// joins its owner's control set and registers with the host (kind 6) while it lives.
#include <cstdint>

#include "PlugInModelError.h"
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

  // Entries the model leaves unnamed, by their place in the control table; nothing here
  // calls them.
  virtual std::int32_t Slot2() { return 0; }
  virtual std::int32_t Slot3() { return 0; }
  virtual std::int32_t Slot4(std::intptr_t) { return model_error::kUnknownRoutine; }
  virtual std::int32_t Slot5(std::intptr_t) { return model_error::kUnknownRoutine; }
  virtual std::int32_t Slot6(std::intptr_t) { return model_error::kUnknownRoutine; }
  virtual std::int32_t Slot7(std::intptr_t) { return model_error::kUnknownRoutine; }
  virtual bool Slot8() { return false; }
  virtual std::int32_t Slot9(std::intptr_t) { return model_error::kUnknownRoutine; }
  virtual std::int32_t Slot10() { return 0; }
  virtual std::int32_t Slot11() { return 0; }
  virtual std::int32_t Slot12() { return 0; }
  virtual std::int32_t Slot13() { return 0; }
  virtual std::int32_t Slot18() { return 1; }
  virtual std::int32_t Slot19() { return 0; }
  virtual std::int32_t Slot21(std::intptr_t, std::intptr_t) { return model_error::kUnknownRoutine; }

  CNameSet& NameList() { return m_names; }
  CPlugIn* GetOwner() const { return m_owner; }

 private:
  CNameSet m_names;
  CPlugIn* m_owner;
};
