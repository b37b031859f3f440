/*
 * Registers the job server class directly under VObject, with no maker, initializer or finalizer,
 * and defines its plain constructor and destructor.
 */
#include "VJobServer.h"

namespace VFoundation {

namespace {

VClassSlot g_jobServerRecord{nullptr};

}  // namespace

VClass* VJobServer::StaticClass() {
  return VClass::Obtain(g_jobServerRecord,
                        {"VJobServer", &VObject::StaticClass, nullptr, nullptr, nullptr, sizeof(VJobServer)});
}

VJobServer::VJobServer() : VObject(VJobServer::StaticClass()) {}

VJobServer::~VJobServer() = default;

}  // namespace VFoundation
