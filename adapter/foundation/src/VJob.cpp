#include "VJob.h"

namespace VFoundation {

namespace {

VClassSlot g_record{nullptr};

}  // namespace

VClass* VJob::StaticClass() {
  return VClass::Obtain(g_record, {"VJob", &VObject::StaticClass, nullptr, nullptr, nullptr, sizeof(VJob)});
}

VJob::VJob() : VObject(VJob::StaticClass()) {}

VJob::~VJob() = default;

}  // namespace VFoundation
