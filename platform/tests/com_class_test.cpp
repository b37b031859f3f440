// Class lookup through the registry, the task allocator, GUID texts and the running-state
// calls.
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"
#include "win/com.h"
#include "win/error.h"
#include "win/ole.h"
#include "win/ole_objects.h"
#include "win/registry.h"

using namespace win;

namespace {

constexpr CLSID kServerClass{0x5E1D0C41, 0x7A3B, 0x4C55, {0x9E, 0x21, 0x3D, 0x60, 0x8F, 0x11, 0xA2, 0x07}};

std::string ServerPath() { return testsupport::BinDir() + "/libcom_server_lib.so"; }

// Stores the module path as the unnamed value of the class's InprocServer32 key, with the size
// counting the closing NUL. The hive decides whether the entry is per user or per machine. A
// failing ASSERT_EQ leaves only this helper: the test is marked failed, but its caller runs on.
void RegisterServer(HKEY hive, const CLSID& clsid, const std::string& path) {
  HKEY key = nullptr;
  const std::string sub = "Software\\Classes\\CLSID\\" + StringFromGUID(clsid) + "\\InprocServer32";
  ASSERT_EQ(RegCreateKeyEx(hive, sub.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                          static_cast<DWORD>(path.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// Ties OleUninitialize to the end of the scope, so it also runs when an ASSERT leaves the test
// early.
struct OleScope {
  OleScope() { OleInitialize(nullptr); }
  ~OleScope() { OleUninitialize(); }
};

}  // namespace

TEST(ComGuid, TextRoundTripsAndRefusesOtherForms) {
  EXPECT_EQ(StringFromGUID(kServerClass), "{5E1D0C41-7A3B-4C55-9E21-3D608F11A207}");
  GUID read{};
  ASSERT_TRUE(GUIDFromString("{5e1d0c41-7a3b-4c55-9e21-3d608f11a207}", &read));
  EXPECT_TRUE(read == kServerClass);
  // In turn: no braces, one digit short, a '+' in place of the last dash, a 'G' among the hex
  // digits, and nothing at all.
  for (const char* bad : {"5E1D0C41-7A3B-4C55-9E21-3D608F11A207", "{5E1D0C41-7A3B-4C55-9E21-3D608F11A20}",
                          "{5E1D0C41-7A3B-4C55-9E21+3D608F11A207}", "{5E1D0C41-7A3B-4C55-9E21-3D608F11A2G7}", ""}) {
    // Starts from a known value, so a refused text that still wrote part of its result would be
    // noticed.
    GUID untouched = IID_IUnknown;
    EXPECT_FALSE(GUIDFromString(bad, &untouched)) << bad;
    EXPECT_TRUE(untouched == IID_IUnknown) << bad;
  }
}

TEST(ComClass, RegisteredModuleServesItsClassPerUserBeforeMachine) {
  OleScope ole;
  IPersistStreamInit* object = nullptr;
  EXPECT_EQ(CoCreateInstance(kServerClass, nullptr, 23, IID_IPersistStreamInit, reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);

  // The same call that has just failed must now succeed, so the registry entry alone makes the
  // difference.
  RegisterServer(HKEY_LOCAL_MACHINE, kServerClass, ServerPath());
  ASSERT_EQ(CoCreateInstance(kServerClass, nullptr, 23, IID_IPersistStreamInit, reinterpret_cast<void**>(&object)),
            S_OK);
  CLSID reported{};
  EXPECT_EQ(object->GetClassID(&reported), S_OK);
  EXPECT_TRUE(reported == kServerClass);
  object->Release();

  // A per-user entry wins: here it names a module that does not exist.
  RegisterServer(HKEY_CURRENT_USER, kServerClass, testsupport::WinRoot() + "/missing.so");
  // The machine entry from above is still there and works, so this error shows that a broken
  // per-user entry is not passed over in its favour.
  EXPECT_EQ(CoCreateInstance(kServerClass, nullptr, 23, IID_IPersistStreamInit, reinterpret_cast<void**>(&object)),
            CO_E_DLLNOTFOUND);
}

TEST(ComClass, RefusalsOfTheLookup) {
  RegisterServer(HKEY_CURRENT_USER, kServerClass, ServerPath());
  void* object = nullptr;
  // The class is registered already, so the refusal can only come from the missing initialization.
  // That is why the OleScope is declared after this call and not at the top.
  EXPECT_EQ(CoCreateInstance(kServerClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), CO_E_NOTINITIALIZED);
  OleScope ole;
  struct Case {
    const char* what;
    CLSID clsid;
    IUnknown* outer;
    DWORD context;
    IID iid;
    HRESULT expected;
  };
  IUnknown* outer = reinterpret_cast<IUnknown*>(&object);  // never called: refused first
  // Differs from kServerClass only in the last digit of its first field, so a lookup that compared
  // less than the whole identifier would find the wrong class.
  const CLSID other{0x5E1D0C42, 0x7A3B, 0x4C55, {0x9E, 0x21, 0x3D, 0x60, 0x8F, 0x11, 0xA2, 0x07}};
  const Case cases[] = {
      {"out-of-process only", kServerClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, REGDB_E_CLASSNOTREG},
      {"aggregation", kServerClass, outer, CLSCTX_INPROC_SERVER, IID_IUnknown, CLASS_E_NOAGGREGATION},
      {"interface it lacks", kServerClass, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, E_NOINTERFACE},
      {"unregistered class", other, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, REGDB_E_CLASSNOTREG},
  };
  for (const Case& c : cases) {
    // Filled with a non-null pointer before each case, so the null checked afterwards must have
    // been written by the failing call.
    object = &object;
    EXPECT_EQ(CoCreateInstance(c.clsid, c.outer, c.context, c.iid, &object), c.expected) << c.what;
    EXPECT_EQ(object, nullptr) << c.what;
  }
  // A module without the entry point.
  RegisterServer(HKEY_CURRENT_USER, other, testsupport::BinDir() + "/libmodule_probe_lib.so");
  // The loop needed this class unregistered, so its entry is made only after it. A module lacking
  // the entry point gives a different error from a path that names no file, which is
  // CO_E_DLLNOTFOUND in the test above.
  EXPECT_EQ(CoCreateInstance(other, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), CO_E_ERRORINDLL);
}

TEST(ComMalloc, TaskAllocatorKnowsItsBlocks) {
  // A non-null start value, so that the null below proves the refused call cleared it.
  IMalloc* none = reinterpret_cast<IMalloc*>(1);
  EXPECT_EQ(CoGetMalloc(0, &none), E_INVALIDARG);
  EXPECT_EQ(none, nullptr);
  IMalloc* first = nullptr;
  IMalloc* second = nullptr;
  ASSERT_EQ(CoGetMalloc(MEMCTX_TASK, &first), S_OK);
  ASSERT_EQ(CoGetMalloc(MEMCTX_TASK, &second), S_OK);
  // Both calls hand out one shared allocator, yet each gives a reference of its own, hence the two
  // Release calls at the end.
  EXPECT_EQ(first, second);

  void* block = first->Alloc(10);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(first->GetSize(block), 10u);
  EXPECT_EQ(first->DidAlloc(block), 1);
  int local = 0;
  EXPECT_EQ(first->DidAlloc(&local), 0);
  // The size of a block it does not own is reported as the largest size_t, not as 0.
  EXPECT_EQ(first->GetSize(&local), static_cast<std::size_t>(-1));
  first->Free(&local);  // a foreign pointer is left alone
  block = first->Realloc(block, 100);
  EXPECT_EQ(first->GetSize(block), 100u);
  CoTaskMemFree(block);  // the same allocator
  // Only the pointer's value is passed, to see that the allocator has forgotten the block.
  EXPECT_EQ(first->DidAlloc(block), 0);
  second->Release();
  first->Release();
}

namespace {

// An object that keeps a running state, to see the running-state calls arrive.
class Runnable final : public IRunnableObject {
 public:
  // The pointer handed out carries a reference that the caller must release; the count check in
  // the test below relies on it.
  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IRunnableObject) {
      *object = static_cast<IRunnableObject*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++count; }
  // Only counts and never deletes, because the test keeps the object on its stack.
  ULONG Release() override { return --count; }
  HRESULT GetRunningClass(CLSID* clsid) override {
    *clsid = GUID_NULL;
    return S_OK;
  }
  HRESULT Run(IBindCtx*) override {
    calls += "run;";
    return S_OK;
  }
  BOOL IsRunning() override { return TRUE; }
  HRESULT LockRunning(BOOL lock, BOOL closes) override {
    calls += "lock " + std::to_string(lock) + " " + std::to_string(closes) + ";";
    return S_OK;
  }
  HRESULT SetContainedObject(BOOL contained) override {
    calls += "contained " + std::to_string(contained) + ";";
    return S_OK;
  }
  // The one reference stands for the test's own hold on the object.
  ULONG count = 1;
  std::string calls;
};

// Offers nothing but IUnknown, so a query for IRunnableObject fails. Its counts are constant
// because it too lives on the stack.
class Plain final : public IUnknown {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override {
    *object = iid == IID_IUnknown ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
};

}  // namespace

TEST(OleRunning, CallsReachTheObjectsRunningStateOrSucceed) {
  Runnable runnable;
  EXPECT_EQ(OleSetContainedObject(&runnable, TRUE), S_OK);
  EXPECT_EQ(OleRun(&runnable), S_OK);
  EXPECT_EQ(OleLockRunning(&runnable, TRUE, FALSE), S_OK);
  // The log holds order and arguments together: BOOLs print as 1 or 0, so locking with TRUE, FALSE
  // reads "lock 1 0;".
  EXPECT_EQ(runnable.calls, "contained 1;run;lock 1 0;");
  // Back at 1, so every reference the calls took on the object was released.
  EXPECT_EQ(runnable.count, 1u);
  Plain plain;
  // An object without a running state counts as success; only the null pointer below is refused.
  EXPECT_EQ(OleRun(&plain), S_OK);
  EXPECT_EQ(OleLockRunning(&plain, FALSE, FALSE), S_OK);
  EXPECT_EQ(OleRun(nullptr), E_INVALIDARG);
}
