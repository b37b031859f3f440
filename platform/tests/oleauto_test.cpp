// Counted strings, variants, variant time, decimals, type information built in code and
// dispatch connection points.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "win/dragdrop.h"
#include "win/gdi.h"
#include "win/oleauto.h"
#include "win/type_info.h"
#include "win/window.h"

using namespace win;

namespace {

// Takes the low byte of every UTF-16 unit, which is exact for the ASCII text compared here. The
// length comes from SysStringLen and not from a scan for zero, so a null string gives "".
std::string Narrow(BSTR b) {
  std::string out;
  for (UINT i = 0; i < SysStringLen(b); ++i) out += static_cast<char>(b[i]);
  return out;
}

// Sets the type tag only. The caller must fill the union member that goes with it before the
// variant is converted or cleared, unless the type is VT_EMPTY.
VARIANT Make(VARTYPE vt) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  return v;
}

// An IUnknown that counts references, to see what variants take and give back.
class Counted final : public IDispatch {
 public:
  // Both accepted ids give the same IDispatch pointer with a reference added, which the caller
  // owes back. Any other id sets the out pointer to null before failing.
  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++count; }
  // Reaching zero deletes nothing, because these objects live on a test's stack; the count is
  // there to be compared.
  ULONG Release() override { return --count; }
  HRESULT GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(const IID&, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Logs one call as "tag:id/flags/argument count", so "a:250/1/1" is sink a, member 250, flags 1
  // and one argument. Null parameters count as 0 arguments.
  HRESULT Invoke(DISPID id, const IID&, LCID, WORD flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    calls.push_back(tag + ":" + std::to_string(id) + "/" + std::to_string(flags) + "/" +
                    std::to_string(params ? params->cArgs : 0));
    // Runs inside the call and after the log entry, so a test can change the list of sinks while
    // an event is still being delivered.
    if (onInvoke) onInvoke();
    return S_OK;
  }
  // Starts at 1 for the test's own hold, so a test whose references balance ends at 1 again.
  ULONG count = 1;
  std::string tag;
  std::vector<std::string> calls;
  std::function<void()> onInvoke;
};

}  // namespace

TEST(Bstr, KeepsLengthAndEmbeddedZeros) {
  BSTR a = SysAllocString(u"about:blank");
  EXPECT_EQ(SysStringLen(a), 11u);
  // The 11 characters fill indexes 0 to 10; the terminator at index 11 is present but not counted.
  EXPECT_EQ(a[11], 0);
  // A length found by scanning would stop at 1 here. Passing the count 3 carries the zero and the
  // letter behind it into the string.
  const OLECHAR withZero[] = {u'a', 0, u'b'};
  BSTR b = SysAllocStringLen(withZero, 3);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(b[2], u'b');
  // A null source gives a null string, not an empty one. Null then counts as length 0 and may be
  // freed.
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(a);
  SysFreeString(b);
  SysFreeString(nullptr);
}

TEST(Variant, ClearAndCopyOwnWhatTheyHold) {
  Counted object;
  VARIANT v = Make(VT_DISPATCH);
  v.pdispVal = &object;
  // Storing the pointer takes no reference, so the one that v will give back is added by hand. The
  // count goes 1, 2 here, 3 with the copy, and the two clears bring it back to 1.
  object.AddRef();
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
  EXPECT_EQ(object.count, 3u);
  EXPECT_EQ(VariantClear(&copy), S_OK);
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(object.count, 1u);
  EXPECT_EQ(v.vt, VT_EMPTY);

  VARIANT text = Make(VT_BSTR);
  text.bstrVal = SysAllocString(u"x");
  ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
  // Strings have no reference count, so the copy needs an allocation of its own. With a shared
  // pointer the two clears below would free the same string twice.
  EXPECT_NE(copy.bstrVal, text.bstrVal);
  EXPECT_EQ(Narrow(copy.bstrVal), "x");
  VariantClear(&copy);
  VariantClear(&text);

  // A by-reference variant owns nothing.
  BSTR held = SysAllocString(u"kept");
  VARIANT ref = Make(VT_BSTR | VT_BYREF);
  // The variant points at the local variable and not at the characters. Clearing must leave that
  // variable's string alone, which is why it is still readable and is freed by hand.
  ref.pbstrVal = &held;
  EXPECT_EQ(VariantClear(&ref), S_OK);
  EXPECT_EQ(Narrow(held), "kept");
  SysFreeString(held);
}

