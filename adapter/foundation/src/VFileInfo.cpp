#include "VFileInfo.h"

#include <new>

#include "ObjectPool.h"

namespace VFoundation {

namespace {

VClassSlot g_record{nullptr};
ObjectPool g_pool;

VObject* MakeFileInfo(VClass*) { return VFileInfo::Create(); }
void InitializeClass(VClass*) { g_pool.Create(); }
void FinalizeClass(VClass*) { g_pool.Destroy(); }

}  // namespace

VClass* VFileInfo::StaticClass() {
  return VClass::Obtain(g_record, {"VFileInfo", &VObject::StaticClass, &MakeFileInfo, &InitializeClass, &FinalizeClass,
                                   sizeof(VFileInfo)});
}

VFileInfo::VFileInfo() : VObject(VFileInfo::StaticClass()) {}

VFileInfo::~VFileInfo() = default;

VFileInfo* VFileInfo::Create() {
  StaticClass();
  if (VFileInfo* info = g_pool.Take<VFileInfo>(ObjectPool::kWaitForever, [](VFileInfo*) {})) return info;
  return new (std::nothrow) VFileInfo();
}

std::int32_t VFileInfo::PooledCount() { return g_pool.Count(); }

std::int32_t VFileInfo::Release() {
  g_pool.Offer(this, ObjectPool::kWaitForever, [](VFileInfo*) {});
  return VObject::Release();
}

}  // namespace VFoundation
