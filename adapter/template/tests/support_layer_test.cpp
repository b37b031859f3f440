// The adapter's support routines: message boxes, pop-up menus, file dialogs, folder
// scans, registry values and the small numeric helpers, on the headless driver.
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "FileDialogs.h"
#include "FolderScans.h"
#include "PopupMenus.h"
#include "RegistryValues.h"
#include "ShowAlert.h"
#include "SupportUtilities.h"
#include "support/TempPath.h"
#include "test_support.h"
#include "win/prompt.h"
#include "win/testing/headless.h"
#include "win/testing/prompts.h"
#include "win/window.h"

namespace {

// Checks the adapter's support routines against a scripted desktop: a test queues the answers a
// user would give, calls the routine, then reads the driver's history for what was shown. Those
// scripts and histories outlive a single test, so the SupportLayer fixture resets them before each
// one, and answers must be queued ahead of the call that uses them. File, registry and stream
// tests work on entries they create first. Texts turns a PathList into plain strings, because
// PathText compares without regard to case and would let a wrong case pass.
std::vector<std::string> Texts(const PathList& list) {
  std::vector<std::string> texts;
  for (const PathText& path : list) texts.push_back(path.c_str());
  return texts;
}

struct SupportLayer : testing::Test {
  void SetUp() override {
    win::headless::Reset();
    win::headless::ResetChoosers();
    win::prompts::Reset();
  }
  // A window in front, which owns what the routines show.
  win::HWND FrontWindow() {
    // The caller destroys this window; it must be in the foreground before a routine runs, since
    // the boxes and menus take their owner from there.
    win::HWND window = win::CreateWindowEx(0, "EDIT", "front", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 50, 20, nullptr,
                                           nullptr, nullptr, nullptr);
    win::SetForegroundWindow(window);
    return window;
  }
};

TEST_F(SupportLayer, MessageBoxesAreSystemModalAndOwnedByTheWindowInFront) {
  win::HWND front = FrontWindow();
  ASSERT_EQ(win::GetForegroundWindow(), front);
  win::prompts::ScriptAnswers({win::IDOK, win::IDYES, win::IDNO});
  ShowAlert("Something happened.");
  EXPECT_TRUE(ShowQuestion("Save As...", "The file already exists. Overwrite?"));
  EXPECT_FALSE(ShowQuestion("Save As...", "The file already exists. Overwrite?"));
  auto shown = win::prompts::History();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].caption, "Alert");
  EXPECT_EQ(shown[0].type, win::MB_OK | win::MB_SYSTEMMODAL);
  EXPECT_EQ(shown[1].caption, "Save As...");
  EXPECT_EQ(shown[1].type, win::MB_YESNO | win::MB_SYSTEMMODAL);
  for (const auto& box : shown) EXPECT_EQ(box.owner, front) << box.text;
  win::DestroyWindow(front);
}

TEST_F(SupportLayer, MenusAnswerTheChosenIdAtTheCursor) {
  win::HWND front = FrontWindow();
  win::headless::MoveTo(300, 200);
  PopupMenu* menu = CreatePopupMenuObject();
  ASSERT_NE(menu, nullptr);
  AddMenuItem(menu, 7, "Seven");
  AddMenuItem(menu, 9, "Nine");
  EXPECT_EQ(menu->count, 2);
  win::headless::SetMenuChooser(win::headless::ChooseText("Nine"));
  EXPECT_EQ(ShowPopupMenu(menu), 9);
  // Without a chooser nothing is picked and the answer is 0, so an item with id 0 could not be
  // told from a cancelled menu.
  win::headless::SetMenuChooser(nullptr);
  EXPECT_EQ(ShowPopupMenu(menu), 0);
  DestroyPopupMenuObject(menu);
  auto shown = win::headless::MenuHistory();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].owner, front);
  EXPECT_EQ(shown[0].at.x, 300);
  EXPECT_EQ(shown[0].at.y, 200);
  ASSERT_EQ(shown[0].items.size(), 2u);
  EXPECT_EQ(shown[0].items[0].id, 7u);
  EXPECT_EQ(shown[0].items[1].text, "Nine");

  // One-shot menus number their items from 1.
  const char* texts[] = {"a", "b", "c"};
  win::headless::SetMenuChooser(win::headless::ChooseText("c"));
  EXPECT_EQ(ChooseFromTexts(3, texts), 3);
  PathList list{PathText("x.fxp"), PathText("y.fxp")};
  win::headless::SetMenuChooser(win::headless::ChooseText("x.fxp"));
  EXPECT_EQ(ChooseFromList(list), 1);
  // Covers the one-shot menus too: they must destroy what they create, since nothing here holds
  // them.
  EXPECT_EQ(win::headless::LiveMenus(), 0);
  win::DestroyWindow(front);
}