// Runs one conversion per row. Numeric results are converted a second time, to a double, so that a
// single column can hold the expected value for every numeric target type.
TEST(Variant, ChangeTypeTable) {
  struct Case {
    const char* what;
    VARIANT source;
    VARTYPE to;
    HRESULT expected;
    double value;  // read back as a double (VT_BOOL as -1/0); ignored for failures and text
    const char* text;
  };
  auto i4 = [](LONG n) {
    VARIANT v = Make(VT_I4);
    v.lVal = n;
    return v;
  };
  auto r8 = [](double d) {
    VARIANT v = Make(VT_R8);
    v.dblVal = d;
    return v;
  };
  auto boolean = [](bool b) {
    VARIANT v = Make(VT_BOOL);
    v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
  };
  // Allocates a string that belongs to the table row; the loop frees it when it clears its copy of
  // the source.
  auto text = [](const char16_t* t) {
    VARIANT v = Make(VT_BSTR);
    v.bstrVal = SysAllocString(t);
    return v;
  };
  // The rows sit on the edges of the ranges: 40000 is above the I2 limit of 32767, while 65535
  // just fits UI2. Ties round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. True is -1,
  // so 7 becomes -1 on its way through VT_BOOL. A date of 1e9 days lies far past the last accepted
  // day, 2958465.
  const Case cases[] = {
      {"I4 to I2", i4(-1), VT_I2, S_OK, -1, nullptr},
      {"I4 to I2 overflow", i4(40000), VT_I2, DISP_E_OVERFLOW, 0, nullptr},
      {"I4 to UI2", i4(65535), VT_UI2, S_OK, 65535, nullptr},
      {"negative to UI1", i4(-1), VT_UI1, DISP_E_OVERFLOW, 0, nullptr},
      {"R8 2.5 to I4 (half to even)", r8(2.5), VT_I4, S_OK, 2, nullptr},
      {"R8 3.5 to I4 (half to even)", r8(3.5), VT_I4, S_OK, 4, nullptr},
      {"I4 to BOOL", i4(7), VT_BOOL, S_OK, -1, nullptr},
      {"BOOL to I4", boolean(true), VT_I4, S_OK, -1, nullptr},
      {"I4 to BSTR", i4(-42), VT_BSTR, S_OK, 0, "-42"},
      {"R8 to BSTR", r8(0.25), VT_BSTR, S_OK, 0, "0.25"},
      {"BOOL to BSTR", boolean(true), VT_BSTR, S_OK, 0, "-1"},
      {"BSTR to I4", text(u"123"), VT_I4, S_OK, 123, nullptr},
      {"BSTR to R8", text(u"1.5"), VT_R8, S_OK, 1.5, nullptr},
      {"BSTR True to BOOL", text(u"True"), VT_BOOL, S_OK, -1, nullptr},
      {"BSTR word to I4", text(u"abc"), VT_I4, DISP_E_TYPEMISMATCH, 0, nullptr},
      {"empty to I4", Make(VT_EMPTY), VT_I4, S_OK, 0, nullptr},
      {"R8 to DATE", r8(36526.5), VT_DATE, S_OK, 36526.5, nullptr},
      {"R8 to DATE out of range", r8(1e9), VT_DATE, DISP_E_OVERFLOW, 0, nullptr},
      {"R8 to DECIMAL", r8(-1.25), VT_DECIMAL, S_OK, -1.25, nullptr},
      {"I4 to dispatch", i4(1), VT_DISPATCH, DISP_E_TYPEMISMATCH, 0, nullptr},
  };
  for (const Case& c : cases) {
    // VariantClear needs a variant it can change, and the row is const. This copy is shallow and
    // shares the row's string, so clearing it below uses the row up; that works because each row
    // is visited once.
    VARIANT source = c.source;
    VARIANT out = Make(VT_EMPTY);
    EXPECT_EQ(VariantChangeType(&out, &source, 0, c.to), c.expected) << c.what;
    if (c.expected == S_OK) {
      EXPECT_EQ(out.vt, c.to) << c.what;
      if (c.text) {
        EXPECT_EQ(Narrow(out.bstrVal), c.text) << c.what;
      } else {
        // Reads the result back as a number whatever its type: a true VT_BOOL gives -1, a VT_DATE
        // gives its day number.
        VARIANT asDouble = Make(VT_EMPTY);
        ASSERT_EQ(VariantChangeType(&asDouble, &out, 0, VT_R8), S_OK) << c.what;
        EXPECT_DOUBLE_EQ(asDouble.dblVal, c.value) << c.what;
      }
    } else {
      // A refused conversion must leave the destination as it was, here still VT_EMPTY.
      EXPECT_EQ(out.vt, VT_EMPTY) << c.what;
    }
    // In the text rows the result owns a string, so it has to be cleared as well as the source.
    VariantClear(&out);
    VariantClear(&source);
  }
}

