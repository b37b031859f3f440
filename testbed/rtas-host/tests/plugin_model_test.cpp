// The older plug-in model (group, types, plug-ins, ports, controls, workers) against the
// testbed host's structure service.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CDefaultPlugInControl.h"
#include "CDefaultPlugInPort.h"
#include "CDefaultPlugInUserInterface.h"
#include "CPlugIn.h"
#include "CPlugInData.h"
#include "CPlugInGroup.h"
#include "CPlugInInput.h"
#include "CPlugInOutput.h"
#include "CPlugInType.h"
#include "CPlugInUserInterface.h"
#include "CPlugInWorker.h"
#include "CSmartStructure.h"
#include "CSNPlugInControl.h"
#include "HostStructureService.h"
#include "ModelHostFixture.h"
#include "support/ModelErrorCode.h"

namespace {

using Words = std::vector<std::uintptr_t>;

// Addresses become plain integers here so that they can stand in the word lists the structure
// service records.
std::uintptr_t W(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

// The fields are status, product, type, manufacturer and first plug-in. A plug-in built from this
// record alone has no type, so its lookups have nowhere to get a substitute from.
constexpr SPlugInSpec kSpec{0, FourCC("prod"), FourCC("typA"), FourCC("Manu"), 0};

// An input that notes its number when it goes.
class NotingInput : public CPlugInInput {
 public:
  NotingInput(CPlugIn* owner, std::int32_t number, std::shared_ptr<std::vector<std::int32_t>> gone)
      : CPlugInInput(owner, number), m_gone(std::move(gone)) {}
  // GetNumber is still usable here because the base part of the port is destroyed after this body.
  // The order of the noted numbers is the order of deletion.
  ~NotingInput() override { m_gone->push_back(GetNumber()); }

 private:
  // Shared, since the plug-in's own ports go after the plug-in's members.
  std::shared_ptr<std::vector<std::int32_t>> m_gone;
};

// A plug-in steered through public fields: canChange and failAt decide how port counts may change,
// while answer, name and calls serve the broadcast tests.
class TestPlugIn : public CPlugIn {
 public:
  using CPlugIn::CPlugIn;

  bool CanChangeInputs() override { return canChange; }
  bool CanChangeOutputs() override { return canChange; }
  CPlugInPort* CreateInput(std::int32_t number) override {
    // Returning null makes the port count change end with -9013. Port numbers start at 1, so the
    // initial failAt of 0 matches none of them.
    return number == failAt ? nullptr : new NotingInput(this, number, goneInputs);
  }
  CPlugInPort* CreateOutput(std::int32_t number) override {
    // Outputs come from the base class, since only inputs need to note their deletion.
    return number == failAt ? nullptr : CPlugIn::CreateOutput(number);
  }
  std::int32_t OnBroadcast1(std::int32_t value) override { return Note("1", value); }
  std::int32_t OnBroadcast2(std::int32_t value) override { return Note("2", value); }
  std::int32_t OnBroadcast3(std::int32_t value) override { return Note("3", value); }
  // Both arguments are folded into one logged number, so a broadcast of 2 and 3 is noted as
  // "4(5)".
  std::int32_t OnBroadcast4(std::int32_t first, std::int32_t second) override { return Note("4", first + second); }
  std::int32_t OnBroadcast5(std::uint8_t value) override { return Note("5", value); }
  std::int32_t OnBroadcast6(std::uint8_t value) override { return Note("6", value); }
  std::int32_t OnBroadcast7(std::uint8_t value) override { return Note("7", value); }
  void GiveUserInterface() { SetUserInterface(std::make_unique<CPlugInUserInterface>(this)); }

  bool canChange = true;
  std::int32_t failAt = 0;
  std::int32_t answer = 0;
  std::string name;
  // Several plug-ins can point to one vector, which then shows the calling order across all of
  // them. Null turns the logging off.
  std::vector<std::string>* calls = nullptr;
  std::shared_ptr<std::vector<std::int32_t>> goneInputs = std::make_shared<std::vector<std::int32_t>>();

 private:
  // Notes a call as name, broadcast and value, for example "a1:1(7)", and then hands back the
  // prepared answer whether or not the call was logged.
  std::int32_t Note(const char* broadcast, std::int32_t value) {
    if (calls) calls->push_back(name + ":" + broadcast + "(" + std::to_string(value) + ")");
    return answer;
  }
};

// A type whose ID, kind and creation result the tests choose. It relies on the base class for
// storing, finding and describing the plug-ins it makes.
class ModelTestType : public CPlugInType {
 public:
  ModelTestType(CPlugInGroup* group, std::uint32_t typeID) : CPlugInType(group), m_typeID(typeID) {}

  // The base class fills the whole record first, and only the type ID is replaced afterwards; the
  // other way round the base would overwrite it. A null record is passed through and returned.
  SPlugInSpec* GetSpec(SPlugInSpec* out) override {
    CPlugInType::GetSpec(out);
    if (out) out->typeID = m_typeID;
    return out;
  }
  std::int32_t GetKind() override { return kind; }
  CPlugIn* CreatePlugIn(std::int32_t* id) override {
    // Noted before the refusal check, so a failed creation also shows which manufacturer the group
    // had at that moment.
    manufacturerSeen = GetGroup()->GetManufacturerID();
    if (refuse) return nullptr;
    *id += idShift;
    // Nothing in this class assigns first, yet it holds the first plug-in after the first
    // creation: the constructor takes it by reference and fills it. Later plug-ins receive the
    // same pointer and report it in their spec.
    return new TestPlugIn(this, first);
  }

  std::int32_t kind = 3;
  bool refuse = false;
  // Added to the requested ID during creation, which shows that the type files the plug-in under
  // the ID handed back and not under the one asked for.
  std::int32_t idShift = 0;
  std::uint32_t manufacturerSeen = 0;
  CPlugIn* first = nullptr;

 private:
  std::uint32_t m_typeID;
};

// The shared end check for all model tests. It runs after the test body has returned, when the
// body's local plug-ins, ports and groups have already been destroyed.
class PlugInModelTest : public ModelHostFixture {
 protected:
  void TearDown() override {
    // Every object left the host as it went, and nothing was described out of turn.
    EXPECT_EQ(service.RegisteredCount(), 0);
    // Checked before the base class tears down, while the service still holds this test's counts.
    EXPECT_EQ(service.Misuse(), 0);
    ModelHostFixture::TearDown();
  }

  // Returns copies in the order the service received them, so front() is the object's first
  // description and back() its latest.
  std::vector<rtashost::Description> DescriptionsOf(const void* object) const {
    std::vector<rtashost::Description> found;
    for (const auto& d : service.Descriptions()) {
      if (d.object == object) found.push_back(d);
    }
    return found;
  }
};

}  // namespace

// Number 0 asks for the next free number, so three inputs get 1, 2 and 3, while an explicit 7 is
// kept. Lookups go by position in the owner's list, not by that number. Ports still alive at the
// end are deleted by the plug-in.
TEST_F(PlugInModelTest, PortsTakeTheirNumberJoinTheirOwnerAndDescribeThemselves) {
  TestPlugIn plugIn(kSpec);
  auto* one = new CPlugInInput(&plugIn, 0);
  auto* two = new CPlugInInput(&plugIn, 0);
  auto* three = new CPlugInInput(&plugIn, 0);
  EXPECT_EQ(one->GetNumber(), 1);
  EXPECT_EQ(two->GetNumber(), 2);
  EXPECT_EQ(three->GetNumber(), 3);
  EXPECT_EQ(plugIn.GetNumInputs(), 3);
  EXPECT_EQ(plugIn.GetInput(2), two);
  EXPECT_EQ(service.KindOf(two), plugin_kind::kInput);
  auto* out1 = new CPlugInOutput(&plugIn, 0);
  auto* out7 = new CPlugInOutput(&plugIn, 7);
  EXPECT_EQ(service.KindOf(out7), plugin_kind::kOutput);
  EXPECT_EQ(out7->GetNumber(), 7);
  EXPECT_EQ(plugIn.GetNumOutputs(), 2);
  delete out1;
  EXPECT_EQ(plugIn.GetNumOutputs(), 1);
  // The output numbered 7 is found at position 1 once the one before it has gone.
  EXPECT_EQ(plugIn.GetOutput(1), out7);
  EXPECT_EQ(service.KindOf(out1), 0);

  two->DescribeToHost();
  // After the leading 1 come the owner's address and the port's own number.
  EXPECT_EQ(DescriptionsOf(two).back().words, (Words{1, W(&plugIn), 2}));
  delete two;
  // The third input moves up to position 2 but keeps its number 3, so position and number differ
  // from here on.
  EXPECT_EQ(plugIn.GetInput(2), three);
}

TEST_F(PlugInModelTest, PortBuffersOnARealPortAndTheDefaultPortsRefusals) {
  TestPlugIn plugIn(kSpec);
  // A port on the stack must be declared after its plug-in. It is then destroyed first and leaves
  // the owner's list, so the plug-in does not try to delete it.
  CPlugInInput port(&plugIn, 1);
  // The substitute knows its owner but neither joins the owner's port list nor registers with the
  // host, as the last two checks of this test show.
  CDefaultPlugInPort substitute(&plugIn);
  float buffer[4];
  EXPECT_TRUE(port.IsRealPort());
  EXPECT_FALSE(port.HasBuffer());
  EXPECT_EQ(port.SetBuffer(buffer), 0);
  EXPECT_TRUE(port.HasBuffer());
  EXPECT_EQ(port.GetBuffer(), buffer);
  std::int32_t first = 5, second = 6;
  // The base port refuses with -9007 but still sets both results to 0, and it accepts null for
  // either of them.
  EXPECT_EQ(port.GetBufferInfo(&first, &second), -9007);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(port.GetBufferInfo(nullptr, nullptr), -9007);
  EXPECT_EQ(port.ClearBuffer(), 0);
  EXPECT_FALSE(port.HasBuffer());

  EXPECT_FALSE(substitute.IsRealPort());
  // The substitute claims to have a buffer although GetBuffer returns null, so HasBuffer alone
  // does not promise a usable pointer.
  EXPECT_TRUE(substitute.HasBuffer());
  EXPECT_EQ(substitute.GetNumber(), 0);
  EXPECT_EQ(substitute.SetBuffer(buffer), -7106);
  EXPECT_EQ(substitute.GetBuffer(), nullptr);
  EXPECT_EQ(substitute.ClearBuffer(), -7106);
  first = 5;
  EXPECT_EQ(substitute.GetBufferInfo(&first, &second), -7106);
  // Unlike the real port, the substitute leaves the caller's values alone: the 5 set just before
  // is still there.
  EXPECT_EQ(first, 5);
  EXPECT_EQ(plugIn.GetNumInputs(), 1);
  EXPECT_EQ(service.KindOf(&substitute), 0);
}

// A control joins its plug-in on construction and leaves it on deletion. In between, the defaults
// of its text, range and kind calls are checked, including null for the optional results.
TEST_F(PlugInModelTest, ControlsJoinTheirOwnerAndAnswerTheFittingName) {
  TestPlugIn plugIn(kSpec);
  auto* control = new CSNPlugInControl(&plugIn);
  EXPECT_EQ(service.KindOf(control), plugin_kind::kControl);
  EXPECT_EQ(plugIn.GetNumControls(), 1);
  EXPECT_EQ(plugIn.GetControl(1), control);
  AddName(control->NameList(), "Gain");
  AddName(control->NameList(), "G");
  char text[32];
  // The limit is 2 characters. "Gain" needs 4 and "G" needs 1, so the short name is the one that
  // fits.
  SPlugInName narrow(text, 2);
  control->GetName(narrow);
  EXPECT_STREQ(text, "G");
  SPlugInName wide;
  std::int32_t flag = 9;
  control->GetNameAndFlag(wide, &flag);
  EXPECT_STREQ(wide.text, "Gain");
  // The flag went in as 9, so the 0 proves that the call writes it.
  EXPECT_EQ(flag, 0);
  control->GetNameAndFlag(wide, nullptr);
  control->GetValueText(wide);
  EXPECT_STREQ(wide.text, "0");
  control->GetUnitText(wide);
  EXPECT_STREQ(wide.text, "");
  std::int32_t low = 1, high = 2;
  control->GetRange(&low, &high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 0);
  control->GetRange(nullptr, nullptr);
  EXPECT_EQ(control->GetKind(), 3);
  delete control;
  EXPECT_EQ(plugIn.GetNumControls(), 0);
}

TEST_F(PlugInModelTest, AWorkerDescribesItsRoutineSetsAndName) {
  TestPlugIn plugIn(kSpec);
  // The unary plus turns the lambda into a plain function pointer, whose address can be compared
  // with the recorded word.
  auto routine = +[](std::uintptr_t*, SRenderContext*) {};
  // Kept in a variable because the description carries the address of the text, not its
  // characters. The comparison needs the very same pointer.
  const char* name = "Worker name";
  CPlugInWorker worker(&plugIn, routine, name);
  EXPECT_EQ(service.KindOf(&worker), plugin_kind::kWorker);
  // Sets count their elements from 1.
  EXPECT_EQ(plugIn.WorkerSet().ElementAt(1), &worker);
  CPlugInData data;
  CPlugInInput in(&plugIn, 1);
  CPlugInOutput out1(&plugIn, 1);
  CPlugInOutput out2(&plugIn, 2);
  int other = 0;
  // The sets only borrow their elements: everything added here lives on the stack and is destroyed
  // by the test itself.
  worker.DataSet().Add(&data);
  worker.InputSet().Add(&in);
  // Output 2 goes in before output 1 to show that a set keeps the order of adding and does not
  // sort by port number.
  worker.OutputSet().Add(&out2);
  worker.OutputSet().Add(&out1);
  worker.OtherSet().Add(&other);
  worker.DescribeToHost();
  // The words are 1, the routine and 4 for the four sets, then the sets in the order data, input,
  // output, other, each as a count followed by its addresses. The outputs therefore read 2, out2,
  // out1. The name's address comes last.
  EXPECT_EQ(DescriptionsOf(&worker).back().words, (Words{1, W(reinterpret_cast<const void*>(routine)), 4, 1, W(&data),
                                                         1, W(&in), 2, W(&out2), W(&out1), 1, W(&other), W(name)}));
}

TEST_F(PlugInModelTest, APlugInDescribesItsPartsInOneBatchThenItself) {
  // The five values differ from one another, so a swapped field would show. The negative status
  // also tests how a 32-bit value is widened to a word.
  TestPlugIn plugIn(SPlugInSpec{-2, FourCC("prod"), FourCC("typA"), 0x11223344, 0x55});
  plugIn.name = "p";
  CPlugInInput in(&plugIn, 1);
  CPlugInOutput out(&plugIn, 1);
  // A worker without a routine is accepted and described like any other.
  CPlugInWorker worker(&plugIn, nullptr, "w");
  CPlugInWorker second(&plugIn, nullptr, "x");
  CPlugInData data;
  std::int32_t field;
  data.AddLongField(&field);
  worker.DataSet().Add(&data);
  second.DataSet().Add(&data);
  service.BeginCapture();
  EXPECT_EQ(plugIn.DescribeToHost(), 0);

  const auto& log = service.Descriptions();
  // An assertion and not an expectation, because the checks below index the log up to entry 7. The
  // eight entries are three for the plug-in itself and five for its parts: two ports, two workers
  // and one data structure.
  ASSERT_EQ(log.size(), 8u);
  std::vector<const void*> order;
  for (const auto& d : log) order.push_back(d.object);
  // A data structure two workers share is described once.
  EXPECT_EQ(order, (std::vector<const void*>{&plugIn, &in, &out, &worker, &second, &data, &plugIn, &plugIn}));
  // The single word 2 opens the batch, and the single word 3 in the last entry closes it.
  EXPECT_EQ(log[0].words, Words{2});
  // The status is sign-extended, so -2 fills the upper half of a 64-bit word with ones. After the
  // five spec values come inputs, outputs and workers, each as a count and its addresses. The data
  // structure is absent, since it belongs to the workers.
  EXPECT_EQ(log[6].words, (Words{1, static_cast<std::uintptr_t>(std::intptr_t{-2}), FourCC("prod"), FourCC("typA"),
                                 0x11223344, 0x55, 1, W(&in), 1, W(&out), 2, W(&worker), W(&second)}));
  EXPECT_EQ(log[7].words, Words{3});
}

// Follows one worker from its sets into what the host would use for rendering: the routine, the
// shared buffer of its data structure, and the port numbers.
TEST_F(PlugInModelTest, TheHostCapturesTheWorkerRoutineRenderRecordAndPorts) {
  TestPlugIn plugIn(kSpec);
  auto routine = +[](std::uintptr_t*, SRenderContext*) {};
  CPlugInWorker worker(&plugIn, routine, "w");
  CPlugInInput in1(&plugIn, 1);
  CPlugInInput side(&plugIn, 3);
  // Asks for the next free number and gets 1, which is the output number expected in the capture.
  CPlugInOutput out(&plugIn, 0);
  worker.InputSet().Add(&in1);
  worker.InputSet().Add(&side);
  worker.OutputSet().Add(&out);
  CPlugInData record;
  std::int32_t count;
  // The first field's offset is not wanted, hence null. The second call stores the offset of its
  // field in count, which both SetLong and the raw read below depend on.
  record.AddPointerField(nullptr).AddLongField(&count);
  record.SetLong(count, 2);
  worker.DataSet().Add(&record);
  service.BeginCapture();
  plugIn.DescribeToHost();
  rtashost::WorkerCapture capture = service.Capture();
  EXPECT_EQ(capture.worker, &worker);
  EXPECT_EQ(capture.routine, routine);
  EXPECT_EQ(capture.renderRecord, record.GetSharedBuffer());
  EXPECT_EQ(capture.renderRecordSize, record.GetSize());
  // The ports are captured by their own numbers: the second input has number 3 although it stands
  // at position 2.
  EXPECT_EQ(capture.inputNumbers, (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(capture.outputNumbers, (std::vector<std::int32_t>{1}));
  std::int32_t value;
  // Reads the value straight from the captured buffer at the field's offset, which shows that the
  // host sees the same memory SetLong wrote to. Copying the bytes avoids relying on their
  // alignment.
  std::memcpy(&value, static_cast<std::uint8_t*>(capture.renderRecord) + count, sizeof value);
  EXPECT_EQ(value, 2);
}

TEST_F(PlugInModelTest, ShrinkingInputsDeletesFromTheTopAndLeavesOutputs) {
  TestPlugIn plugIn(kSpec);
  EXPECT_EQ(plugIn.SetNumInputs(2), 0);
  EXPECT_EQ(plugIn.SetNumOutputs(1), 0);
  CPlugInPort* output = plugIn.GetOutput(1);
  EXPECT_EQ(plugIn.GetInput(2)->GetNumber(), 2);
  EXPECT_EQ(plugIn.SetNumInputs(0), 0);
  // The highest input goes first, so the remaining ones keep contiguous numbers during the shrink.
  EXPECT_EQ(*plugIn.goneInputs, (std::vector<std::int32_t>{2, 1}));
  EXPECT_EQ(plugIn.GetNumInputs(), 0);
  EXPECT_EQ(plugIn.GetNumOutputs(), 1);
  EXPECT_EQ(plugIn.GetOutput(1), output);
  // Each change announced the new layout, ending with the plug-in's own words.
  EXPECT_EQ(DescriptionsOf(&plugIn).size(), 9u);
  // Entries 6 to 8 belong to the third change, and 7 is its record. It ends with 0 inputs, then 1
  // output with its address, then 0 workers.
  EXPECT_EQ(DescriptionsOf(&plugIn)[7].words,
            (Words{1, 0, FourCC("prod"), FourCC("typA"), FourCC("Manu"), 0, 0, 1, W(output), 0}));
}

TEST_F(PlugInModelTest, PortCountChangesThatAreNotAllowedOrNotPossible) {
  TestPlugIn plugIn(kSpec);
  plugIn.SetNumInputs(1);
  plugIn.canChange = false;
  std::size_t described = service.Descriptions().size();
  // Asking for the count the plug-in already has succeeds even when changes are forbidden, and the
  // layout is described again.
  EXPECT_EQ(plugIn.SetNumInputs(1), 0);
  EXPECT_GT(service.Descriptions().size(), described);
  // Inputs and outputs refuse with different codes, -7152 and -7153.
  EXPECT_EQ(plugIn.SetNumInputs(2), -7152);
  EXPECT_EQ(plugIn.SetNumOutputs(1), -7153);
  EXPECT_EQ(plugIn.SetNumOutputs(0), 0);
  described = service.Descriptions().size();
  // A negative count is reported as success but changes nothing and sends no description.
  EXPECT_EQ(plugIn.SetNumInputs(-1), 0);
  EXPECT_EQ(service.Descriptions().size(), described);
  EXPECT_EQ(plugIn.GetNumInputs(), 1);

  plugIn.canChange = true;
  plugIn.failAt = 3;
  // Growing from 1 to 4 makes input 2 and then fails at number 3. Ports made before the failure
  // stay, so the count is 2 and a caller must read it again after -9013.
  EXPECT_EQ(plugIn.SetNumInputs(4), -9013);
  EXPECT_EQ(plugIn.GetNumInputs(), 2);
  EXPECT_EQ(plugIn.SetNumOutputs(5), -9013);
  EXPECT_EQ(plugIn.GetNumOutputs(), 2);
}

TEST_F(PlugInModelTest, PortsMadeForAPlugInGoWithIt) {
  auto plugIn = std::make_unique<TestPlugIn>(kSpec);
  plugIn->SetNumInputs(2);
  plugIn->SetNumOutputs(3);
  plugIn.reset();
  // Two inputs, three outputs and the plug-in itself make six.
  EXPECT_EQ(service.UnregisterCalls(), 6);
}

// A failed lookup normally answers with a substitute taken from the type. Without a type it raises
// -9060 instead.
TEST_F(PlugInModelTest, APlugInWithoutATypeHasNoSubstitutes) {
  TestPlugIn plugIn(kSpec);
  EXPECT_EQ(service.KindOf(&plugIn), plugin_kind::kPlugIn);
  EXPECT_EQ(ModelCodeOf([&] { plugIn.GetDefaultPort(); }), -9060);
  EXPECT_EQ(ModelCodeOf([&] { plugIn.GetInput(1); }), -9060);
  EXPECT_EQ(ModelCodeOf([&] { plugIn.GetOutput(0); }), -9060);
  EXPECT_EQ(ModelCodeOf([&] { plugIn.GetControl(1); }), -9060);
  EXPECT_EQ(ModelCodeOf([&] { plugIn.GetUserInterface(); }), -9060);
  plugIn.GiveUserInterface();
  // Once the plug-in owns a user interface, the lookup no longer needs the type.
  EXPECT_EQ(plugIn.GetUserInterface()->GetOwner(), &plugIn);
}

TEST_F(PlugInModelTest, SmallAnswersOfThePlugIn) {
  TestPlugIn plugIn(kSpec);
  SPlugInSpec spec{};
  EXPECT_EQ(plugIn.GetSpec(&spec), &spec);
  EXPECT_EQ(std::memcmp(&spec, &kSpec, sizeof spec), 0);
  EXPECT_EQ(plugIn.GetTypeCode(), FourCC("    "));
  std::int32_t feature = 4;
  // The call refuses, yet it still clears the result: the 4 becomes 0.
  EXPECT_EQ(plugIn.GetFeature(&feature), -7026);
  EXPECT_EQ(feature, 0);
  SFicPlugInSpec record;
  // A non-zero pattern makes untouched bytes distinguishable from cleared ones.
  std::memset(&record, 0xAB, sizeof record);
  EXPECT_EQ(plugIn.ClearInfo(&record), 0);
  for (std::size_t i = 0; i < sizeof record; ++i) {
    // The first 32 bytes must survive and everything after them must be zero. The offset is
    // printed when a byte is wrong.
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(&record)[i], i < 32 ? 0xAB : 0) << i;
  }
  // The qualified call goes past the override in TestPlugIn and reaches the base answer, which is
  // to refuse changes.
  EXPECT_FALSE(static_cast<CPlugIn&>(plugIn).CPlugIn::CanChangeInputs());
  EXPECT_FALSE(static_cast<CPlugIn&>(plugIn).CPlugIn::CanChangeOutputs());
}

// Takes one type through its plug-ins' whole life: an unknown ID, adding, a duplicate, a changed
// ID, a refused creation and removal. Finding does not return null; an ID that is not there yields
// the default plug-in.
TEST_F(PlugInModelTest, TypesFindAddAndRemovePlugIns) {
  CPlugInGroup group(FourCC("Velm"));
  ModelTestType type(&group, FourCC("typA"));
  EXPECT_EQ(service.KindOf(&type), plugin_kind::kType);
  EXPECT_EQ(type.FindPlugIn(5), type.GetDefaultPlugIn());

  std::int32_t id = 5;
  service.BeginCapture();
  EXPECT_EQ(type.AddPlugIn(&id), 0);
  CPlugIn* plugIn = type.FindPlugIn(5);
  ASSERT_NE(plugIn, type.GetDefaultPlugIn());
  EXPECT_EQ(type.PlugInSet().ElementAt(1), plugIn);
  // Adding a plug-in also describes it to the host, from the opening word 2 to the closing word 3.
  EXPECT_EQ(DescriptionsOf(plugIn).front().words, Words{2});
  EXPECT_EQ(DescriptionsOf(plugIn).back().words, Words{3});
  // Made through its type: the type's record, with the first plug-in in the fifth word.
  SPlugInSpec spec{};
  plugIn->GetSpec(&spec);
  EXPECT_EQ(spec.status, -7055);
  EXPECT_EQ(spec.typeID, FourCC("typA"));
  EXPECT_EQ(spec.manufacturerID, FourCC("Velm"));
  EXPECT_EQ(spec.firstPlugIn, W(plugIn));
  EXPECT_EQ(type.first, plugIn);

  // ID 5 is already taken, which is refused with -7126.
  EXPECT_EQ(type.AddPlugIn(&id), -7126);
  type.idShift = 1;
  id = 6;
  EXPECT_EQ(type.AddPlugIn(&id), 0);
  // The request was for 6 and the type shifted it by 1, so the plug-in is found under 7.
  EXPECT_EQ(id, 7);
  SPlugInSpec secondSpec{};
  type.FindPlugIn(7)->GetSpec(&secondSpec);
  // The second plug-in names the first one, not itself.
  EXPECT_EQ(secondSpec.firstPlugIn, W(plugIn));

  type.refuse = true;
  id = 9;
  EXPECT_EQ(type.AddPlugIn(&id), -9013);
  // A failed creation clears the caller's ID, so the 9 cannot be mistaken for a plug-in that
  // exists.
  EXPECT_EQ(id, 0);
  EXPECT_EQ(type.AddPlugIn(nullptr), -9013);

  EXPECT_EQ(type.RemovePlugIn(9), -7001);
  EXPECT_EQ(type.RemovePlugIn(5), 0);
  EXPECT_EQ(service.KindOf(plugIn), 0);
  EXPECT_EQ(type.FindPlugIn(5), type.GetDefaultPlugIn());
  EXPECT_EQ(type.RemovePlugIn(5), -7001);
  // Only the plug-in with ID 7 is left.
  EXPECT_EQ(type.PlugInSet().GetCount(), 1);
}

// The group's manufacturer is replaced only for the duration of the request. It must be put back
// on all three ways out: success, a duplicate ID and a refused creation.
TEST_F(PlugInModelTest, AddingForAnotherManufacturerRestoresTheGroups) {
  CPlugInGroup group(FourCC("Velm"));
  ModelTestType type(&group, FourCC("typA"));
  EXPECT_EQ(type.AddPlugInFor(SPlugInRequest{3, FourCC("Othr")}), 0);
  EXPECT_EQ(type.manufacturerSeen, FourCC("Othr"));
  EXPECT_EQ(group.GetManufacturerID(), FourCC("Velm"));
  EXPECT_EQ(type.AddPlugInFor(SPlugInRequest{3, FourCC("Thrd")}), -7126);
  EXPECT_EQ(group.GetManufacturerID(), FourCC("Velm"));
  type.refuse = true;
  EXPECT_EQ(type.AddPlugInFor(SPlugInRequest{4, FourCC("Thrd")}), -9013);
  // The creation did run under the requested manufacturer, although it returned nothing.
  EXPECT_EQ(type.manufacturerSeen, FourCC("Thrd"));
  EXPECT_EQ(group.GetManufacturerID(), FourCC("Velm"));
}

TEST_F(PlugInModelTest, SubstitutesOfATypeAndItsDefaultPlugIn) {
  CPlugInGroup group(FourCC("Velm"));
  ModelTestType type(&group, FourCC("typA"));
  CPlugIn* substitute = type.GetDefaultPlugIn();
  EXPECT_EQ(substitute->GetType(), &type);
  EXPECT_EQ(substitute->GetNumInputs(), 0);
  EXPECT_EQ(substitute->GetNumOutputs(), 0);
  EXPECT_EQ(substitute->SetNumInputs(1), -7026);
  // Even the count it already has is refused, whereas a real plug-in accepts an unchanged count.
  EXPECT_EQ(substitute->SetNumOutputs(0), -7026);
  EXPECT_EQ(substitute->OnBroadcast1(0), -7026);
  EXPECT_EQ(substitute->OnBroadcast4(0, 0), -7026);
  EXPECT_EQ(substitute->OnBroadcast7(0), -7026);
  // The default plug-in belongs to a type, so its lookups reach that type's substitutes and do not
  // raise an error.
  EXPECT_EQ(substitute->GetInput(1), type.GetDefaultPort());
  EXPECT_FALSE(type.GetDefaultPort()->IsRealPort());
  EXPECT_EQ(type.GetDefaultPort()->GetOwner(), substitute);
  EXPECT_EQ(type.GetDefaultControl()->GetOwner(), substitute);
  EXPECT_EQ(type.GetDefaultUserInterface()->GetOwner(), substitute);
  EXPECT_EQ(substitute->GetUserInterface(), type.GetDefaultUserInterface());

  CPlugInType* defaultType = group.GetDefaultType();
  std::int32_t id = 1;
  // The default type takes no plug-ins: adding and removing both answer -7055.
  EXPECT_EQ(defaultType->AddPlugIn(&id), -7055);
  EXPECT_EQ(defaultType->RemovePlugIn(1), -7055);
  EXPECT_EQ(defaultType->CreatePlugIn(&id), nullptr);
  EXPECT_EQ(defaultType->GetKind(), 3);
}

TEST_F(PlugInModelTest, TheGroupsDefaultTypeSeesTheManufacturer) {
  CPlugInGroup group(FourCC("Velm"));
  EXPECT_EQ(service.KindOf(&group), plugin_kind::kGroup);
  SPlugInSpec spec{};
  group.GetDefaultType()->GetDefaultPlugIn()->GetSpec(&spec);
  EXPECT_EQ(spec.status, -7055);
  EXPECT_EQ(spec.productID, FourCC("    "));
  EXPECT_EQ(spec.typeID, FourCC("    "));
  // The manufacturer comes from the group, while product and type stay at four spaces.
  EXPECT_EQ(spec.manufacturerID, FourCC("Velm"));
  EXPECT_EQ(spec.firstPlugIn, 0u);
}

TEST_F(PlugInModelTest, GroupFindsSelectsAndNames) {
  CPlugInGroup group(FourCC("Velm"));
  ModelTestType a(&group, FourCC("typA"));
  ModelTestType b(&group, FourCC("typB"));
  // Shares its ID with b on purpose: a lookup by ID must return the one added first.
  ModelTestType c(&group, FourCC("typB"));
  b.kind = 1;
  group.TypeSet().Add(&a);
  group.TypeSet().Add(&b);
  group.TypeSet().Add(&c);
  EXPECT_EQ(group.FindType(FourCC("typB")), &b);
  EXPECT_EQ(group.FindType(FourCC("none")), group.GetDefaultType());
  std::int32_t id = 4;
  a.AddPlugIn(&id);
  EXPECT_EQ(group.FindPlugIn(FourCC("typA"), 4), a.FindPlugIn(4));
  EXPECT_EQ(group.FindPlugIn(FourCC("none"), 4), group.GetDefaultType()->GetDefaultPlugIn());

  EXPECT_EQ(group.GetNumSelectedTypes(), 0);
  SPlugInSpec spec{};
  // Nothing is selected yet, so position 1 falls back to the default type's record, recognisable
  // by its blank type ID.
  EXPECT_EQ(group.GetSelectedTypeSpec(&spec, 1), &spec);
  EXPECT_EQ(spec.typeID, FourCC("    "));
  EXPECT_EQ(group.SelectTypesOfKind(3), 0);
  // Repeating a selection adds nothing twice. The count stays at 2, for a and c, which have kind
  // 3.
  EXPECT_EQ(group.SelectTypesOfKind(3), 0);
  EXPECT_EQ(group.GetNumSelectedTypes(), 2);
  // Positions count from 1, so 2 is the second selected type, c.
  group.GetSelectedTypeSpec(&spec, 2);
  EXPECT_EQ(spec.typeID, FourCC("typB"));
  group.SelectTypesOfKind(1);
  // A further selection adds to the earlier one: b joins a and c.
  EXPECT_EQ(group.GetNumSelectedTypes(), 3);

  char text[6];
  // The limit leaves out the terminating zero, so 5 characters fill the 6-byte buffer exactly. The
  // longer manufacturer name is cut to that length.
  SPlugInName shortName(text, 5);
  group.GetManufacturerName(shortName);
  EXPECT_STREQ(text, "Velma");
  SPlugInName name;
  group.GetManufacturerName(name);
  EXPECT_STREQ(name.text, "Velmar Inc.");
  AddName(group.NameList(), "Group");
  group.GetName(name);
  EXPECT_STREQ(name.text, "Group");
  AddName(a.NameList(), "Type A");
  a.GetName(name);
  EXPECT_STREQ(name.text, "Type A");
  group.SetManufacturerID(FourCC("Next"));
  EXPECT_EQ(group.GetManufacturerID(), FourCC("Next"));
}

TEST_F(PlugInModelTest, BroadcastsStopAtTheFirstAnswerWithNonZeroLowBits) {
  CPlugInGroup group(FourCC("Velm"));
  ModelTestType a(&group, FourCC("typA"));
  ModelTestType b(&group, FourCC("typB"));
  group.TypeSet().Add(&a);
  group.TypeSet().Add(&b);
  std::vector<std::string> calls;
  std::vector<TestPlugIn*> plugIns;
  // The pairs are copied, which gives each round its own writable ID to pass to AddPlugIn.
  for (auto [type, id] : {std::pair{&a, 1}, std::pair{&a, 2}, std::pair{&b, 1}}) {
    type->AddPlugIn(&id);
    // The cast holds because ModelTestType makes only TestPlugIn objects and the ID has just been
    // added.
    auto* plugIn = static_cast<TestPlugIn*>(type->FindPlugIn(id));
    plugIn->name = std::string(type == &a ? "a" : "b") + std::to_string(id);
    plugIn->calls = &calls;
    plugIns.push_back(plugIn);
  }

  // Only the low 16 bits decide. They are zero in 0x10000, so the broadcast goes on to b1 and ends
  // with 0.
  plugIns[1]->answer = 0x10000;
  EXPECT_EQ(group.Broadcast1(7), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1:1(7)", "a2:1(7)", "b1:1(7)"}));

  calls.clear();
  // The low half of -7000 is 0xE4A8, which is not zero, so b1 is not called and the whole value is
  // returned.
  plugIns[1]->answer = -7000;
  EXPECT_EQ(group.Broadcast2(8), -7000);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1:2(8)", "a2:2(8)"}));

  calls.clear();
  plugIns[1]->answer = 0;
  plugIns[2]->answer = 0x1FFFF;
  EXPECT_EQ(group.Broadcast3(1), 0x1FFFF);
  // Broadcast4 returns just the low half as a signed 16-bit value, so 0x1FFFF becomes 0xFFFF,
  // which is -1. The other broadcasts tested with this answer return it in full.
  EXPECT_EQ(group.Broadcast4(2, 3), -1);
  EXPECT_EQ(group.Broadcast5(200), 0x1FFFF);
  EXPECT_EQ(group.Broadcast6(0), 0x1FFFF);
  EXPECT_EQ(group.Broadcast7(1), 0x1FFFF);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1:3(1)", "a2:3(1)", "b1:3(1)", "a1:4(5)", "a2:4(5)", "b1:4(5)",
                                             "a1:5(200)", "a2:5(200)", "b1:5(200)", "a1:6(0)", "a2:6(0)", "b1:6(0)",
                                             "a1:7(1)", "a2:7(1)", "b1:7(1)"}));
  plugIns[2]->answer = 0;
  EXPECT_EQ(group.Broadcast4(0, 0), 0);
}

