/*
 * Registers the class record of the stack and constructs stacks around an embedded VObjectArray.
 */
#include "VObjectStack.h"

#include <new>

namespace VFoundation {

namespace {

VClassSlot g_objectStackRecord{nullptr};

// Out of memory shows as a null result, not as an exception.
VObject* MakeObjectStack(VClass*) { return new (std::nothrow) VObjectStack(); }

}  // namespace

VClass* VObjectStack::StaticClass() {
  return VClass::Obtain(g_objectStackRecord, {"VObjectStack", &VObject::StaticClass, &MakeObjectStack, nullptr, nullptr,
                                              sizeof(VObjectStack)});
}

VObjectStack::VObjectStack() : VObject(VObjectStack::StaticClass()), m_items(VObjectArray::StaticClass()) {}

// The embedded array releases the items.
VObjectStack::~VObjectStack() = default;

}  // namespace VFoundation
