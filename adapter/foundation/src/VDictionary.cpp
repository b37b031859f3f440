/*
 * Maps keys to values with two parallel arrays: the key at an index belongs to the value at the
 * same index. Lookups search the key array by equality, so their cost grows with the number of
 * entries. Code that adds or replaces entries must keep both arrays in step, and either array may
 * be null if it could not be created.
 */
#include "VDictionary.h"

#include <atomic>
#include <new>

#include "VLog.h"
#include "VObjectArray.h"
#include "VString.h"
#include "VXMLFile.h"

namespace VFoundation {

namespace {

VClassSlot g_dictionaryRecord{nullptr};
// Made and released by the class record; the operations use the same texts as literals.
std::atomic<VString*> g_keyArrayName{nullptr};
std::atomic<VString*> g_valueArrayName{nullptr};

VObject* MakeDictionary(VClass*) { return new (std::nothrow) VDictionary(); }

void InitializeDictionaryClass(VClass*) {
  if (!g_keyArrayName.load(std::memory_order_acquire)) g_keyArrayName.store(VString::CreateWithString("keyArray"));
  if (!g_valueArrayName.load(std::memory_order_acquire)) {
    g_valueArrayName.store(VString::CreateWithString("valueArray"));
  }
}

void FinalizeDictionaryClass(VClass*) {
  // The exchange empties the slot before the release, so a name is released once and a later
  // initialization can make it anew.
  if (VString* name = g_keyArrayName.exchange(nullptr)) name->Release();
  if (VString* name = g_valueArrayName.exchange(nullptr)) name->Release();
}

}  // namespace

VClass* VDictionary::StaticClass() {
  return VClass::Obtain(g_dictionaryRecord,
                        {"VDictionary", &VObject::StaticClass, &MakeDictionary, &InitializeDictionaryClass,
                         &FinalizeDictionaryClass, sizeof(VDictionary)});
}

VDictionary::VDictionary()
    : VObject(VDictionary::StaticClass()), m_keys(VObjectArray::Create()), m_values(VObjectArray::Create()) {}

VDictionary::~VDictionary() {
  if (m_keys) m_keys->Release();
  if (m_values) m_values->Release();
}

VDictionary* VDictionary::Copy() {
  auto* copy = static_cast<VDictionary*>(VDictionary::StaticClass()->CreateInstance());
  if (copy) copy->SetFromDictionary(this);
  return copy;
}

void VDictionary::SetFromDictionary(VDictionary* other) {
  // Copying from itself would have the arrays rebuilt from their own contents, so it stops here.
  if (other == this || !m_keys || !m_values) return;
  // A null dictionary leaves this one empty.
  m_keys->SetCopiesFromArray(other ? other->m_keys : nullptr);
  m_values->SetCopiesFromArray(other ? other->m_values : nullptr);
}

std::int32_t VDictionary::Count() const { return m_keys ? m_keys->Count() : 0; }

VObject* VDictionary::ObjectForKey(VObject* key) {
  std::int32_t index = m_keys ? m_keys->IndexOfEqualObject(key) : -1;
  // The index comes from the key array, so it is checked against the value array too. A miss is
  // logged with the key and the whole dictionary, which makes this a costly way to test whether a
  // key exists.
  if (index >= 0 && m_values && index < m_values->Count()) return m_values->ObjectAtIndex(index);
  VLog::Log("VDictionary::ObjectForKey - key not found\n");
  VLog::LogDescription(key);
  VLog::LogDescription(this);
  return nullptr;
}

// An equal key keeps the stored key object and only replaces its value; a new key is copied and
// appended along with the value. A null key is ignored.
void VDictionary::SetObjectForKey(VObject* value, VObject* key) {
  if (!key || !m_keys || !m_values) return;
  std::int32_t index = m_keys->IndexOfEqualObject(key);
  if (index >= 0) {
    m_values->ReplaceObjectAtIndex(value, index);
    return;
  }
  // The dictionary keeps a key of its own, so the caller may change or drop theirs.
  VObject* own = key->Copy();
  if (!own) return;
  // If the value cannot be added, the key just appended is taken out again. With 3 pairs the new
  // key sits at index 3, and Count() - 1 is 3, so the older pairs stay aligned.
  if (m_keys->AddObject(own) && !m_values->AddObject(value)) {
    m_keys->RemoveObjectAtIndex(m_keys->Count() - 1);
  }
  // Drops the reference from Copy; an added key lives on through the array's own.
  own->Release();
}

VObject* VDictionary::KeyAtIndex(std::int32_t index) const { return m_keys ? m_keys->ObjectAtIndex(index) : nullptr; }

VObject* VDictionary::ObjectAtIndex(std::int32_t index) const {
  return m_values ? m_values->ObjectAtIndex(index) : nullptr;
}

bool VDictionary::SerializeAsXML(VXMLFile& file) {
  VObject::SerializeAsXML(file);
  // The result tells only whether the file is open, not whether the arrays went through.
  if (!file.IsOpen()) return false;
  if (m_keys) file.SerializeObject("keyArray", m_keys);
  if (m_values) file.SerializeObject("valueArray", m_values);
  return true;
}

VString VDictionary::Description() {
  VString text;
  text.Format("[%s]\n items: %i\n", GetClassName(), Count());
  text.Append("keyArray:\n");
  if (m_keys) {
    text.AppendDescription(m_keys);
  } else {
    text.Append("NULL");
  }
  text.Append("\n").Append("valueArray:\n");
  if (m_values) {
    text.AppendDescription(m_values);
  } else {
    text.Append("NULL");
  }
  return text;
}

}  // namespace VFoundation