TEST_F(SupportLayer, SaveDialogAppendsAMissingExtension) {
  struct Case {
    std::string answer;
    std::string saved;
  };
  const std::string folder = TempPath("");
  // Only a final .fxp counts, in any case: song.fxb gains a second extension instead of losing its
  // own, while song.FXP stays as typed. None of these files may exist, or the overwrite question
  // would come up.
  const Case cases[] = {
      {folder + "song", folder + "song.fxp"},
      {folder + "song.fxb", folder + "song.fxb.fxp"},
      {folder + "song.fxp", folder + "song.fxp"},
      {folder + "song.FXP", folder + "song.FXP"},
  };
  for (const Case& c : cases) {
    win::headless::ScriptChooserAnswers({c.answer});
    PathText path;
    ASSERT_TRUE(ShowSaveDialog(folder.c_str(), "VST Preset", ".fxp", &path)) << c.answer;
    EXPECT_EQ(std::string(path.c_str()), c.saved) << c.answer;
  }
  auto shown = win::headless::ChooserHistory();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0].kind, win::headless::ChooserKind::SaveFile);
  EXPECT_EQ(shown[0].title, "Save As...");
  // Cancelled.
  PathText path;
  // The scripted answers are used up by now, and an empty script counts as the user cancelling.
  EXPECT_FALSE(ShowSaveDialog(folder.c_str(), "VST Preset", ".fxp", &path));
}

TEST_F(SupportLayer, AnExistingFileIsOverwrittenOnlyWhenTheUserAgrees) {
  const std::string existing = TempPath("kept.fxb");
  ASSERT_TRUE(testsupport::WriteFile(existing, "bank"));
  const std::string other = TempPath("other.fxb");
  // No shows the dialog again; the second answer is a new file.
  win::headless::ScriptChooserAnswers({existing, other});
  // One answer is enough: kept.fxb exists and brings up the question, while other.fxb must not
  // exist and is taken without one.
  win::prompts::ScriptAnswers({win::IDNO});
  PathText path;
  ASSERT_TRUE(ShowSaveDialog(TempPath("").c_str(), "VST Bank", ".fxb", &path));
  EXPECT_EQ(std::string(path.c_str()), other);
  EXPECT_EQ(win::headless::ChooserHistory().size(), 2u);
  auto asked = win::prompts::History();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "Save As...");
  EXPECT_EQ(asked[0].text, "The file already exists. Overwrite?");

  win::headless::ScriptChooserAnswers({existing});
  win::prompts::ScriptAnswers({win::IDYES});
  ASSERT_TRUE(ShowSaveDialog(TempPath("").c_str(), "VST Bank", ".fxb", &path));
  EXPECT_EQ(std::string(path.c_str()), existing);
}

TEST_F(SupportLayer, OpenDialogReportsTheFileAndEveryFolderChange) {
  const std::string file = TempPath("preset.fxp");
  ASSERT_TRUE(testsupport::WriteFile(file, "preset"));
  // TempPath("") ends in a slash that the reported folder does not have: "/tmp/" becomes "/tmp".
  const std::string folderOfFile = TempPath("").substr(0, TempPath("").size() - 1);
  char here[PATH_MAX] = {};
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  // The user goes through two folders, then chooses the file in a third.
  win::headless::ScriptChooserFolderVisits({"/usr", "/usr/lib", "/usr/lib"});
  win::headless::ScriptChooserAnswers({file, ""});
  std::vector<std::string> folders;
  PathText path;
  ASSERT_TRUE(ShowOpenDialog("VST Preset", ".fxp", &path, [&](const char* folder) { folders.push_back(folder); }));
  EXPECT_EQ(std::string(path.c_str()), file);
  // The starting folder comes first, here the current directory; the repeated "/usr/lib" is
  // reported once; the folder of the chosen file comes last, although no scripted visit names it.
  EXPECT_EQ(folders, (std::vector<std::string>{here, "/usr", "/usr/lib", folderOfFile}));
  // Cancelled: only the folder it opened in.
  folders.clear();
  EXPECT_FALSE(ShowOpenDialog("VST Preset", ".fxp", &path, [&](const char* folder) { folders.push_back(folder); }));
  EXPECT_EQ(folders, std::vector<std::string>{here});
  auto shown = win::headless::ChooserHistory();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].kind, win::headless::ChooserKind::OpenFile);
  EXPECT_EQ(shown[0].title, "Load...");
}

