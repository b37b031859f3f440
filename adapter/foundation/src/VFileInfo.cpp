/*
 * Recycles objects through a shared pool: Create prefers a pooled object and allocates only when
 * it gets none, and Release offers the object to the pool before dropping the caller's reference.
 * The pool is created and destroyed with the class record.
 */
#include "VFileInfo.h"

#include <new>

#include "ObjectPool.h"

namespace VFoundation {

namespace {

VClassSlot g_fileInfoRecord{nullptr};
ObjectPool g_fileInfoPool;

VObject* MakeFileInfo(VClass*) { return VFileInfo::Create(); }
void InitializeFileInfoClass(VClass*) { g_fileInfoPool.Create(); }
void FinalizeFileInfoClass(VClass*) { g_fileInfoPool.Destroy(); }

}  // namespace

VClass* VFileInfo::StaticClass() {
  return VClass::Obtain(g_fileInfoRecord, {"VFileInfo", &VObject::StaticClass, &MakeFileInfo, &InitializeFileInfoClass,
                                           &FinalizeFileInfoClass, sizeof(VFileInfo)});
}

VFileInfo::VFileInfo() : VObject(VFileInfo::StaticClass()) {}

VFileInfo::~VFileInfo() = default;

VFileInfo* VFileInfo::Create() {
  // Obtained first because the record's initializer creates the pool used below.
  StaticClass();
  if (VFileInfo* info = g_fileInfoPool.Take<VFileInfo>(ObjectPool::kWaitForever, [](VFileInfo*) {})) return info;
  return new (std::nothrow) VFileInfo();
}

std::int32_t VFileInfo::PooledCount() { return g_fileInfoPool.Count(); }

std::int32_t VFileInfo::Release() {
  // Must come before the base release, which may end the object's life.
  g_fileInfoPool.Offer(this, ObjectPool::kWaitForever, [](VFileInfo*) {});
  return VObject::Release();
}

}  // namespace VFoundation
