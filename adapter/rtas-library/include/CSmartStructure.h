#pragma once
// A record laid out field by field: each Add operation hands out the next free byte offset
// and advances it by the field's width, so additions chain. The base keeps no values; its
// getters answer 0 and its setters do nothing (CPlugInData keeps them).
#include <cstdint>

#include "CSet.h"

class CTypedField;

class CSmartStructure {
 public:
  CSmartStructure() = default;
  virtual ~CSmartStructure();
  CSmartStructure(const CSmartStructure&) = delete;
  CSmartStructure& operator=(const CSmartStructure&) = delete;

  CSmartStructure& AddByteField(std::int32_t* offset);
  CSmartStructure& AddDoubleField(std::int32_t* offset);
  CSmartStructure& AddLongField(std::int32_t* offset);
  // A 4-byte field whose offset the typed field keeps.
  CSmartStructure& AddField(CTypedField& field);
  // Pointer-sized, so that a pointer the host reads back is whole.
  CSmartStructure& AddPointerField(std::int32_t* offset);

  // Entries the model leaves unnamed, by their place in the structure table; nothing here
  // calls them.
  virtual std::intptr_t Slot6(std::intptr_t first, std::intptr_t, std::intptr_t) { return first; }
  virtual void Slot11(std::intptr_t, std::intptr_t) {}

  virtual double GetDouble(std::int32_t offset);
  virtual float GetFloat(std::int32_t offset);
  virtual std::int32_t GetLong(std::int32_t offset);
  virtual void* GetPointer(std::int32_t offset);
  virtual void SetDouble(std::int32_t offset, double value);
  virtual void SetFloat(std::int32_t offset, float value);
  virtual void SetLong(std::int32_t offset, std::int32_t value);
  virtual void SetPointer(std::int32_t offset, void* value);

  // The size in bytes: the next free offset.
  std::int32_t GetSize() const { return m_nextOffset; }

 protected:
  void ClearFields() { m_fields.Clear(); }

 private:
  CSmartStructure& Advance(std::int32_t* offset, std::int32_t width);

  CSet<CTypedField*> m_fields;
  std::int32_t m_nextOffset = 0;
};

// One 4-byte field of a structure, added to it on construction. It names its structure
// explicitly rather than through a library-wide "current structure".
class CTypedField {
 public:
  explicit CTypedField(CSmartStructure& structure);
  CTypedField(const CTypedField&) = delete;
  CTypedField& operator=(const CTypedField&) = delete;

  void Set(std::int32_t value) { m_structure->SetLong(m_offset, value); }
  std::int32_t GetOffset() const { return m_offset; }

 private:
  friend class CSmartStructure;
  std::int32_t m_offset = 0;
  CSmartStructure* m_structure;
};
