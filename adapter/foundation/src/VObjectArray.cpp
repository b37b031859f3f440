/*
 * Extends the container with pooled instances, copying between arrays, lookup by IsEqual and XML
 * reading and writing. Create tries the pool before the heap, and Release offers the array to the
 * pool before it drops the reference. Whole-array copies lock both arrays through PairLock and
 * then call the Locked methods, which rely on that lock. The container retains what it stores, so
 * code here that makes an item releases its own reference after appending it.
 */
#include "VObjectArray.h"

#include <new>

#include "ObjectPool.h"
#include "VLog.h"
#include "VString.h"
#include "VXMLFile.h"

namespace VFoundation {

namespace {

VClassSlot g_objectArrayRecord{nullptr};
ObjectPool g_objectArrayPool;

// Busy pool: skip it rather than wait.
constexpr std::int32_t kObjectArrayPoolWaitMs = 0;

VObject* MakeArray(VClass*) { return VObjectArray::Create(); }
void InitializeObjectArrayClass(VClass*) { g_objectArrayPool.Create(); }
void FinalizeObjectArrayClass(VClass*) { g_objectArrayPool.Destroy(); }

}  // namespace

VClass* VObjectArray::StaticClass() {
  return VClass::Obtain(g_objectArrayRecord,
                        {"VObjectArray", &VObjectContainer::StaticClass, &MakeArray, &InitializeObjectArrayClass,
                         &FinalizeObjectArrayClass, sizeof(VObjectArray)});
}

VObjectArray::VObjectArray(VClass* record) : VObjectContainer(record ? record : VObjectArray::StaticClass()) {}

VObjectArray::~VObjectArray() = default;

VObjectArray* VObjectArray::Create() {
  if (VObjectArray* array = g_objectArrayPool.Take<VObjectArray>(kObjectArrayPoolWaitMs, [](VObjectArray*) {}))
    return array;
  return new (std::nothrow) VObjectArray();
}

std::int32_t VObjectArray::Release() {
  // Emptying in the offer callback lets the items go early, rather than keeping them alive inside
  // a pooled array.
  g_objectArrayPool.Offer(this, kObjectArrayPoolWaitMs, [](VObjectArray* array) { array->RemoveAllObjects(); });
  return VObject::Release();
}

VObjectArray* VObjectArray::Copy() {
  VObjectArray* copy = Create();
  if (copy) copy->SetObjectsFromArray(this);
  return copy;
}

VObjectArray* VObjectArray::CopyItems() {
  VObjectArray* copy = Create();
  if (copy) copy->SetCopiesFromArray(this);
  return copy;
}

void VObjectArray::SetObjectsFromArray(VObjectArray* other) {
  // Setting an array from itself would empty it.
  if (other == this) return;
  PairLock lock(this, other);
  RemoveAllLocked();
  if (!other) return;
  std::int32_t step = GetGrowStep();
  // With the step set to the source's count, one growth makes room for everything: an array
  // without storage that takes 100 items grows once to 100, not four times by 32. The old step is
  // put back at the end.
  SetGrowStep(other->Count());
  for (std::int32_t i = 0; i < other->Count(); ++i) AppendLocked(other->ObjectAtIndex(i));
  SetGrowStep(step);
}

void VObjectArray::SetCopiesFromArray(VObjectArray* other) {
  if (other == this) return;
  PairLock lock(this, other);
  RemoveAllLocked();
  if (!other) return;
  std::int32_t step = GetGrowStep();
  SetGrowStep(other->Count());
  for (std::int32_t i = 0; i < other->Count(); ++i) {
    VObject* item = other->ObjectAtIndex(i);
    VObject* copy = item ? item->Copy() : nullptr;
    AppendLocked(copy);
    // AppendLocked took its own reference, so the one from Copy is given up here. A null copy is
    // still appended, which keeps the indices in step with the source.
    if (copy) copy->Release();
  }
  SetGrowStep(step);
}

// Finds the first item whose own IsEqual accepts the object, whereas IndexOfObject compares
// addresses. Null is reported as not found.
std::int32_t VObjectArray::IndexOfEqualObject(VObject* object) {
  if (!object) return -1;
  Guard guard(this);
  for (std::int32_t i = 0; i < Count(); ++i) {
    VObject* item = ObjectAtIndex(i);
    if (item && item->IsEqual(object)) return i;
  }
  return -1;
}

bool VObjectArray::SerializeAsXML(VXMLFile& file) {
  if (!file.IsOpen()) return false;
  Guard guard(this);
  if (file.IsWriting()) {
    file.WriteInt("count", Count());
    for (std::int32_t i = 0; i < Count(); ++i) file.WriteObject(nullptr, ObjectAtIndex(i));
    return true;
  }
  RemoveAllLocked();
  const char* text = nullptr;
  // The count does not size or limit the load: a missing one is only logged, and the elements
  // themselves decide how many items arrive.
  if (!file.ReadCString("count", text)) VLog::Log("VObjectArray::SerializeAsXML - Attribute 'count' not found\n");
  const std::int32_t depth = file.GetDepth();
  if (!file.EnterElement("object")) return true;
  do {
    const char* className = nullptr;
    if (!file.ReadCString("class", className)) {
      VLog::Log("VObjectArray::SerializeAsXML - Attribute 'class' not found\n");
      // In a do-while loop, continue still evaluates NextElement, so a bad element is skipped and
      // reading goes on with the next.
      continue;
    }
    VClass* record = VClass::FindClass(className);
    if (!record) {
      VLog::Log("VObjectArray::SerializeAsXML - No class for className '%s'\n", className);
      continue;
    }
    VObject* item = record->CreateInstance();
    if (!item) {
      VLog::Log("VObjectArray::SerializeAsXML - Error allocating new object of class: %s\n", className);
      continue;
    }
    item->SerializeAsXML(file);
    // Back on the item's element, wherever its reader left the cursor.
    while (file.GetDepth() > depth + 1 && file.GoToParent()) {
    }
    AppendLocked(item);
    item->Release();
  } while (file.NextElement("object"));
  // Climbs back to the depth noted before EnterElement, so that the caller can go on reading from
  // its own element.
  while (file.GetDepth() > depth && file.GoToParent()) {
  }
  return true;
}

VString VObjectArray::Description() {
  VString text;
  Guard guard(this);
  text.Format("[%s] items: %i", GetClassName(), Count());
  for (std::int32_t i = 0; i < Count(); ++i) {
    VObject* item = ObjectAtIndex(i);
    text.Append("\n  ");
    if (item) {
      text.AppendDescription(item);
    } else {
      text.Append("[NULL]");
    }
  }
  return text;
}

}  // namespace VFoundation
