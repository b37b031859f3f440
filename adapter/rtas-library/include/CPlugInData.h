#pragma once
// Data a plug-in shares with the host. Values live in a private shadow buffer and, once the
// host has supplied one through a description, in the host's shared buffer as well: a get
// reads the shared buffer when there is one, a set writes both. Registers with the host as
// a data structure (kind 8). Main thread only: nothing guards the buffers.
#include <cstdint>
#include <memory>

#include "CSmartStructure.h"

class CPlugInData : public CSmartStructure {
 public:
  CPlugInData();
  ~CPlugInData() override;

  // The first get or set of a structure without fields throws the model's -9060; a field
  // that does not lie inside the structure throws -1.
  double GetDouble(std::int32_t offset) override;
  float GetFloat(std::int32_t offset) override;
  std::int32_t GetLong(std::int32_t offset) override;
  void* GetPointer(std::int32_t offset) override;
  void SetDouble(std::int32_t offset, double value) override;
  void SetFloat(std::int32_t offset, float value) override;
  void SetLong(std::int32_t offset, std::int32_t value) override;
  void SetPointer(std::int32_t offset, void* value) override;

  virtual std::int32_t GetDataKind() { return 0; }
  // Describes the kind, the size and where the host puts its shared buffer; a buffer the
  // host supplies or replaces then receives the values set so far.
  virtual std::int32_t DescribeToHost();
  virtual void CopyShadowToShared();

  void* GetSharedBuffer() const { return m_shared; }

 private:
  std::uint8_t* Shadow();
  void Read(std::int32_t offset, void* value, std::int32_t width);
  void Write(std::int32_t offset, const void* value, std::int32_t width);

  void* m_shared = nullptr;
  std::unique_ptr<std::uint8_t[]> m_shadow;
};
