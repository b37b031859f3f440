#pragma once
// The user interface of an older-model plug-in; the plug-in owns it. The model leaves every
// entry of its table unnamed; they are kept by their place in the table, and nothing here
// calls them.
#include <cstdint>

#include "PlugInModelError.h"

class CPlugIn;

class CPlugInUserInterface {
 public:
  explicit CPlugInUserInterface(CPlugIn* owner) : m_owner(owner) {}
  virtual ~CPlugInUserInterface() = default;
  CPlugInUserInterface(const CPlugInUserInterface&) = delete;
  CPlugInUserInterface& operator=(const CPlugInUserInterface&) = delete;

  virtual std::int32_t Slot1() { return model_error::kUnknownRoutine; }
  // Clears the byte it is given.
  virtual std::int32_t Slot2(std::uint8_t* out);
  virtual std::int32_t Slot3() { return model_error::kUnknownRoutine; }
  virtual std::int32_t Slot4() { return 0; }
  virtual std::int32_t Slot5(std::intptr_t) { return model_error::kUnknownRoutine; }
  virtual std::int32_t Slot6(std::intptr_t) { return model_error::kUnknownRoutine; }
  virtual std::int32_t Slot7(std::intptr_t) { return model_error::kUnknownRoutine; }
  virtual std::int32_t Slot8(std::intptr_t) { return model_error::kUnknownRoutine; }
  virtual std::int32_t Slot9() { return model_error::kUnknownRoutine; }
  virtual std::int32_t Slot10() { return model_error::kUnknownRoutine; }
  virtual std::int32_t Slot11(std::intptr_t, std::intptr_t) { return model_error::kUnknownRoutine; }
  virtual std::int32_t Slot12(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) {
    return model_error::kUnknownRoutine;
  }
  virtual bool Slot13(std::intptr_t, std::intptr_t) { return false; }

  CPlugIn* GetOwner() const { return m_owner; }

 private:
  CPlugIn* m_owner;
};
