#pragma once
// An audio port of an older-model plug-in: a 1-based number, its owner and the buffer the
// host binds to it. Inputs and outputs join their owner's sets themselves.
#include <cstdint>

#include "PlugInModelError.h"

class CPlugIn;

class CPlugInPort {
 public:
  CPlugInPort(CPlugIn* owner, std::int32_t number);
  virtual ~CPlugInPort() = default;
  CPlugInPort(const CPlugInPort&) = delete;
  CPlugInPort& operator=(const CPlugInPort&) = delete;

  virtual bool HasBuffer() { return m_buffer != nullptr; }
  virtual bool IsRealPort() { return true; }
  virtual std::int32_t SetBuffer(void* buffer);
  virtual std::int32_t ClearBuffer();
  // Zeros into the outputs given; the base knows nothing more (-9007).
  virtual std::int32_t GetBufferInfo(std::int32_t* first, std::int32_t* second);
  // The words 1, owner, number.
  virtual std::int32_t DescribeToHost();

  // Entries the model leaves unnamed, by their place in the port table; nothing here calls
  // them.
  virtual std::int32_t Slot6() { return 0; }
  virtual std::int32_t Slot7(std::intptr_t) { return model_error::kUnknownRoutine; }
  virtual std::int32_t Slot8(std::intptr_t) { return model_error::kUnknownRoutine; }
  virtual std::int32_t Slot9(std::intptr_t) { return model_error::kUnknownRoutine; }
  virtual std::int32_t Slot10(std::intptr_t) { return model_error::kUnknownRoutine; }
  virtual std::int32_t Slot11(std::intptr_t) { return model_error::kUnknownRoutine; }
  virtual std::int32_t Slot12(std::intptr_t) { return model_error::kUnknownRoutine; }
  virtual std::int32_t Slot13(std::intptr_t) { return model_error::kUnknownRoutine; }
  virtual std::int32_t Slot14() { return 0; }
  virtual void Slot15() {}

  CPlugIn* GetOwner() const { return m_owner; }
  std::int32_t GetNumber() const { return m_number; }
  void* GetBuffer() const { return m_buffer; }

 private:
  void* m_buffer = nullptr;
  CPlugIn* m_owner;
  std::int32_t m_number;
};
