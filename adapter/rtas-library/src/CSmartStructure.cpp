/*
 * Builds a record layout by adding fields one after another: each Add call hands out the current
 * offset and moves it on by the width of the field. The typed getters here return zero values and
 * the setters store nothing.
 */
#include "CSmartStructure.h"

CSmartStructure::~CSmartStructure() { ClearFields(); }

// Adds no alignment padding: with m_nextOffset at 0, a byte field followed by a long field gets
// offsets 0 and 1. A null offset still reserves the space.
CSmartStructure& CSmartStructure::Advance(std::int32_t* offset, std::int32_t width) {
  if (offset) *offset = m_nextOffset;
  m_nextOffset += width;
  return *this;
}

CSmartStructure& CSmartStructure::AddByteField(std::int32_t* offset) { return Advance(offset, 1); }
CSmartStructure& CSmartStructure::AddDoubleField(std::int32_t* offset) { return Advance(offset, 8); }
CSmartStructure& CSmartStructure::AddLongField(std::int32_t* offset) { return Advance(offset, 4); }

CSmartStructure& CSmartStructure::AddField(CTypedField& field) {
  m_fields.Add(&field);
  return Advance(&field.m_offset, 4);
}

CSmartStructure& CSmartStructure::AddPointerField(std::int32_t* offset) {
  return Advance(offset, static_cast<std::int32_t>(sizeof(void*)));
}

double CSmartStructure::GetDouble(std::int32_t) { return 0.0; }
float CSmartStructure::GetFloat(std::int32_t) { return 0.0f; }
std::int32_t CSmartStructure::GetLong(std::int32_t) { return 0; }
void* CSmartStructure::GetPointer(std::int32_t) { return nullptr; }
void CSmartStructure::SetDouble(std::int32_t, double) {}
void CSmartStructure::SetFloat(std::int32_t, float) {}
void CSmartStructure::SetLong(std::int32_t, std::int32_t) {}
void CSmartStructure::SetPointer(std::int32_t, void*) {}

// Constructing the field already adds it, so the order of construction sets the offsets.
CTypedField::CTypedField(CSmartStructure& structure) : m_structure(&structure) { structure.AddField(*this); }
