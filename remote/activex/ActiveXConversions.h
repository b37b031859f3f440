#pragma once
// Conversions between OLE variants and toolkit variants, as the event sink and the
// handlers' written-back parameters need them.
#include "win/oleauto.h"

#include <wx/variant.h>

namespace pelremote {

// Reads `ole` (through its pointer when VT_BYREF) into `wx`; false for arrays, interface
// pointers (kept as a void pointer) and types without a toolkit value (`wx` made null).
bool VariantToWx(const win::VARIANT& ole, wxVariant& wx);
// Writes `wx` into `ole`, whose type is already set (through its pointer when VT_BYREF);
// false when nothing could be written.
bool WxToVariant(const wxVariant& wx, win::VARIANT& ole);
// The OLE type that holds a toolkit variant of this type name.
win::VARTYPE VariantTypeOf(const wxVariant& wx);

}  // namespace pelremote