TEST(Variant, ChangeTypeReadsThroughReferencesAndConvertsInPlace) {
  SHORT value = -5;
  // The variant holds a pointer to the SHORT, so the conversion has to follow it and read -5
  // before it widens the value.
  VARIANT ref = Make(VT_I2 | VT_BYREF);
  ref.piVal = &value;
  VARIANT out = Make(VT_EMPTY);
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_I4), S_OK);
  EXPECT_EQ(out.lVal, -5);
  VARIANT same = Make(VT_BSTR);
  same.bstrVal = SysAllocString(u"17");
  // Source and destination are the same variant, so the text must be read before the result
  // overwrites its pointer. Afterwards the variant is a plain VT_I4 and owns nothing that needs
  // clearing.
  ASSERT_EQ(VariantChangeType(&same, &same, 0, VT_I4), S_OK);
  EXPECT_EQ(same.vt, VT_I4);
  EXPECT_EQ(same.lVal, 17);
}

// The whole part counts days from 30 December 1899 and the fraction is the time of day, which runs
// forward from midnight even for negative values. So -1.25 is the 29th at 06:00, not the 28th at
// 18:00, and -2.75 is the 28th at 18:00.
TEST(VariantTime, DatesOnBothSidesOfTheEpoch) {
  struct Case {
    double time;
    SYSTEMTIME expected;  // year, month, day of week, day, hour, minute, second, ms
  } const cases[] = {
      {0.0, {1899, 12, 6, 30, 0, 0, 0, 0}},    {2.5, {1900, 1, 1, 1, 12, 0, 0, 0}},
      {-1.25, {1899, 12, 5, 29, 6, 0, 0, 0}},  {-2.75, {1899, 12, 4, 28, 18, 0, 0, 0}},
      {36526.0, {2000, 1, 6, 1, 0, 0, 0, 0}},  {36526.0 + 1.0 / 86400000.0 * 1500, {2000, 1, 6, 1, 0, 0, 1, 500}},
      {-657434.0, {100, 1, 5, 1, 0, 0, 0, 0}}, {2958465.0, {9999, 12, 5, 31, 0, 0, 0, 0}},
  };
  // Takes each row both ways. The row built from 1500 / 86400000 of a day must come out as 1
  // second and 500 milliseconds, which fails if the fraction is cut off instead of rounded
  // sensibly.
  for (const Case& c : cases) {
    SYSTEMTIME t{};
    ASSERT_TRUE(VariantTimeToSystemTime(c.time, &t)) << c.time;
    const SYSTEMTIME& e = c.expected;
    EXPECT_EQ(t.wYear, e.wYear) << c.time;
    EXPECT_EQ(t.wMonth, e.wMonth) << c.time;
    EXPECT_EQ(t.wDay, e.wDay) << c.time;
    EXPECT_EQ(t.wDayOfWeek, e.wDayOfWeek) << c.time;
    EXPECT_EQ(t.wHour, e.wHour) << c.time;
    EXPECT_EQ(t.wMinute, e.wMinute) << c.time;
    EXPECT_EQ(t.wSecond, e.wSecond) << c.time;
    EXPECT_EQ(t.wMilliseconds, e.wMilliseconds) << c.time;
    double back = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(&t, &back)) << c.time;
    // The tolerance of 1e-9 days is about 0.09 milliseconds, so a result that is off by a single
    // millisecond fails.
    EXPECT_NEAR(back, c.time, 1e-9) << c.time;
  }
  SYSTEMTIME t{};
  // One day past 31 December 9999 and one day before 1 January 100 are refused. NaN is tried as
  // well because its comparisons are all false, so a check for "too small or too large" alone
  // would let it through.
  EXPECT_FALSE(VariantTimeToSystemTime(2958466.0, &t));
  EXPECT_FALSE(VariantTimeToSystemTime(-657435.0, &t));
  EXPECT_FALSE(VariantTimeToSystemTime(std::nan(""), &t));
  double out = 0;
  // 2001 has no 29 February; 2000 has one, being divisible by 400. The leap day is accepted with a
  // day of week of 0 although it was a Tuesday, so that field is not checked.
  const SYSTEMTIME badDay{2001, 2, 0, 29, 0, 0, 0, 0};
  EXPECT_FALSE(SystemTimeToVariantTime(&badDay, &out));
  const SYSTEMTIME leapDay{2000, 2, 0, 29, 0, 0, 0, 0};
  EXPECT_TRUE(SystemTimeToVariantTime(&leapDay, &out));
}

