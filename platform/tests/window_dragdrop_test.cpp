// Drop-target registration, global memory, file lists and the shell-link stand-in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "win/dragdrop.h"
#include "win/testing/headless.h"
#include "window_test_support.h"

using namespace win;
using window_tests::HeadlessWindows;
using window_tests::Log;
using window_tests::Seen;

namespace {

// Lives on the test's stack, so Release only counts and never deletes. The count starts at 1 for
// the test's own reference, and whatever is above that is held by the registration.
class CountingTarget final : public IDropTarget {
 public:
  HRESULT QueryInterface(const IID&, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++count; }
  ULONG Release() override { return --count; }
  // Asks for text and then for a file list, and skips whichever the data does not offer. Each
  // medium received is released here once its contents have been copied into the members.
  HRESULT DragEnter(IDataObject* data, DWORD, POINTL p, DWORD* effect) override {
    FORMATETC f{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    if (data->GetData(&f, &m) == S_OK) {
      // Copies the whole block by its size, so the terminator is kept: "hi" arrives as three
      // bytes.
      text.assign(static_cast<const char*>(GlobalLock(m.hGlobal)), GlobalSize(m.hGlobal));
      GlobalUnlock(m.hGlobal);
      ReleaseStgMedium(&m);
    }
    // The rest of the request stays valid for files too, so only the format changes.
    f.cfFormat = CF_HDROP;
    if (data->GetData(&f, &m) == S_OK) {
      // The index 0xFFFFFFFF asks for the number of files instead of a name.
      files = DragQueryFile(m.hGlobal, 0xFFFFFFFFu, nullptr, 0);
      char name[1024];
      if (files > 0) {
        DragQueryFile(m.hGlobal, 0, name, sizeof name);
        first = name;
      }
      ReleaseStgMedium(&m);
    }
    where = p;
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragOver(DWORD, POINTL, DWORD* effect) override {
    ++overs;
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragLeave() override { return S_OK; }
  // Answers DROPEFFECT_NONE where DragEnter and DragOver answer copy, so a test can tell that the
  // effect it got back came from the drop.
  HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    ++drops;
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  ULONG count = 1;
  std::string text, first;
  UINT files = 0;
  int overs = 0, drops = 0;
  POINTL where{0, 0};
};

class DragDrop : public HeadlessWindows {};

TEST_F(DragDrop, RegistrationHoldsOneReferenceAndRevokingDropsIt) {
  HWND top = TopLevel(0, 0, 100, 100);
  CountingTarget target;
  EXPECT_EQ(RegisterDragDrop(top, &target), S_OK);
  EXPECT_EQ(target.count, 2u);
  // A refused registration must not take a reference; the count of 1 after a single revoke would
  // otherwise be 2.
  EXPECT_EQ(RegisterDragDrop(top, &target), DRAGDROP_E_ALREADYREGISTERED);
  EXPECT_EQ(headless::RegisteredDropTargets(), 1);
  EXPECT_EQ(RevokeDragDrop(top), S_OK);
  EXPECT_EQ(target.count, 1u) << "the owner's reference remains";
  // The second revoke finds nothing registered and must not release again, or the owner's own
  // reference would be lost.
  EXPECT_EQ(RevokeDragDrop(top), DRAGDROP_E_NOTREGISTERED);
  EXPECT_EQ(target.count, 1u);
}

TEST_F(DragDrop, DragsReachTheTargetUnderThePointerWithTextAndFiles) {
  HWND top = TopLevel(10, 10, 100, 100);
  HWND child = Child(top, 0, 0, 50, 50);
  CountingTarget target;
  RegisterDragDrop(top, &target);
  // The test holds a reference to the data object and gives it up itself after the last drag.
  IDataObject* data = headless::CreateDataObject(std::string("hi"), {"/tmp/a", "/tmp/b"});
  DWORD effect = 0;
  EXPECT_EQ(headless::DragEnter(data, POINT{20, 20}, 0, &effect), S_OK) << "found through the child's parent";
  // The length is given because a string built from the literal alone would end at the NUL.
  EXPECT_EQ(target.text, std::string("hi\0", 3));
  EXPECT_EQ(target.files, 2u);
  EXPECT_EQ(target.first, "/tmp/a");
  // The target gets the pointer in screen coordinates: 20, although the window starts at 10.
  EXPECT_EQ(target.where.x, 20);
  EXPECT_EQ(headless::DragOver(POINT{21, 20}, 0, &effect), S_OK);
  EXPECT_EQ(headless::Drop(data, POINT{21, 20}, 0, &effect), S_OK);
  EXPECT_EQ(target.drops, 1);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  // This point lies outside the window, so no registered target is found and the drag is refused.
  EXPECT_EQ(headless::DragEnter(data, POINT{500, 500}, 0, &effect), E_FAIL);
  data->Release();
  // Revoked before the target leaves the stack, so that the window does not keep a pointer to it.
  RevokeDragDrop(top);
  EXPECT_EQ(target.count, 1u);
  (void)child;
}

TEST_F(DragDrop, FileListQueriesStayInsideTheBlock) {
  HGLOBAL list = CreateFileListBlock({"/x/one", "/x/two"}, POINT{3, 4});
  EXPECT_EQ(DragQueryFile(list, 0xFFFFFFFFu, nullptr, 0), 2u);
  char small[4];
  // Four bytes take three characters and the NUL, and the result is the number copied. Without a
  // buffer, as below, it is the full length of 6, again without the NUL.
  EXPECT_EQ(DragQueryFile(list, 1, small, sizeof small), 3u);
  EXPECT_STREQ(small, "/x/");
  EXPECT_EQ(DragQueryFile(list, 1, nullptr, 0), 6u);
  // Two files have the indexes 0 and 1, so index 2 is the first one past the end and gives 0.
  EXPECT_EQ(DragQueryFile(list, 2, small, sizeof small), 0u);
  POINT p;
  EXPECT_TRUE(DragQueryPoint(list, &p));
  EXPECT_EQ(p.y, 4);
  // Frees the block. The handle is used afterwards on purpose, to show that both the lock and the
  // query refuse it.
  DragFinish(list);
  EXPECT_EQ(GlobalLock(list), nullptr) << "a freed block is refused";
  EXPECT_EQ(DragQueryFile(list, 0xFFFFFFFFu, nullptr, 0), 0u);
}

TEST_F(DragDrop, ShellLinksResolveSymbolicLinksOnly) {
  CoInitialize(nullptr);
  std::string dir = getenv("TMPDIR");
  std::string target = dir + "/target.txt", link = dir + "/shortcut.lnk", plain = dir + "/plain.lnk";
  std::ofstream(target) << "x";
  std::ofstream(plain) << "x";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  IShellLink* shell = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                             reinterpret_cast<void**>(&shell)),
            S_OK);
  // A second interface of the same shell link with its own reference, so both pointers are
  // released at the end.
  IPersistFile* file = nullptr;
  ASSERT_EQ(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  WCHAR wide[2048];
  // The length -1 converts up to and including the terminator, and 2048 is the room in wide
  // characters, not bytes.
  MultiByteToWideChar(CP_ACP, 0, plain.c_str(), -1, wide, 2048);
  // An ordinary file is refused despite its .lnk name. The same object then loads the symbolic
  // link, so a failed load must leave it usable.
  EXPECT_NE(file->Load(wide, STGM_READ), S_OK);
  MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wide, 2048);
  ASSERT_EQ(file->Load(wide, STGM_READ), S_OK);
  EXPECT_EQ(shell->Resolve(nullptr, SLR_NO_UI | SLR_ANY_MATCH), S_OK);
  char path[1024];
  EXPECT_EQ(shell->GetPath(path, sizeof path, nullptr, SLGP_SHORTPATH), S_OK);
  char real[4096];
  // TMPDIR may itself lead through a symbolic link, so the result is compared with the target's
  // fully resolved path.
  ASSERT_NE(realpath(target.c_str(), real), nullptr);
  EXPECT_STREQ(path, real);
  file->Release();
  shell->Release();
  CoUninitialize();
}

TEST_F(DragDrop, WideTextRoundTrip) {
  const char* text = "caf\xc3\xa9 \xf0\x9f\x8e\xb5";
  WCHAR wide[32];
  int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 32);
  EXPECT_EQ(n, 8);  // c a f é space, a surrogate pair, terminator
  char back[32];
  // The text is 3 bytes for "caf", 2 for the accented letter, 1 for the space and 4 for the last
  // character; with the terminator that makes 11.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, back, sizeof back, nullptr, nullptr),
            static_cast<int>(std::strlen(text) + 1));
  EXPECT_STREQ(back, text);
  // With room for two units the call gives 0 and not the number that would have fitted.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 2), 0) << "too small";
}

}  // namespace