TEST_F(SupportLayer, FolderScansListSortAndFilterByExtension) {
  const std::string root = TempPath("presets");
  for (const char* file : {"b.fxp", "A.FXB", "c.txt", "sub/d.fxp", "sub/deeper/e.Fxb", "noext"})
    ASSERT_TRUE(testsupport::WriteFile(root + "/" + file, "x"));
  ASSERT_TRUE(CreateFolder((root + "/empty").c_str()));

  PathList all;
  // The three flags are recursion, files and folders. With all of them set, six files and the
  // folders sub, sub/deeper and empty make 9; the next call, without recursion, misses sub/deeper.
  ListFolder(root.c_str(), true, true, true, &all);
  EXPECT_EQ(all.size(), 9u);
  PathList folders;
  ListFolder(root.c_str(), false, false, true, &folders);
  std::vector<std::string> folderTexts = Texts(folders);
  EXPECT_THAT(folderTexts, testing::UnorderedElementsAre(root + "/sub", root + "/empty"));

  struct Case {
    const char* extensions;
    bool recursive;
    bool fullPaths;
    std::vector<std::string> listed;
  };
  // Extensions may be written bare, with a dot or as "*.", are separated by semicolons and match
  // in any case. The results are compared in order, so sorting is checked as well.
  const Case cases[] = {
      {"fxp;fxb", false, false, {"A.FXB", "b.fxp"}},
      {"*.FXP", true, false, {"b.fxp", "sub/d.fxp"}},
      {".fxb;.fxp", true, false, {"A.FXB", "b.fxp", "sub/d.fxp", "sub/deeper/e.Fxb"}},
      {"txt", false, true, {root + "/c.txt"}},
      {"wav", true, false, {}},
  };
  for (const Case& c : cases) {
    // The stale entry must be gone afterwards, even for "wav", which matches nothing: ListFiles
    // replaces the list instead of adding to it.
    PathList list{PathText("stale")};
    ListFiles(root.c_str(), c.extensions, c.recursive, c.fullPaths, &list);
    EXPECT_EQ(Texts(list), c.listed) << c.extensions;
  }
  PathList list;
  ListFiles(root.c_str(), "fxp;fxb", true, false, &list);
  // Positions count from 1 and case is ignored: after A.FXB and b.fxp, sub/d.fxp is 3, and 0 means
  // not found.
  EXPECT_EQ(IndexInList("SUB/D.FXP", list), 3);
  EXPECT_EQ(IndexInList("missing.fxp", list), 0);
}

TEST_F(SupportLayer, PathTextsHoldAtMost259Characters) {
  PathText text;
  EXPECT_TRUE(text.Assign(std::string(259, 'a').c_str()));
  EXPECT_EQ(std::string(text.c_str()).size(), 259u);
  // A text that is too long is still stored, cut to its first 259 characters; the false answer is
  // what tells the caller.
  EXPECT_FALSE(text.Assign(std::string(300, 'b').c_str()));
  EXPECT_EQ(std::string(text.c_str()), std::string(259, 'b'));
  text.Clear();
  EXPECT_STREQ(text.c_str(), "");
  EXPECT_EQ(PathText("Song.FXP"), PathText("song.fxp"));
  // By character codes "Beta" would come first, as B is 66 and a is 97; the order holds only when
  // case is ignored.
  EXPECT_LT(PathText("alpha"), PathText("Beta"));

  // A folder entry whose path would be cut is passed over.
  const std::string root = TempPath("long");
  // With "/tmp/long", a slash and 250 characters make 260, one more than a PathText holds, so the
  // file is left out of the list rather than listed under a cut name.
  const std::string name(250, 'n');
  ASSERT_TRUE(testsupport::WriteFile(root + "/" + name, "x"));
  ASSERT_TRUE(testsupport::WriteFile(root + "/short", "x"));
  PathList list;
  ListFolder(root.c_str(), false, true, false, &list);
  EXPECT_EQ(Texts(list), std::vector<std::string>{root + "/short"});
}