// Calls each listed entry once on the normal object and once on its substitute, and compares the
// two results with the table.
TEST_F(PlugInModelTest, UnnamedEntriesOfPortsControlsAndUserInterfaces) {
  TestPlugIn plugIn(kSpec);
  CPlugInOutput port(&plugIn, 1);
  CDefaultPlugInPort substitutePort(&plugIn);
  CSNPlugInControl control(&plugIn);
  CDefaultPlugInControl substituteControl(&plugIn);
  CPlugInUserInterface ui(&plugIn);
  CDefaultPlugInUserInterface substituteUi(&plugIn);
  struct Row {
    const char* entry;
    std::function<std::intptr_t(bool substitute)> call;
    std::intptr_t base;
    std::intptr_t substitute;
  };
  // The cast is needed because the two port classes share only a base, so the conditional has no
  // common type by itself. In the two lambdas below, the substitute derives from the other class.
  auto P = [&](bool s) -> CPlugInPort& { return s ? static_cast<CPlugInPort&>(substitutePort) : port; };
  auto C = [&](bool s) -> CSNPlugInControl& { return s ? substituteControl : control; };
  auto U = [&](bool s) -> CPlugInUserInterface& { return s ? substituteUi : ui; };
  const std::vector<Row> rows = {
      {"port 6", [&](bool s) { return P(s).Slot6(); }, 0, 0},
      {"port 7", [&](bool s) { return P(s).Slot7(1); }, -9007, -7106},
      {"port 8", [&](bool s) { return P(s).Slot8(1); }, -9007, -7106},
      {"port 9", [&](bool s) { return P(s).Slot9(1); }, -9007, -9007},
      {"port 13", [&](bool s) { return P(s).Slot13(1); }, -9007, -9007},
      {"port 14", [&](bool s) { return P(s).Slot14(); }, 0, 0},
      {"control 2", [&](bool s) { return C(s).Slot2(); }, 0, 0},
      {"control 4", [&](bool s) { return C(s).Slot4(1); }, -9007, -7300},
      {"control 7", [&](bool s) { return C(s).Slot7(1); }, -9007, -7300},
      {"control 8", [&](bool s) { return std::intptr_t{C(s).Slot8()}; }, 0, 0},
      {"control 9", [&](bool s) { return C(s).Slot9(1); }, -9007, -7300},
      {"control 13", [&](bool s) { return C(s).Slot13(); }, 0, 0},
      {"control 18", [&](bool s) { return C(s).Slot18(); }, 1, 1},
      {"control 19", [&](bool s) { return C(s).Slot19(); }, 0, 0},
      {"control 21", [&](bool s) { return C(s).Slot21(1, 2); }, -9007, -7300},
      {"ui 1", [&](bool s) { return U(s).Slot1(); }, -9007, -7026},
      {"ui 2 null", [&](bool s) { return U(s).Slot2(nullptr); }, -9007, -7026},
      {"ui 3", [&](bool s) { return U(s).Slot3(); }, -9007, -7026},
      {"ui 4", [&](bool s) { return U(s).Slot4(); }, 0, 0},
      {"ui 5", [&](bool s) { return U(s).Slot5(1); }, -9007, -7026},
      {"ui 8", [&](bool s) { return U(s).Slot8(1); }, -9007, -7026},
      {"ui 9", [&](bool s) { return U(s).Slot9(); }, -9007, -7026},
      {"ui 10", [&](bool s) { return U(s).Slot10(); }, -9007, -7026},
      {"ui 11", [&](bool s) { return U(s).Slot11(1, 2); }, -9007, -9007},
      {"ui 12", [&](bool s) { return U(s).Slot12(1, 2, 3, 4); }, -9007, -9007},
      {"ui 13", [&](bool s) { return std::intptr_t{U(s).Slot13(1, 2)}; }, 0, 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.call(false), row.base) << row.entry;
    EXPECT_EQ(row.call(true), row.substitute) << row.entry << " (substitute)";
  }
  // Repeats entry 2 with a real pointer, since the table covers only null. The flag is cleared by
  // both forms, whatever status they return.
  for (CPlugInUserInterface* form : {&ui, static_cast<CPlugInUserInterface*>(&substituteUi)}) {
    std::uint8_t flag = 1;
    form->Slot2(&flag);
    EXPECT_EQ(flag, 0);
  }
}