TEST_F(DragDrop, ShellDropsReachTheWindowThatAcceptsFilesInItsClientCoordinates) {
  HWND top = TopLevel(10, 10, 100, 100);
  // Lies at 20,20 inside a window at 10,10, so its client origin is 30,30 on the screen. The
  // expected points follow from that: 45,40 becomes 15,10 and 32,32 becomes 2,2.
  HWND accepting = Child(top, 20, 20, 60, 60);
  DragAcceptFiles(accepting, TRUE);
  HWND inner = Child(accepting, 0, 0, 20, 20);  // does not accept: its parent takes the drop
  struct Case {
    const char* name;
    POINT screen;
    HWND receiver;  // null: nothing accepts there
    POINT client;
  };
  const Case cases[] = {
      {"on the accepting window", {45, 40}, accepting, {15, 10}},
      {"on a child of it", {32, 32}, accepting, {2, 2}},
      {"beside it", {15, 15}, nullptr, {0, 0}},
  };
  (void)inner;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, so that a drop logged by an earlier one is not found again.
    Log().clear();
    EXPECT_EQ(headless::DropFiles({"/a/first", "/b/second"}, c.screen), c.receiver != nullptr);
    // Messages are pumped before the log is read, so that a posted drop has reached its window.
    PumpUntilIdle(1000);
    // Points into the log, so the log must not change while the entry is in use.
    const Seen* drop = nullptr;
    for (const Seen& s : Log())
      if (s.message == WM_DROPFILES) drop = &s;
    if (!c.receiver) {
      EXPECT_EQ(drop, nullptr);
      continue;
    }
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->hwnd, c.receiver);
    // The message carries the file list in wParam, and whoever receives it must free it, here with
    // DragFinish after the last query.
    auto block = reinterpret_cast<HDROP>(drop->wParam);
    POINT where{};
    EXPECT_TRUE(DragQueryPoint(block, &where));
    EXPECT_EQ(where.x, c.client.x);
    EXPECT_EQ(where.y, c.client.y);
    EXPECT_EQ(DragQueryFile(block, 0xFFFFFFFFu, nullptr, 0), 2u);
    DragFinish(block);
  }
}