TEST_F(SupportLayer, RegistryValuesThroughAKeyHolder) {
  const RegistryLocation location{win::HKEY_CURRENT_USER, "Software\\Velmar\\Adapter Test"};
  // Without leave to create, a missing key gives null; the key must therefore not exist when the
  // test starts.
  EXPECT_EQ(OpenKeyHolder(location, false), nullptr);
  KeyHolder* holder = OpenKeyHolder(location, true);
  ASSERT_NE(holder, nullptr);
  EXPECT_TRUE(WriteRegistryDword(holder, "Count", 42));
  EXPECT_TRUE(WriteRegistryText(holder, "Folder", "/presets"));
  // With the terminator, this text and the next take 256 and 255 bytes; ReadRegistryText with a
  // 256-byte buffer refuses the first and accepts the second.
  EXPECT_TRUE(WriteRegistryText(holder, "Long", std::string(255, 'x').c_str()));
  EXPECT_TRUE(WriteRegistryText(holder, "Longest fitting", std::string(254, 'y').c_str()));
  const unsigned char bytes[] = {1, 2, 3};
  EXPECT_TRUE(WriteRegistryBytes(holder, "Blob", bytes, sizeof bytes));

  win::DWORD count = 0;
  EXPECT_TRUE(ReadRegistryDword(holder, "Count", &count));
  EXPECT_EQ(count, 42u);
  char text[256] = "unchanged";
  EXPECT_TRUE(ReadRegistryText(holder, "Folder", text, sizeof text));
  EXPECT_STREQ(text, "/presets");
  // Stored without the terminator.
  win::DWORD stored = 0;
  // No buffer is passed, so the call reports just the stored size: 9 bytes for the 8 characters of
  // "/presets" and the closing zero.
  ASSERT_EQ(win::RegQueryValueEx(holder->key, "Folder", nullptr, nullptr, nullptr, &stored), 0);
  EXPECT_EQ(stored, 9u);
  EXPECT_TRUE(ReadRegistryText(holder, "Longest fitting", text, sizeof text));
  EXPECT_EQ(std::string(text), std::string(254, 'y'));
  std::strcpy(text, "unchanged");
  EXPECT_FALSE(ReadRegistryText(holder, "Long", text, sizeof text));
  EXPECT_STREQ(text, "unchanged");
  unsigned char read[8] = {};
  win::DWORD size = sizeof read;
  EXPECT_TRUE(ReadRegistryBytes(holder, "Blob", read, &size));
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(read[2], 3);
  CloseKeyHolder(holder);

  char** names = nullptr;
  int named = 0;
  ASSERT_TRUE(ListRegistryTexts(location, &names, &named));
  std::vector<std::string> listed(names, names + named);
  // These are the names of text values only: "Count" and "Blob" have other types and are left out.
  EXPECT_THAT(listed, testing::UnorderedElementsAre("Folder", "Long", "Longest fitting"));
  FreeRegistryTexts(names, named);

  EXPECT_TRUE(DeleteRegistryValue(location, "Folder"));
  EXPECT_FALSE(DeleteRegistryValue(location, "Folder"));
  ASSERT_TRUE(ListRegistryTexts(location, &names, &named));
  EXPECT_EQ(named, 2);
  FreeRegistryTexts(names, named);
  EXPECT_FALSE(ListRegistryTexts({win::HKEY_CURRENT_USER, "Software\\Velmar\\Missing"}, &names, &named));
}