// A decimal is a whole number divided by 10 to the power of its scale, with the sign kept apart:
// 123456789.125 is 123456789125 with scale 3. 0.1 must become 1 with scale 1, not the longer
// digits of its binary approximation, and trailing zeros are dropped.
TEST(Decimal, DoublesKeepFifteenDigitsAndRefuseWhatDoesNotFit) {
  struct Case {
    double value;
    BYTE scale;
    BYTE sign;
    std::uint64_t lo;
  } const cases[] = {
      {1.5, 1, 0, 15}, {-0.001, 3, DECIMAL_NEG, 1}, {0.1, 1, 0, 1}, {123456789.125, 3, 0, 123456789125}, {0.0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    DECIMAL d{};
    ASSERT_EQ(VarDecFromR8(c.value, &d), S_OK) << c.value;
    EXPECT_EQ(d.scale, c.scale) << c.value;
    EXPECT_EQ(d.sign, c.sign) << c.value;
    EXPECT_EQ(d.Lo64, c.lo) << c.value;
    EXPECT_EQ(d.Hi32, 0u) << c.value;
    double back = 0;
    ASSERT_EQ(VarR8FromDec(&d, &back), S_OK);
    EXPECT_DOUBLE_EQ(back, c.value);
  }
  DECIMAL d{};
  // 10^20 is larger than 2^64, so the number spills over into the high 32 bits.
  ASSERT_EQ(VarDecFromR8(1e20, &d), S_OK);
  EXPECT_EQ(d.Hi32, 5u);  // 10^20 = 5 * 2^64 + 7766279631452241920
  EXPECT_EQ(d.Lo64, 7766279631452241920ull);
  EXPECT_EQ(d.scale, 0);
  // The whole number has 96 bits, which end near 7.9 * 10^28, so 10^29 cannot be held even with
  // scale 0.
  EXPECT_EQ(VarDecFromR8(1e29, &d), DISP_E_OVERFLOW);
  EXPECT_EQ(VarDecFromR8(std::nan(""), &d), DISP_E_OVERFLOW);
}

TEST(TypeInfoBuilder, DispatchInterfaceDescribesItsFunctions) {
  const IID events{0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
  ITypeInfo* info = nullptr;
  // A function row gives name, member id, return type and parameters. The bool in a parameter row
  // asks for a by-reference parameter, which is described below as a pointer to the type.
  ASSERT_EQ(
      CreateDispatchTypeInfo(
          events, "Events",
          {{"Started", 7, VT_VOID, {}},
           {"Moved",
            9,
            VT_VOID,
            {{"Where", VT_BSTR, false, PARAMFLAG_FIN}, {"Cancel", VT_BOOL, true, PARAMFLAG_FIN | PARAMFLAG_FOUT}}}},
          &info),
      S_OK);
  TYPEATTR* attributes = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
  EXPECT_EQ(attributes->typekind, TKIND_DISPATCH);
  EXPECT_EQ(attributes->cFuncs, 2);
  EXPECT_TRUE(attributes->guid == events);
  // Attributes and function descriptions are lent by the type information and go back through the
  // matching release call while it is still alive.
  info->ReleaseTypeAttr(attributes);

  FUNCDESC* f = nullptr;
  // Functions are fetched by position, so 1 is the second row; its member id is 9.
  ASSERT_EQ(info->GetFuncDesc(1, &f), S_OK);
  EXPECT_EQ(f->memid, 9);
  EXPECT_EQ(f->cParams, 2);
  EXPECT_EQ(f->lprgelemdescParam[0].tdesc.vt, VT_BSTR);
  EXPECT_EQ(f->lprgelemdescParam[1].tdesc.vt, VT_PTR);
  // The outer type says only VT_PTR; the type pointed to hangs off lptdesc.
  EXPECT_EQ(f->lprgelemdescParam[1].tdesc.lptdesc->vt, VT_BOOL);
  EXPECT_EQ(f->lprgelemdescParam[1].paramdesc.wParamFlags, PARAMFLAG_FIN | PARAMFLAG_FOUT);
  info->ReleaseFuncDesc(f);
  EXPECT_EQ(info->GetFuncDesc(2, &f), TYPE_E_ELEMENTNOTFOUND);

  // The function's own name first, then its parameters'; never more than asked for.
  BSTR names[3] = {};
  UINT count = 0;
  ASSERT_EQ(info->GetNames(9, names, 3, &count), S_OK);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(Narrow(names[0]), "Moved");
  EXPECT_EQ(Narrow(names[2]), "Cancel");
  // The names are handed over as strings that the caller must free.
  for (BSTR& n : names) SysFreeString(n);
  // With room for one name only the function's own is returned. The other two slots still hold
  // pointers freed above, so just the first is freed here.
  ASSERT_EQ(info->GetNames(9, names, 1, &count), S_OK);
  EXPECT_EQ(count, 1u);
  SysFreeString(names[0]);

  OLECHAR moved[] = u"moved";
  OLECHAR where[] = u"WHERE";
  // The first entry names the function and the next one a parameter. Case is ignored, and a
  // parameter's id is its position, so "WHERE" gives 0.
  LPOLESTR lookup[] = {moved, where};
  MEMBERID ids[2] = {};
  EXPECT_EQ(info->GetIDsOfNames(lookup, 2, ids), S_OK);
  EXPECT_EQ(ids[0], 9);
  EXPECT_EQ(ids[1], 0);
  // A result of 0 shows that no descriptor or lookup above kept a reference.
  EXPECT_EQ(info->Release(), 0u);
}

TEST(TypeInfoBuilder, ClassNamesItsInterfacesWithFlags) {
  ITypeInfo* incoming = nullptr;
  ITypeInfo* outgoing = nullptr;
  const IID in{0x1, 0, 0, {}};
  const IID out{0x2, 0, 0, {}};
  // Interfaces without functions are enough here, as the class is checked for ids, flags and
  // order.
  CreateDispatchTypeInfo(in, "In", {}, &incoming);
  CreateDispatchTypeInfo(out, "Out", {}, &outgoing);
  ITypeInfo* klass = nullptr;
  const CLSID clsid{0x3, 0, 0, {}};
  ASSERT_EQ(CreateClassTypeInfo(
                clsid, "Thing",
                {{incoming, IMPLTYPEFLAG_FDEFAULT}, {outgoing, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}}, &klass),
            S_OK);
  // The class took references of its own, so both objects live on; from here on these pointers are
  // good only as long as klass is.
  incoming->Release();
  outgoing->Release();
  TYPEATTR* a = nullptr;
  klass->GetTypeAttr(&a);
  EXPECT_EQ(a->typekind, TKIND_COCLASS);
  ASSERT_EQ(a->cImplTypes, 2);
  klass->ReleaseTypeAttr(a);
  INT flags = 0;
  HREFTYPE ref = 0;
  ASSERT_EQ(klass->GetImplTypeFlags(1, &flags), S_OK);
  EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
  // Getting at an interface takes two steps: its position gives a reference number, and that
  // number gives the type information, with a reference the test must release.
  ASSERT_EQ(klass->GetRefTypeOfImplType(1, &ref), S_OK);
  ITypeInfo* second = nullptr;
  ASSERT_EQ(klass->GetRefTypeInfo(ref, &second), S_OK);
  second->GetTypeAttr(&a);
  EXPECT_TRUE(a->guid == out);
  second->ReleaseTypeAttr(a);
  EXPECT_EQ(klass->GetRefTypeOfImplType(2, &ref), TYPE_E_ELEMENTNOTFOUND);
  void* object = nullptr;
  // The 2 is the class's reference plus the one just added; "second" is the outgoing interface and
  // does not count here.
  EXPECT_EQ(incoming->AddRef(), 2u);  // still held by the class
  incoming->Release();
  // A class is made through the class lookup (COM is not initialised here); an
  // interface's information makes nothing.
  EXPECT_EQ(klass->CreateInstance(nullptr, IID_IUnknown, &object), CO_E_NOTINITIALIZED);
  EXPECT_EQ(second->CreateInstance(nullptr, IID_IUnknown, &object), TYPE_E_WRONGTYPEKIND);
  second->Release();
  klass->Release();
}

TEST(DispatchEventPointTest, FiresAdvisedSinksInOrderUntilUnadvised) {
  const IID events{0x44, 0, 0, {}};
  DispatchEventPoint* point = DispatchEventPoint::Create(nullptr, events);
  Counted a;
  Counted b;
  a.tag = "a";
  b.tag = "b";
  DWORD ca = 0;
  DWORD cb = 0;
  ASSERT_EQ(point->Advise(&a, &ca), S_OK);
  ASSERT_EQ(point->Advise(&b, &cb), S_OK);
  // Cookies count up from 1, which leaves 0 free to mean that there is no connection.
  EXPECT_EQ(ca, 1u);
  EXPECT_EQ(cb, 2u);
  // The connection holds one reference beside the object's own.
  EXPECT_EQ(a.count, 2u);
  // A sink that drops another during the call: the other still hears this event.
  a.onInvoke = [&] { point->Unadvise(cb); };
  VARIANT arg = Make(VT_I4);
  DISPPARAMS params{&arg, nullptr, 1, 0};
  // Sink a logs the event and drops b, and b must still be called for this event. By the second
  // event b is gone, so only a logs 259, with 0 arguments because the parameters are null.
  point->Fire(250, &params);
  a.onInvoke = nullptr;
  point->Fire(259, nullptr);
  EXPECT_EQ(a.calls, (std::vector<std::string>{"a:250/1/1", "a:259/1/0"}));
  EXPECT_EQ(b.calls, (std::vector<std::string>{"b:250/1/1"}));
  // Back to 1: neither the connection nor the delivery that was under way has kept a reference to
  // b.
  EXPECT_EQ(b.count, 1u);
  EXPECT_EQ(point->Unadvise(cb), CONNECT_E_NOCONNECTION);

  // A sink without IDispatch cannot receive events, so Advise must turn it down. The cookie starts
  // at 9 to show that a refusal overwrites it with 0.
  class NoDispatch final : public IUnknown {
   public:
    HRESULT QueryInterface(const IID&, void** object) override {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
  } plain;
  DWORD cookie = 9;
  EXPECT_EQ(point->Advise(&plain, &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);
  IID iid{};
  point->GetConnectionInterface(&iid);
  EXPECT_TRUE(iid == events);
  point->Release();
  EXPECT_EQ(a.count, 1u);  // the point let go of its sinks
}

// Halves round away from zero: 5 * 1 / 2 gives 3, -5 gives -3, and 21 / -2 gives -11. A zero
// divisor or a result too large for an int gives -1. In the last row the product needs more than
// 32 bits but the quotient fits, so the product must be formed in a wider type.
TEST(DeviceCaps, MulDivRoundsAndRefuses) {
  struct Case {
    int n, num, den, expected;
  } const cases[] = {
      {100, 2540, 96, 2646}, {-100, 2540, 96, -2646},
      {5, 1, 2, 3},          {-5, 1, 2, -3},
      {7, 3, -2, -11},       {1, 1, 0, -1},
      {INT32_MAX, 2, 1, -1}, {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.n, c.num, c.den), c.expected) << c.n << "*" << c.num << "/" << c.den;
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), GetSystemMetrics(SM_CXSCREEN));
  ReleaseDC(nullptr, screen);
  // Without a device context the answer is 0, not the screen's value.
  EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSX), 0);
}
