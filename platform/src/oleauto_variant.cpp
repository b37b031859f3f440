// Variants: initialising, clearing, copying and the conversions the hosts need.
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <strings.h>

#include "win/dragdrop.h"
#include "win/oleauto.h"

namespace win {

// Sets the tag without releasing anything, so it is meant for a variant that holds no value yet;
// use on a live one would leak its string or interface.
void VariantInit(VARIANT* v) {
  if (v) v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  if (v->vt & VT_ARRAY) return DISP_E_BADVARTYPE;
  // A by-reference variant only points at the caller's value, so nothing is released for it.
  if (!(v->vt & VT_BYREF)) {
    switch (v->vt) {
      case VT_BSTR:
        SysFreeString(v->bstrVal);
        break;
      case VT_DISPATCH:
      case VT_UNKNOWN:
        if (v->punkVal) v->punkVal->Release();
        break;
      default:
        break;
    }
  }
  v->vt = VT_EMPTY;
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* source) {
  if (!dest || !source) return E_INVALIDARG;
  if (source->vt & VT_ARRAY) return DISP_E_BADVARTYPE;
  if (dest == source) return S_OK;
  // The copy is completed before dest is touched, so running out of memory leaves dest as it was.
  // By-reference variants are copied as they are and still point at the same value.
  VARIANT copy = *source;
  if (!(source->vt & VT_BYREF)) {
    if (source->vt == VT_BSTR && source->bstrVal) {
      // Copying by the stored length keeps zero units inside the string.
      copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
      if (!copy.bstrVal) return E_OUTOFMEMORY;
    } else if ((source->vt == VT_DISPATCH || source->vt == VT_UNKNOWN) && source->punkVal) {
      source->punkVal->AddRef();
    }
  }
  HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) {
    // Gives back the string or the reference just taken, which would otherwise leak.
    VariantClear(&copy);
    return hr;
  }
  *dest = copy;
  return S_OK;
}