TEST_F(SupportLayer, PackedPointsAndClamps) {
  struct Point {
    win::DWORD packed;
    int x;
    int y;
  };
  // x is the low 16 bits and y the high 16; a half above 13000 has 65536 taken off, so 13000 stays
  // and 13001 becomes -52535. In 0xFFFF0001 the high half 65535 becomes -1, and 0x32C9 is 13001.
  const Point points[] = {
      {0x00000000, 0, 0},
      {13000, 13000, 0},
      {13001, 13001 - 65536, 0},
      {0xFFFF0001, 1, -1},
      {0x32C93000 | 0x0, 12288, 13001 - 65536},
  };
  for (const Point& p : points) {
    int x = 7, y = 7;
    SplitPackedPoint(p.packed, &x, &y);
    EXPECT_EQ(x, p.x) << p.packed;
    EXPECT_EQ(y, p.y) << p.packed;
  }
  EXPECT_EQ(ClampValue(1.5f, 0.0f, 1.0f), 1.0f);
  EXPECT_EQ(ClampValue(-0.5f, 0.0f, 1.0f), 0.0f);
  EXPECT_EQ(ClampValue(5, 0, 10), 5);
  // The minimum applies first: a range upside down ends at its maximum.
  EXPECT_EQ(ClampValue(5, 10, 0), 0);
}

TEST_F(SupportLayer, TheTwoReservedRoutinesAnswerZero) {
  EXPECT_EQ(ReservedSupportRoutineOne(), 0);
  EXPECT_EQ(ReservedSupportRoutineTwo(), 0);
}

TEST_F(SupportLayer, BigEndianNumbersFromStreams) {
  EXPECT_EQ(SwapBytes16(0x1234), 0x3412);
  EXPECT_EQ(SwapBytes32(0x12345678u), 0x78563412u);
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(WriteBigEndian32(stream, 0x01020304u));
  ASSERT_TRUE(WriteBigEndianFloat(stream, -2.5f));
  const unsigned char tail[] = {0xAB, 0xCD, 0xEF};
  ASSERT_EQ(std::fwrite(tail, 1, sizeof tail, stream), sizeof tail);
  // Switching from writing to reading on one stream requires a repositioning call; the 4 + 4 + 3
  // bytes are then read from the start.
  std::rewind(stream);
  unsigned char first[4] = {};
  ASSERT_EQ(std::fread(first, 1, 4, stream), 4u);
  EXPECT_EQ(std::vector<unsigned char>(first, first + 4), (std::vector<unsigned char>{1, 2, 3, 4}));
  float value = 0.0f;
  EXPECT_TRUE(ReadBigEndianFloat(stream, &value));
  EXPECT_EQ(value, -2.5f);
  std::uint16_t half = 0;
  EXPECT_TRUE(ReadBigEndian16(stream, &half));
  EXPECT_EQ(half, 0xABCD);
  // One byte left: a 32-bit or 16-bit read fails and leaves its output alone.
  std::uint32_t word = 7;
  EXPECT_FALSE(ReadBigEndian32(stream, &word));
  EXPECT_EQ(word, 7u);
  EXPECT_FALSE(ReadBigEndian16(stream, &half));
  EXPECT_EQ(half, 0xABCD);
  std::fclose(stream);
  EXPECT_FALSE(ReadBigEndian32(nullptr, &word));
  EXPECT_FALSE(WriteBigEndian32(nullptr, 1));
}

TEST_F(SupportLayer, ALibraryEntryIsHeldUntilFreed) {
  LibraryHolder holder{};
  const std::string plugin = testsupport::BinDir() + "/vst_accumulating.so";
  void* entry = LoadLibraryEntry(plugin.c_str(), "VSTPluginMain", &holder);
  EXPECT_NE(entry, nullptr);
  EXPECT_NE(holder.module, nullptr);
  // The entry's code belongs to the loaded module, so the pointer must not be called from here on;
  // the holder is emptied and can be used again.
  FreeLibraryHolder(&holder);
  EXPECT_EQ(holder.module, nullptr);
  // The library is there but the entry is not: null comes back and the holder is left empty, so
  // the caller has nothing to free.
  EXPECT_EQ(LoadLibraryEntry(plugin.c_str(), "NoSuchEntry", &holder), nullptr);
  EXPECT_EQ(holder.module, nullptr);
  EXPECT_EQ(LoadLibraryEntry(TempPath("missing.so").c_str(), "main", &holder), nullptr);
}

}  // namespace