TEST_F(PlugInModelTest, UnnamedEntriesOfPlugInsTypesGroupsAndStructures) {
  CPlugInGroup group(FourCC("Velm"));
  ModelTestType type(&group, FourCC("typA"));
  // Given both a record and a type, but not added to the type's set. Being declared after the
  // type, it is destroyed before it.
  TestPlugIn plugIn(kSpec, &type);
  CPlugIn& substitute = *type.GetDefaultPlugIn();
  struct Row {
    const char* entry;
    std::function<std::intptr_t(CPlugIn&)> call;
    std::intptr_t base;
    std::intptr_t substitute;
  };
  // The wide argument of entry 31 does not fit in 32 bits, so it would come back changed if the
  // entry cut it on the way.
  const std::vector<Row> rows = {
      {"11", [](CPlugIn& p) { return p.Slot11(); }, 0, 0},
      {"12", [](CPlugIn& p) { return p.Slot12(5); }, 0, 0},
      {"15", [](CPlugIn& p) { return p.Slot15(5); }, 0, 0},
      {"16", [](CPlugIn& p) { return p.Slot16(5, 6); }, 0, 0},
      {"17", [](CPlugIn& p) { return std::intptr_t{p.Slot17()}; }, 0, 0},
      {"24", [](CPlugIn& p) { return p.Slot24(); }, 0, 0},
      {"25", [](CPlugIn& p) { return p.Slot25(1, 2); }, -9007, -7026},
      {"26", [](CPlugIn& p) { return std::intptr_t{p.Slot26(1)}; }, 0, 0},
      {"27", [](CPlugIn& p) { return p.Slot27(1, 2); }, -9007, -7026},
      {"28", [](CPlugIn& p) { return std::intptr_t{p.Slot28(1)}; }, 0, 0},
      {"29", [](CPlugIn& p) { return p.Slot29(); }, -9007, -7026},
      {"30", [](CPlugIn& p) { return p.Slot30(1, 2); }, -9007, -7026},
      {"31", [](CPlugIn& p) { return p.Slot31(1, 0x123456789); }, 0x123456789, 0x123456789},
      {"32", [](CPlugIn& p) { return p.Slot32(1); }, -9007, -7026},
      {"34", [](CPlugIn& p) { return p.Slot34(1); }, -9007, -7026},
      {"36", [](CPlugIn& p) { return p.Slot36(); }, 0, 0},
      {"39", [](CPlugIn& p) { return p.Slot39(); }, 0, 0},
      {"41", [](CPlugIn& p) { return p.Slot41(); }, 0, 0},
      {"44", [](CPlugIn& p) { return p.Slot44(1); }, 0, 0},
      {"45", [](CPlugIn& p) { return p.Slot45(1, 2); }, -7157, -7026},
      {"46", [](CPlugIn& p) { return p.Slot46(1, 2); }, -7157, -7026},
      {"47", [](CPlugIn& p) { return std::intptr_t{p.Slot47(1)}; }, 0, 0},
      {"59", [](CPlugIn& p) { return p.Slot59(1); }, 0, 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.call(plugIn), row.base) << "plug-in entry " << row.entry;
    EXPECT_EQ(row.call(substitute), row.substitute) << "substitute entry " << row.entry;
  }
  // Results passed by pointer do not fit the table and are checked here for both forms. Each
  // starts as 7, so a 0 proves that it was written.
  for (CPlugIn* form : {static_cast<CPlugIn*>(&plugIn), &substitute}) {
    std::int32_t out = 7;
    EXPECT_EQ(form->Slot14(&out), 0);
    EXPECT_EQ(out, 0);
    out = 7;
    EXPECT_EQ(form->Slot57(1, 2, &out), 0);
    EXPECT_EQ(out, 0);
    out = 7;
    EXPECT_EQ(form->Slot58(1, 2, &out), 0);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(form->Slot58(1, 2, nullptr), 0);
    // These three entries share one signature and must empty the text, so it is filled with a
    // stale value first.
    for (auto slot : {&CPlugIn::Slot13, &CPlugIn::Slot35, &CPlugIn::Slot43}) {
      SPlugInName text;
      text.SetText("stale");
      (form->*slot)(text);
      EXPECT_STREQ(text.text, "");
    }
    // These entries return nothing. The test can only show that both forms accept the calls.
    form->Slot18();
    form->Slot19(1, 2, 3);
    form->Slot20(1);
    form->Slot21(1, 2, 3);
    form->Slot22();
    form->Slot23(1, 2);
    form->Slot40();
  }

  EXPECT_EQ(type.Slot4(), 0);
  EXPECT_FALSE(type.Slot6());
  std::int32_t out = 7;
  EXPECT_EQ(type.Slot8(1, &out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(group.Slot6(1, 2, 3), -7055);
  group.Slot8(1);
  out = 7;
  group.Slot12(&out);
  EXPECT_EQ(out, 0);
  group.Slot12(nullptr);
  EXPECT_EQ(group.Slot13(), 0);
  CSmartStructure structure;
  // The first argument comes back at full width, and the other two do not affect it.
  EXPECT_EQ(structure.Slot6(0x123456789, 2, 3), 0x123456789);
  structure.Slot11(1, 2);
  EXPECT_EQ(structure.GetSize(), 0);
}