namespace {

// A variant's value on one scale: whole numbers exact, the rest as doubles.
struct Value {
  enum class Kind { Empty, Whole, Real, Text } kind = Kind::Empty;
  long long whole = 0;
  double real = 0;
  std::string text;
};

// Reduces the supported types to the few kinds that Write understands, following the pointer for
// by-reference variants. VT_NULL is not among them and ends as a type mismatch.
HRESULT Read(const VARIANT& v, Value& out) {
  const VARTYPE type = v.vt & VT_TYPEMASK;
  const bool ref = v.vt & VT_BYREF;
  if (v.vt & VT_ARRAY) return DISP_E_TYPEMISMATCH;
  if (ref && !v.byref) return E_INVALIDARG;
  auto whole = [&](long long n) {
    out.kind = Value::Kind::Whole;
    out.whole = n;
    return S_OK;
  };
  auto real = [&](double d) {
    out.kind = Value::Kind::Real;
    out.real = d;
    return S_OK;
  };
  switch (type) {
    case VT_EMPTY:
      out.kind = Value::Kind::Empty;
      return ref ? DISP_E_TYPEMISMATCH : S_OK;
    case VT_I1:
      return whole(ref ? *v.pcVal : v.cVal);
    case VT_UI1:
      return whole(ref ? *v.pbVal : v.bVal);
    case VT_I2:
      return whole(ref ? *v.piVal : v.iVal);
    case VT_UI2:
      return whole(ref ? *v.puiVal : v.uiVal);
    case VT_I4:
      return whole(ref ? *v.plVal : v.lVal);
    case VT_UI4:
      return whole(ref ? *v.pulVal : v.ulVal);
    case VT_INT:
      return whole(ref ? *v.pintVal : v.intVal);
    case VT_UINT:
      return whole(ref ? *v.puintVal : v.uintVal);
    case VT_I8:
      return whole(ref ? *static_cast<std::int64_t*>(v.byref) : v.llVal);
    case VT_BOOL:
      // True becomes -1 whatever nonzero value was stored, so it reads as -1 when converted to a
      // number or to text.
      return whole((ref ? *v.pboolVal : v.boolVal) ? -1 : 0);
    case VT_R4:
      return real(ref ? *v.pfltVal : v.fltVal);
    case VT_R8:
      return real(ref ? *v.pdblVal : v.dblVal);
    case VT_DATE:
      return real(ref ? *v.pdate : v.date);
    case VT_DECIMAL: {
      double d = 0;
      HRESULT hr = VarR8FromDec(ref ? v.pdecVal : &v.decVal, &d);
      return FAILED(hr) ? hr : real(d);
    }
    case VT_BSTR: {
      BSTR b = ref ? *v.pbstrVal : v.bstrVal;
      out.kind = Value::Kind::Text;
      out.text = Utf8FromBstr(b);
      return S_OK;
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// Text to a number: a boolean word, a whole number, or a real one.
HRESULT ParseValue(Value& v) {
  const std::string& t = v.text;
  if (strcasecmp(t.c_str(), "true") == 0) {
    v = Value{Value::Kind::Whole, -1, 0, {}};
    return S_OK;
  }
  if (strcasecmp(t.c_str(), "false") == 0) {
    v = Value{Value::Kind::Whole, 0, 0, {}};
    return S_OK;
  }
  if (t.empty()) return DISP_E_TYPEMISMATCH;
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(t.c_str(), &end, 10);
  // The whole text must be used up. A number too long for 64 bits, such as 99999999999999999999,
  // sets errno and is tried again as a real.
  if (*end == '\0' && errno == 0) {
    v = Value{Value::Kind::Whole, n, 0, {}};
    return S_OK;
  }
  errno = 0;
  double d = std::strtod(t.c_str(), &end);
  if (*end != '\0') return DISP_E_TYPEMISMATCH;
  if (errno == ERANGE || !std::isfinite(d)) return DISP_E_OVERFLOW;
  v = Value{Value::Kind::Real, 0, d, {}};
  return S_OK;
}

// Reals become whole numbers by rounding half to even, as the system rounds them.
HRESULT ToWhole(const Value& v, long long lo, long long hi, long long& out) {
  if (v.kind == Value::Kind::Real) {
    if (!std::isfinite(v.real)) return DISP_E_OVERFLOW;
    // The thread's rounding mode is saved and put back, so the caller's setting neither affects
    // the result nor gets lost.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v.real);
    std::fesetround(mode);
    // The range is tested after rounding: for a byte, 255.4 becomes 255 and fits, while 255.5
    // becomes 256 and overflows. Likewise 2.5 gives 2 and 3.5 gives 4.
    if (r < static_cast<double>(lo) || r > static_cast<double>(hi)) return DISP_E_OVERFLOW;
    out = static_cast<long long>(r);
    return S_OK;
  }
  if (v.whole < lo || v.whole > hi) return DISP_E_OVERFLOW;
  out = v.whole;
  return S_OK;
}

// Empty and text values must be resolved first, as Write does, because neither carries a number
// yet.
double ToReal(const Value& v) { return v.kind == Value::Kind::Real ? v.real : static_cast<double>(v.whole); }

// Converts to the requested type and sets the tag only once the value is in place. A string result
// is a new allocation that out then owns.
HRESULT Write(Value v, VARTYPE type, VARIANT& out) {
  if (type == VT_BSTR) {
    std::string text;
    if (v.kind == Value::Kind::Text)
      text = v.text;
    else if (v.kind == Value::Kind::Whole)
      text = std::to_string(v.whole);
    else if (v.kind == Value::Kind::Real) {
      char buffer[32];
      // Fifteen digits hide the binary remainder, so 0.1 is written as 0.1.
      std::snprintf(buffer, sizeof buffer, "%.15g", v.real);
      text = buffer;
    }
    out.bstrVal = BstrFromUtf8(text);
    if (!out.bstrVal) return E_OUTOFMEMORY;
    out.vt = VT_BSTR;
    return S_OK;
  }
  // An empty variant counts as 0 for numbers, but the string branch above has already turned it
  // into an empty text.
  if (v.kind == Value::Kind::Empty) v = Value{Value::Kind::Whole, 0, 0, {}};
  if (v.kind == Value::Kind::Text) {
    HRESULT hr = ParseValue(v);
    if (FAILED(hr)) return hr;
  }
  long long n = 0;
  HRESULT hr = S_OK;
  switch (type) {
    case VT_I1:
      hr = ToWhole(v, -128, 127, n);
      out.cVal = static_cast<CHAR>(n);
      break;
    case VT_UI1:
      hr = ToWhole(v, 0, 255, n);
      out.bVal = static_cast<BYTE>(n);
      break;
    case VT_I2:
      hr = ToWhole(v, -32768, 32767, n);
      out.iVal = static_cast<SHORT>(n);
      break;
    case VT_UI2:
      hr = ToWhole(v, 0, 65535, n);
      out.uiVal = static_cast<USHORT>(n);
      break;
    case VT_I4:
    case VT_INT:
      hr = ToWhole(v, INT32_MIN, INT32_MAX, n);
      // Read takes VT_INT from intVal, so this relies on both members sharing the same storage.
      out.lVal = static_cast<LONG>(n);
      break;
    case VT_UI4:
    case VT_UINT:
      hr = ToWhole(v, 0, UINT32_MAX, n);
      out.ulVal = static_cast<ULONG>(n);
      break;
    case VT_I8:
      hr = ToWhole(v, INT64_MIN, INT64_MAX, n);
      out.llVal = n;
      break;
    case VT_BOOL:
      // Text has been parsed by now, so the word true arrives as -1 and the text 0 as false.
      out.boolVal = ToReal(v) != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case VT_R4: {
      const double d = ToReal(v);
      if (std::fabs(d) > 3.402823466e38) return DISP_E_OVERFLOW;
      out.fltVal = static_cast<float>(d);
      break;
    }
    case VT_R8:
      out.dblVal = ToReal(v);
      break;
    case VT_DATE: {
      SYSTEMTIME check{};
      // The converted time is thrown away; the call only proves that the number is a date within
      // the supported range.
      if (!VariantTimeToSystemTime(ToReal(v), &check)) return DISP_E_OVERFLOW;
      out.date = ToReal(v);
      break;
    }
    case VT_DECIMAL: {
      DECIMAL d{};
      // Goes through a double, so a decimal source keeps at most 15 significant digits even when
      // the target is a decimal.
      hr = VarDecFromR8(ToReal(v), &d);
      if (FAILED(hr)) return hr;
      out.decVal = d;
      break;
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
  if (FAILED(hr)) return hr;
  out.vt = type;
  return S_OK;
}

}  // namespace

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, USHORT, VARTYPE type) {
  if (!dest || !source) return E_INVALIDARG;
  if (type & (VT_BYREF | VT_ARRAY)) return DISP_E_TYPEMISMATCH;
  if (type == VT_EMPTY || type == VT_NULL) {
    // Empty and null cannot be produced from other types; only a variant that already has that
    // type, and not by reference, gets through.
    if ((source->vt & VT_TYPEMASK) != type || (source->vt & VT_BYREF)) return DISP_E_TYPEMISMATCH;
    VariantClear(dest);
    dest->vt = type;
    return S_OK;
  }
  Value value;
  // The source is read into a value of its own and the result built apart from dest, so dest may
  // be the same variant as source, and a failed conversion leaves it untouched.
  HRESULT hr = Read(*source, value);
  if (FAILED(hr)) return hr;
  VARIANT result;
  VariantInit(&result);
  result.wReserved1 = result.wReserved2 = result.wReserved3 = 0;
  hr = Write(std::move(value), type, result);
  if (FAILED(hr)) return hr;
  // The old content is released only now, and ownership of a new string passes to dest with the
  // assignment.
  VariantClear(dest);
  *dest = result;
  return S_OK;
}

}  // namespace win
