/*
 * Checks a plug-in process on its own and together with a type and a group: its default answers,
 * its view, its control list, its page tables and the files and flags of its host. The control
 * tests drive a process with three controls through the set, apply and increment paths, then read
 * values, counts and texts back. Page lookups go from the process to its type, which supplies the
 * table, and the config value goes on to the process group. That group, the resource file record
 * and the host flags are shared by the whole program, so a test that changes them puts them back
 * before it ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CPluginControl_Linear.h"
#include "CPluginControl_OnOff.h"
#include "CProcessView.h"
#include "ControlValues.h"
#include "GroupSingleton.h"
#include "LibraryHostState.h"
#include "host_abi.h"
#include "support/ErrorCode.h"
#include "support/RecordingGroup.h"
#include "support/TestProcess.h"

namespace {

// A process with an on/off bypass, a gain and a discrete control.
struct ControlledProcess : TestProcess {
  // Controls are numbered from 1 in the order they are added: 1 is the bypass, 2 the gain, 3 the
  // semitones. The tests below use these numbers, so a new control belongs at the end.
  ControlledProcess() {
    AddControl(new CPluginControl_OnOff(FourCC("byps"), "Master Bypass\nBypass", 0, 0, nullptr, nullptr));
    AddControl(new CPluginControl_Linear(FourCC("gain"), "Gain", 0.0, 1.0, 0.1, 0.5, 7, nullptr, nullptr));
    AddControl(new CPluginControl_Discrete(FourCC("semi"), "Semitones", -12, 12, 0, 2));
  }
};

// Writes one word to the log for each forwarded call, so a test can compare the whole sequence at
// once. The destructor logs too, which makes the moment of destruction visible.
class RecordingView : public CProcessView {
 public:
  // Borrowed, and written to even by the destructor, so the log must outlive the view.
  std::vector<std::string>* log;
  Rect rect{1, 2, 3, 4};
  explicit RecordingView(std::vector<std::string>* calls) : log(calls) {}
  ~RecordingView() override { log->push_back("destroyed"); }
  void NotificationA() override { log->push_back("A"); }
  void NotificationB() override { log->push_back("B"); }
  void SetPort(OpaqueGrafPtr*) override { log->push_back("port"); }
  const Rect* GetRect() override { return &rect; }
  void KeyDown(EventRecord*, std::uint8_t* handled) override {
    log->push_back("key");
    *handled = 1;
  }
  void MouseDown(EventRecord*) override { log->push_back("mouse"); }
  void Draw(Rect*) override { log->push_back("draw"); }
};

// The first byte holds the length and the characters follow it without a terminator.
std::string PString(const std::uint8_t* text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

}  // namespace

TEST(RtasProcess, DefaultAnswers) {
  TestProcess process;
  std::uint32_t id = 0;
  EXPECT_EQ(process.GetChunkID(1, &id), -7157);
  // The id is filled with four spaces even though the call answers an error.
  EXPECT_EQ(id, 0x20202020u);
  std::int32_t size = 5;
  EXPECT_EQ(process.GetChunkSize(FourCC("elck"), &size), -7157);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(process.GetChunk(0, nullptr), -7157);
  EXPECT_EQ(process.SetChunk(0, nullptr), -7157);
  // Starts at a value that is neither 0 nor 1, so an answer that was never written would show.
  std::uint8_t flag = 7;
  EXPECT_EQ(process.CompareChunk(nullptr, &flag), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(process.IsInputConnected(1, &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(process.IsOutputEnabled(1, &flag), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(process.Routine23(5), -7152);
  EXPECT_EQ(process.Routine24(5), -7153);
  // The same call goes from -7152 to 0 once the test process allows it.
  process.allowRoutine23 = true;
  EXPECT_EQ(process.Routine23(5), 0);
  EXPECT_EQ(process.Routine101(), -7000);
  EXPECT_EQ(process.Routine156(0, 0, 0, nullptr), -7304);
  // The null pointers here and in the next two calls require these defaults to answer without
  // writing a result.
  EXPECT_EQ(process.GetCustomString(5, nullptr), -7000);
  EXPECT_EQ(process.GetNumAuxOutputStems(nullptr), -7000);
  EXPECT_EQ(process.GetAuxOutputStemInfo(0, nullptr), -7000);
  std::int32_t delay = 9;
  EXPECT_EQ(process.GetDelaySamplesLong(&delay), 0);
  EXPECT_EQ(delay, 0);
  std::uint8_t name[256];
  process.GetBaseName(name);
  EXPECT_EQ(PString(name), "Plug-Ins/Undefined BaseName");
  // Both indexes are -1 because this process was never added to a type.
  EXPECT_EQ(process.GetTypeIndex(), -1);
  EXPECT_EQ(process.GetProcessIndex(), -1);
  EXPECT_EQ(process.GetSampleRate(), 44100);
  EXPECT_EQ(process.GetTimeCodeFormat(), 5);

  SFicPlugInSpec spec{};
  spec.typeID = FourCC("abcd");
  // A mark deep inside the array, together with the byte comparison below, catches a copy that
  // takes only part of the record.
  spec.engine[31] = 9;
  process.SetPlugInSpec(&spec);
  SFicPlugInSpec copy{};
  process.GetPlugInSpecCopy(&copy);
  EXPECT_EQ(std::memcmp(&spec, &copy, sizeof spec), 0);
  SFicTimeCodeInfo timeCode{3, 1200};
  process.SetTimeCodeInfo(&timeCode);
  EXPECT_EQ(process.GetTimeCodeFormat(), 3);
  EXPECT_EQ(process.GetTimeCodeOffset(), 1200);
}

TEST(RtasProcess, ViewForwardingAndOwnership) {
  std::vector<std::string> log;
  TestProcess process;
  std::uint8_t handled = 9;
  // No view is set yet: the key counts as not handled, which turns the 9 into 0, and the rectangle
  // below stays zero.
  process.ViewKeyDown(nullptr, &handled);
  EXPECT_EQ(handled, 0);
  Rect rect{0, 0, 0, 0};
  process.GetViewRect(&rect);
  EXPECT_EQ(rect.bottom, 0);

  // The process takes over the view and destroys it in Uninitialize, so the test must not delete
  // it.
  process.SetView(new RecordingView(&log));
  process.DrawView(&rect);
  process.ViewMouseDown(nullptr);
  process.ViewKeyDown(nullptr, &handled);
  process.SetViewPort(nullptr);
  // Routine8 reaches NotificationB and Routine9 reaches NotificationA, hence "B" before "A" in the
  // log.
  process.Routine8();
  process.Routine9();
  process.GetViewRect(&rect);
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(rect.right, 4);
  process.Uninitialize();
  EXPECT_EQ(log, (std::vector<std::string>{"draw", "mouse", "key", "port", "B", "A", "destroyed"}));
}

TEST(ProcessControls, DirectPathAppliesAndCounts) {
  ControlledProcess process;
  std::int32_t value = kControlValueMax;
  EXPECT_EQ(process.SetControlValue(2, value), 0);
  EXPECT_EQ(process.GetControl(2)->GetValue(), value);
  // One set request runs the full path: the control takes the value, the process applies control
  // 2, the change is reported and the change count becomes 1.
  EXPECT_EQ(process.applied, std::vector<std::int32_t>{2});
  ASSERT_EQ(process.changed.size(), 1u);
  EXPECT_EQ(process.changed[0], std::make_pair(2, value));
  std::int32_t count = -1;
  process.GetControlChangeCount(&count);
  EXPECT_EQ(count, 1);

  // An index outside the list changes nothing through the set path.
  for (std::int32_t bad : {0, 4, -1}) EXPECT_EQ(process.SetControlValue(bad, 5), 0) << bad;
  EXPECT_EQ(process.changed.size(), 1u);
  process.GetControlChangeCount(&count);
  EXPECT_EQ(count, 1);
  // The apply path counts every request, also for a missing control.
  EXPECT_EQ(process.ApplyControlValue(9, 5), 0);
  process.GetControlChangeCount(&count);
  // The count moves from 1 to 2 although control 9 does not exist, while the list of applied
  // controls stays as it was.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(process.applied, std::vector<std::int32_t>{2});
}

TEST(ProcessControls, IncrementsSaturate) {
  struct Case {
    std::int32_t start;
    std::int32_t step;
    std::int32_t expected;
  };
  // The first sum would pass the maximum by 400 and stops there; the second cannot go below the
  // minimum. The last adds the two extremes, and since -1 lies within the range it is not clamped.
  const Case cases[] = {{kControlValueMax - 600, 1000, kControlValueMax},
                        {kControlValueMin, -1, kControlValueMin},
                        {-10, 25, 15},
                        {kControlValueMax, kControlValueMin, -1}};
  for (const Case& c : cases) {
    // Both increment paths must clamp alike; each run gets a fresh process, so no value carries
    // over.
    for (bool applied : {false, true}) {
      ControlledProcess process;
      process.GetControl(2)->SetValue(c.start);
      if (applied) {
        EXPECT_EQ(process.IncrementAppliedControlValue(2, c.step), 0);
      } else {
        EXPECT_EQ(process.IncrementControlValue(2, c.step), 0);
      }
      EXPECT_EQ(process.GetControl(2)->GetValue(), c.expected) << c.start << " + " << c.step;
    }
  }
}

TEST(ProcessControls, AnswersForValidAndInvalidIndexes) {
  ControlledProcess process;
  std::int16_t count = 0;
  process.GetNumControls(&count);
  EXPECT_EQ(count, 3);
  std::int16_t flags = -1;
  std::int32_t steps = -1;
  std::int32_t value = -1;
  std::int32_t attributeC = -1;
  std::uint32_t id = 0;
  process.GetControlFlags(2, &flags);
  process.GetControlNumSteps(3, &steps);
  EXPECT_EQ(flags, 7);
  // The range from -12 to 12 includes both ends and zero, which makes 25 steps.
  EXPECT_EQ(steps, 25);
  EXPECT_EQ(process.GetControlID(3, &id), 0);
  EXPECT_EQ(id, FourCC("semi"));
  process.Routine88(3, &attributeC);
  EXPECT_EQ(attributeC, 0);
  process.GetControlDefaultValue(3, &value);
  EXPECT_EQ(value, process.GetControl(3)->GetDefaultValue());

  for (std::int32_t bad : {0, 4, -3}) {
    // The variables are set to -1 again for each index, so the expected 0 and 1 must have been
    // written by the calls.
    flags = steps = -1;
    value = attributeC = -1;
    process.GetControlFlags(bad, &flags);
    process.GetControlNumSteps(bad, &steps);
    process.Routine88(bad, &attributeC);
    EXPECT_EQ(flags, 0) << bad;
    EXPECT_EQ(steps, 0) << bad;
    // A missing control answers 1 here, where the existing control 3 answered 0.
    EXPECT_EQ(attributeC, 1) << bad;
    EXPECT_EQ(process.GetControlDefaultValue(bad, &value), 0);
    EXPECT_EQ(value, 0);
    // The id query reports a missing control with -7300 and the id 'NONE', whereas the
    // default-value calls answer 0 for it.
    EXPECT_EQ(process.GetControlID(bad, &id), -7300) << bad;
    EXPECT_EQ(id, FourCC("NONE"));
    std::intptr_t nameID = 5;
    process.GetControlNameID(bad, &nameID);
    EXPECT_EQ(nameID, 0);
    EXPECT_EQ(process.SetControlDefaultValue(bad, 1), 0);
  }
}

TEST(ProcessControls, NamesAndTexts) {
  ControlledProcess process;
  char text[300];
  process.GetControlName(1, text);
  EXPECT_STREQ(text, "Master Bypass");
  std::int16_t out = 5;
  // The line break in the control's name separates a long form from a short one. "Master Bypass"
  // has 13 characters and exceeds 8, so the 6 of "Bypass" are used.
  process.GetControlNameOfLength(1, text, 8, FourCC("PcTL"), &out);
  EXPECT_STREQ(text, "Bypass");
  EXPECT_EQ(out, 0);
  // Filling the buffer first proves that a missing control still gets an empty, terminated string.
  std::memset(text, 'z', sizeof text);
  out = 5;
  EXPECT_EQ(process.GetControlNameOfLength(7, text, 8, FourCC("PcTL"), &out), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(out, 0);

  // A length of 100 or more is lowered by 100.
  std::int32_t whole = process.GetControl(3)->GetValue();
  std::string expected;
  // 131 is lowered to 31, so both lengths must give the same text.
  for (std::int32_t maximum : {31, 131}) {
    std::memset(text, 'z', sizeof text);
    process.GetControlValueText(3, static_cast<CPluginControl_Discrete*>(process.GetControl(3))->FromInt(-12), text,
                                maximum);
    EXPECT_STREQ(text, "-12") << maximum;
  }
  // 102 stands for a length of 2, which is enough for the "0" of the untouched control.
  process.GetControlValueText(3, whole, text, 102);
  EXPECT_STREQ(text, "0");
  process.GetControlValueText(9, whole, text, 31);
  EXPECT_STREQ(text, "");
  std::uint8_t formatted[256];
  process.FormatControlValue(1, kControlValueMax, formatted, 31);
  EXPECT_EQ(PString(formatted), "On");
  process.FormatControlValue(0, kControlValueMax, formatted, 31);
  EXPECT_EQ(formatted[0], 0);

  std::int32_t read = 1;
  // 0.5 lies halfway between the gain's limits of 0.0 and 1.0 and maps to control value 0.
  EXPECT_EQ(process.ControlValueFromText(2, &read, "0.5"), 0);
  EXPECT_EQ(read, 0);
  EXPECT_EQ(process.ControlValueFromText(2, &read, "loud"), -7401);
  // A missing control is no error here, unlike text that is not a number: the call answers 0 and
  // the value reads 0.
  EXPECT_EQ(process.ControlValueFromText(8, &read, "0.5"), 0);
  EXPECT_EQ(read, 0);
  std::uint8_t accepted = 9;
  process.IsValidControlCharacter(1, 'o', &accepted);
  EXPECT_EQ(accepted, 1);
  process.IsValidControlCharacter(8, '1', &accepted);
  EXPECT_EQ(accepted, 0);
}

TEST(ProcessControls, TouchAndReleaseNeedTheMessageServer) {
  // Without a message server touches are not counted and nothing is registered.
  ControlledProcess process;
  process.Initialize();
  EXPECT_EQ(process.TouchControl(1), 0);
  EXPECT_EQ(process.ReleaseControl(1), 0);
  std::intptr_t id = 7;
  // The id goes from 7 to 0, so the call writes an answer even though nothing was registered.
  process.GetInstanceNameID(&id);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(process.Uninitialize(), 0);
}

namespace {

// Page entries: key 1 with ten pages of one control, key 4 with three pages of four.
std::int16_t* ExampleTable(std::uint32_t kind) {
  // Other kinds have no table, and the page queries then answer -1.
  if (kind != FourCC("PcTL")) return nullptr;
  // Each layout is its key, the number of pages, the number of entries and then the entries, and a
  // key of 0 ends the table. Key 4 thus has 3 pages and 12 entries, 11 to 22.
  return new std::int16_t[29]{1,  10, 10, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 4, 3,
                              12, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 0};
}

}  // namespace

TEST(ProcessPages, LookupAndArithmetic) {
  TestType type;
  type.pageTables = ExampleTable;
  TestProcess* process = type.Add(1);
  const std::uint32_t surface = FourCC("PcTL");
  struct PagesCase {
    std::int16_t key;
    std::int32_t pages;
  };
  // Key 4 has its own layout. Keys 8 and 2 have none and regroup the ten entries of key 1: ten in
  // groups of 8 need 2 pages, in groups of 2 they need 5. Key -1 reads as key 1; 0 and -5 find
  // nothing.
  const PagesCase pages[] = {{8, 2}, {4, 3}, {-1, 10}, {2, 5}, {0, -1}, {-5, -1}};
  for (const PagesCase& c : pages) EXPECT_EQ(process->GetNumPages(surface, c.key), c.pages) << c.key;
  struct ControlCase {
    std::int16_t key;
    std::int16_t page;
    std::int16_t slot;
    std::int32_t control;
  };
  // Pages and slots count from 0. Key 8, page 1, slot 1 is entry 1 * 8 + 1 = 9, which holds
  // control 10; slot 2 lies past the end and gives 0. Key 4, page 2, slot 3 is entry 11, control
  // 22. An invalid key gives -1, an invalid page or slot 0.
  const ControlCase controls[] = {{8, 1, 1, 10},  {8, 1, 2, 0},  {8, 0, 7, 8},  {-1, 3, 0, 4},
                                  {-1, 10, 0, 0}, {-1, 0, 1, 0}, {4, 2, 0, 19}, {4, 2, 3, 22},
                                  {4, 3, 0, 0},   {0, 0, 0, -1}, {8, -1, 0, 0}, {8, 0, -1, 0}};
  for (const ControlCase& c : controls) {
    EXPECT_EQ(process->GetPageControlIndex(surface, c.key, c.page, c.slot), c.control)
        << c.key << " " << c.page << " " << c.slot;
  }
  EXPECT_EQ(process->HasPageLayout(surface, 4), 1);
  EXPECT_EQ(process->HasPageLayout(surface, -1), 1);
  // Only stored layouts count, so 8 answers 0 although its pages can be worked out from key 1.
  EXPECT_EQ(process->HasPageLayout(surface, 8), 0);
  EXPECT_EQ(process->HasPageLayout(FourCC("MkTL"), -1), 0);
  EXPECT_EQ(process->GetNumPages(FourCC("MkTL"), 1), -1);
  EXPECT_EQ(process->GetPageControlIndex(FourCC("MkTL"), 1, 0, 0), -1);
  TestProcess lone;
  // Without a type there is no table to ask for.
  EXPECT_EQ(lone.GetNumPages(surface, -1), -1);
  type.ReleaseProcesses();
}

namespace {

// Answers the type ids of a type index, and a counterpart for the plug-in record request.
class ConfigGroup : public RecordingGroup {
 public:
  std::int32_t idStatus = 0;
  std::int32_t specStatus = 0;
  std::int32_t GetTypeIDs(std::int32_t typeIndex, std::uint32_t* manufacturer, std::uint32_t* product,
                          std::uint32_t* typeID) override {
    Record("GetTypeIDs", typeIndex);
    *manufacturer = FourCC("wTSV");
    *product = FourCC("prod");
    *typeID = FourCC("own ");
    // The ids are filled in even when the status is an error, so a caller that ignored the status
    // would be seen to use them.
    return idStatus;
  }
  std::int32_t GetPlugInSpec(SFicPlugInSpec* spec, std::int32_t first, std::int32_t second) override {
    // Recorded before the type id is replaced, so the log keeps what the caller asked with.
    Record("GetPlugInSpec", first, second, spec->typeID);
    if (specStatus == 0) spec->typeID = FourCC("sibl");
    // A caller that still read the record after this status would return 'junk' instead of keeping
    // the type id it had.
    if (specStatus == host_error::kNotHandled) spec->typeID = FourCC("junk");
    return specStatus;
  }
};

class KindType : public TestType {
 public:
  explicit KindType(std::int32_t kind) { SetKind(kind); }
};

}  // namespace

TEST(RtasProcess, ConfigValueIsTheTypeCode) {
  struct Case {
    std::int32_t kind;
    std::int32_t idStatus;
    std::int32_t specStatus;
    std::uint32_t expected;
    std::int32_t thrown;
  };
  // Kind 0 answers its own code even though the group would offer 'sibl'. Kind 3 takes the
  // counterpart, falls back to its own code on -7055 and throws on -9. An error from the id query
  // is thrown as well, and the value then stays 0.
  const Case cases[] = {{0, 0, 0, FourCC("own "), 0},
                        {3, 0, 0, FourCC("sibl"), 0},
                        {3, 0, -7055, FourCC("own "), 0},
                        {3, 0, -9, 0, -9},
                        {0, -7125, 0, 0, -7125}};
  for (const Case& c : cases) {
    ConfigGroup group;
    group.idStatus = c.idStatus;
    group.specStatus = c.specStatus;
    SetProcessGroup(&group);
    KindType type(c.kind);
    TestProcess* process = type.Add(1);
    process->SetTypeIndex(2);
    std::uint32_t value = 0;
    EXPECT_EQ(CodeOf([&] { value = CProcess::GetProcessConfigValue(process); }), c.thrown) << c.kind;
    EXPECT_EQ(value, c.expected) << c.kind << " " << c.specStatus;
    // Stops the test before calls[0] is read from an empty list.
    ASSERT_FALSE(group.calls.empty());
    EXPECT_EQ(group.calls[0].arguments[0], 2);
    type.ReleaseProcesses();
    // The group is local to this round, so the shared pointer must be cleared before it is
    // destroyed.
    SetProcessGroup(nullptr);
  }
}

TEST(RtasProcess, TheResourceCompanionKeepsTheModulesWholeName) {
  // The suffix is added behind the existing extension and does not replace it; a dot in a
  // directory name makes no difference.
  EXPECT_EQ(ResourceFileNameFor("/plug-ins/VWGain.dpm"), "/plug-ins/VWGain.dpm.rsr");
  EXPECT_EQ(ResourceFileNameFor("/a.b/template"), "/a.b/template.rsr");
}

TEST(RtasProcess, ResourceFileNameAndHostFlags) {
  const SResourceFileRecord* record = GetResourceFileName();
  std::string name = PString(record->name);
  // A shorter name would make size() - 4 wrap around in the next line, so the test stops here.
  ASSERT_GE(name.size(), 4u);
  EXPECT_EQ(name.substr(name.size() - 4), ".rsr");
  EXPECT_EQ(name.find('/'), 0u);
  SResourceFileRecord replacement{};
  replacement.name[0] = 1;
  replacement.name[1] = 'x';
  // A copy by value, taken before the replacement, so the original can be put back whatever the
  // pointer then shows.
  const SResourceFileRecord original = *record;
  SetResourceFileRecord(&replacement);
  EXPECT_EQ(PString(GetResourceFileName()->name), "x");
  // The record is the process's: later cases read the module's own name again.
  SetResourceFileRecord(&original);

  EXPECT_FALSE(IsWindowsHost());
  // Either flag alone is enough for a Windows host. Each is cleared again, since both outlive this
  // test.
  SetWindowsHostFlag(true);
  EXPECT_TRUE(IsWindowsHost());
  SetWindowsHostFlag(false);
  SetWinPlugInOpenFlag(true);
  EXPECT_TRUE(IsWindowsHost());
  SetWinPlugInOpenFlag(false);
}
