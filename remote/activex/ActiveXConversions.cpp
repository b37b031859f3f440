/*
 * Converts values between OLE VARIANTs and wxVariants in both directions. The type word of the OLE
 * side steers both conversions: its base type selects the union member, and VT_BYREF decides
 * whether the value sits in the record or behind a pointer. VariantTypeOf supplies the missing
 * type when a VT_VARIANT held by value says nothing about its content. Arrays are refused both
 * ways, and nested variants are handled by calling the same function again.
 */
#include "ActiveXConversions.h"

#include <string>

#include "win/dragdrop.h"

#include <wx/datetime.h>

namespace pelremote {

using namespace win;

namespace {

// BSTR texts through the system code page (UTF-8 on this platform).
wxString FromBstr(BSTR text) {
  // The length is passed along with the data, so a zero character inside the text does not cut it
  // short at this step.
  const std::string narrow = Utf8FromBstr(text);
  return wxString::FromUTF8(narrow.data(), narrow.size());
}

BSTR ToBstr(const wxString& text) {
  // The buffer has to stay alive in a local until the BSTR has been made from its bytes.
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return BstrFromUtf8(utf8.data(), utf8.length());
}

}  // namespace

// Works from wxVariant's type names. A list maps to VT_ARRAY, which WxToVariant then refuses, and
// an unknown or null variant ends as VT_NULL.
VARTYPE VariantTypeOf(const wxVariant& wx) {
  const wxString type = wx.GetType();
  if (type == "bool") return VT_BOOL;
  if (type == "char") return VT_I1;
  if (type == "datetime" || type == "date" || type == "time") return VT_DATE;
  if (type == "double") return VT_R8;
  if (type == "list" || type == "stringlist") return VT_ARRAY;
  if (type == "long") return VT_I4;
  if (type == "string") return VT_BSTR;
  if (type == "void*") return VT_VOID | VT_BYREF;
  return VT_NULL;
}

bool VariantToWx(const VARIANT& ole, wxVariant& wx) {
  if (ole.vt & VT_ARRAY) return false;
  const bool ref = ole.vt & VT_BYREF;
  // A by-reference variant with a null pointer has nothing to read, so it must be caught before
  // the cases below dereference it.
  if (ref && !ole.byref) {
    wx.MakeNull();
    return false;
  }
  switch (ole.vt & VT_TYPEMASK) {
    case VT_I2:
      wx = static_cast<long>(ref ? *ole.piVal : ole.iVal);
      return true;
    // Reading through the unsigned member keeps 65535 as 65535; the signed one would give -1.
    case VT_UI2:
      wx = static_cast<long>(ref ? *ole.puiVal : ole.uiVal);
      return true;
    case VT_I4:
    case VT_ERROR:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
      wx = static_cast<long>(ref ? *ole.plVal : ole.lVal);
      return true;
    case VT_R4:
      wx = static_cast<double>(ref ? *ole.pfltVal : ole.fltVal);
      return true;
    case VT_R8:
      wx = ref ? *ole.pdblVal : ole.dblVal;
      return true;
    case VT_DATE: {
      SYSTEMTIME t{};
      if (!VariantTimeToSystemTime(ref ? *ole.pdate : ole.date, &t)) {
        wx = wxDateTime(wxLongLong(-1));
        return false;
      }
      // SYSTEMTIME counts months from 1 and wxDateTime from 0, so March arrives as 3 and is passed
      // on as 2.
      wx = wxDateTime(
          static_cast<wxDateTime::wxDateTime_t>(t.wDay), static_cast<wxDateTime::Month>(t.wMonth - 1), t.wYear,
          static_cast<wxDateTime::wxDateTime_t>(t.wHour), static_cast<wxDateTime::wxDateTime_t>(t.wMinute),
          static_cast<wxDateTime::wxDateTime_t>(t.wSecond), static_cast<wxDateTime::wxDateTime_t>(t.wMilliseconds));
      return true;
    }
    case VT_BSTR:
      wx = FromBstr(ref ? *ole.pbstrVal : ole.bstrVal);
      return true;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      // No reference is added: the void pointer is valid only as long as the OLE side keeps the
      // object alive.
      wx = static_cast<void*>(ref ? *ole.ppunkVal : ole.punkVal);
      return false;
    case VT_BOOL:
      wx = (ref ? *ole.pboolVal : ole.boolVal) != 0;
      return true;
    case VT_VARIANT: {
      if (ref) return VariantToWx(*ole.pvarVal, wx);
      // A nested variant by value is first converted to the type wx holds on entry, so the
      // caller's old value chooses the target. If wx holds a long, the copy becomes VT_I4.
      VARIANT copy;
      VariantInit(&copy);
      if (FAILED(VariantChangeType(&copy, &ole, 0, VariantTypeOf(wx)))) return false;
      const bool ok = VariantToWx(copy, wx);
      // The copy may own a string made by the conversion, so it is cleared after wx has taken the
      // value.
      VariantClear(&copy);
      return ok;
    }
    case VT_DECIMAL: {
      double value = 0;
      const bool ok = SUCCEEDED(VarR8FromDec(ref ? ole.pdecVal : &ole.decVal, &value));
      wx = value;
      return ok;
    }
    case VT_I1:
    case VT_UI1:
      // Going through unsigned char keeps a byte such as 0xE9 at 233 instead of a negative number.
      wx = wxUniChar(static_cast<unsigned char>(ref ? *ole.pcVal : ole.cVal));
      return true;
    default:
      wx.MakeNull();
      return false;
  }
}

bool WxToVariant(const wxVariant& wx, VARIANT& ole) {
  if (ole.vt & VT_ARRAY) return false;
  const bool ref = ole.vt & VT_BYREF;
  if (ref && !ole.byref) return false;
  switch (ole.vt & VT_TYPEMASK) {
    // Signed and unsigned share one branch because only the bits matter: 65535 is stored as 0xFFFF
    // and reads back as 65535 through the unsigned member.
    case VT_I2:
    case VT_UI2:
      (ref ? *ole.piVal : ole.iVal) = static_cast<SHORT>(wx.GetLong());
      return true;
    case VT_I4:
    case VT_ERROR:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
      (ref ? *ole.plVal : ole.lVal) = static_cast<LONG>(wx.GetLong());
      return true;
    case VT_R4:
      (ref ? *ole.pfltVal : ole.fltVal) = static_cast<float>(wx.GetDouble());
      return true;
    case VT_R8:
      (ref ? *ole.pdblVal : ole.dblVal) = wx.GetDouble();
      return true;
    case VT_DATE: {
      const wxDateTime when = wx.GetDateTime();
      SYSTEMTIME t{};
      t.wYear = static_cast<WORD>(when.GetYear());
      t.wMonth = static_cast<WORD>(when.GetMonth() + 1);
      t.wDay = static_cast<WORD>(when.GetDay());
      t.wHour = static_cast<WORD>(when.GetHour());
      t.wMinute = static_cast<WORD>(when.GetMinute());
      t.wSecond = static_cast<WORD>(when.GetSecond());
      t.wMilliseconds = static_cast<WORD>(when.GetMillisecond());
      return SystemTimeToVariantTime(&t, ref ? ole.pdate : &ole.date);
    }
    case VT_BSTR:
      (ref ? *ole.pbstrVal : ole.bstrVal) = ToBstr(wx.GetString());
      return true;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      (ref ? *ole.ppunkVal : ole.punkVal) = static_cast<IUnknown*>(wx.GetVoidPtr());
      return false;
    // VARIANT_TRUE is -1, with all 16 bits set, so a plain 1 from a C++ bool would not compare
    // equal to it.
    case VT_BOOL:
      (ref ? *ole.pboolVal : ole.boolVal) = wx.GetBool() ? VARIANT_TRUE : VARIANT_FALSE;
      return true;
    case VT_VARIANT:
      if (ref) return WxToVariant(wx, *ole.pvarVal);
      // The type is chosen from wx and the second call does the writing. VariantTypeOf never
      // returns VT_VARIANT, so this goes only one level deep.
      ole.vt = VariantTypeOf(wx);
      return WxToVariant(wx, ole);
    case VT_DECIMAL: {
      if (ref) return SUCCEEDED(VarDecFromR8(wx.GetDouble(), ole.pdecVal));
      // Converting into a local first leaves ole unchanged when the number does not fit a decimal.
      DECIMAL value{};
      if (FAILED(VarDecFromR8(wx.GetDouble(), &value))) return false;
      ole.decVal = value;
      ole.vt = VT_DECIMAL;  // a decimal held by value covers the type word
      return true;
    }
    case VT_I1:
    case VT_UI1:
      (ref ? *ole.pcVal : ole.cVal) = static_cast<CHAR>(wx.GetChar().GetValue());
      return true;
    default:
      return false;
  }
}

}  // namespace pelremote
