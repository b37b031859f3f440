/*
 * Supplies the class record for font references, a maker of empty ones, and the constructor that
 * fills in both names.
 */
#include "VFontReference.h"

#include <new>

namespace VFoundation {

namespace {

VClassSlot g_fontReferenceRecord{nullptr};

VObject* MakeReference(VClass*) { return new (std::nothrow) VFontReference(); }

}  // namespace

VClass* VFontReference::StaticClass() {
  return VClass::Obtain(g_fontReferenceRecord, {"VFontReference", &VObject::StaticClass, &MakeReference, nullptr,
                                                nullptr, sizeof(VFontReference)});
}

VFontReference::VFontReference() : VObject(VFontReference::StaticClass()) {}

// Delegating attaches the class record first, so the names are set on an already constructed
// object.
VFontReference::VFontReference(const char* fullName, const char* faceName) : VFontReference() {
  m_fullName.SetString(fullName);
  m_faceName.SetString(faceName);
}

VFontReference::~VFontReference() = default;

}  // namespace VFoundation
