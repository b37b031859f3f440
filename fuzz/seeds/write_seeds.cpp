// Writes the seed inputs of the fuzz targets with the project's own writers:
// fuzz-write-seeds <corpus folder> [unit address]. Each target's seeds land in
// <corpus folder>/<target>/seed-<name>. The patch replies come from a simulated
// unit's patch service (default 127.0.0.250), the bitmaps from pelorin-bmpgen in the
// build's bin folder.
#include <arpa/inet.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "CPluginWrapper.h"
#include "SettingsChunk.h"
#include "CommandLine.h"
#include "ControlValues.h"
#include "Ctrl.h"
#include "CtrlButton.h"
#include "CtrlButtonStyle.h"
#include "CtrlClassView.h"
#include "CtrlComboBox.h"
#include "CtrlImageView.h"
#include "CtrlLabel.h"
#include "CtrlLabelStyle.h"
#include "CtrlLibrary.h"
#include "CtrlListBox.h"
#include "CtrlListBoxStyle.h"
#include "CtrlMenu.h"
#include "CtrlMenuItem.h"
#include "CtrlMenuItemStyle.h"
#include "CtrlPopUpMenu.h"
#include "CtrlPopUpMenuStyle.h"
#include "CtrlRoot.h"
#include "CtrlScrollPanel.h"
#include "CtrlSlider.h"
#include "CtrlSliderStyle.h"
#include "CtrlStyle.h"
#include "CtrlTableColumn.h"
#include "CtrlTableHeaderCell.h"
#include "CtrlTableView.h"
#include "CtrlTableViewStyle.h"
#include "CtrlTextBox.h"
#include "CtrlTextBoxStyle.h"
#include "CtrlView.h"
#include "FoundationLibrary.h"
#include "QuorvinXMLRPC.h"
#include "StreamPacket.h"
#include "VColour.h"
#include "VData.h"
#include "VDictionary.h"
#include "VGraph.h"
#include "VGraphEdge.h"
#include "VGraphNode.h"
#include "VImage.h"
#include "VImageIOTarga.h"
#include "VObjectArray.h"
#include "VRect.h"
#include "VString.h"
#include "VstHost.h"
#include "VValue.h"
#include "VXMLFile.h"
#include "codec/DatagramCodec.h"
#include "support/TestEffect.h"
#include "registry_store.h"
#include "sim/PatchService.h"
#include "win/types.h"

namespace fs = std::filesystem;

namespace {

// Each builder below makes sample inputs in memory or through a scratch file and hands the bytes
// to Save, which files them under this folder by target and seed name. main sets the folder before
// it calls a builder and initialises the foundation library before the builders that need its
// objects. Builders that can fail return a bool, which main gathers into the exit code. Where a
// target reads a leading selector byte, the builder puts it in front of the writer's bytes, so the
// two sides must agree on its meaning.
fs::path g_root;

// The target name becomes a folder and the seed name gets the "seed-" prefix, so
// Save("xmlrpc_reply", "ping", ...) writes xmlrpc_reply/seed-ping under the root. An existing seed
// of the same name is replaced, so two seeds of one target need different names.
void Save(const char* target, const char* name, const void* bytes, std::size_t size) {
  const fs::path folder = g_root / target;
  fs::create_directories(folder);
  std::ofstream out(folder / (std::string("seed-") + name), std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

void Save(const char* target, const char* name, const std::vector<std::uint8_t>& bytes) {
  Save(target, name, bytes.data(), bytes.size());
}

// Gives every hand-built datagram the same valid time and sequence fields. ClientReplies changes
// only the sequence afterwards, because its target compares replies with a running counter.
unitcodec::Head SomeHead() {
  unitcodec::Head head;
  head.time.sampleRate = 44100;
  head.time.tempo = 120;
  head.time.timeSigNumerator = 4;
  head.time.timeSigDenominator = 4;
  head.sequence = 7;
  return head;
}

void UnitDatagrams() {
  // The two events are a note-on for key 60 at velocity 100 and the matching note-off, three MIDI
  // bytes each with the fourth left at 0.
  unitcodec::MidiDatagram midi{SomeHead(), 0, {}};
  midi.events.resize(2);
  midi.events[0].midiData = {0x90, 60, 100, 0};
  midi.events[1].midiData = {0x80, 60, 0, 0};
  // The sample list has to match the counts before it: 4 frames times 2 channels gives the 8
  // values. Changing one of them means changing the list too.
  unitcodec::AudioDatagram audio{SomeHead(), 3, 4, 2, 0, 321, {0, .5f, -.5f, 1, 0, .25f, -.25f, -1}};
  unitcodec::AudioRequestDatagram request{SomeHead(), 64, 1, 4, {}};
  request.AddChannel(0);
  request.AddChannel(9);
  unitcodec::ErrorDatagram error{SomeHead(), 3};
  // Both datagram targets get the same four messages, since each has to cope with a kind meant for
  // the other side as well as its own.
  for (const char* target : {"unit_datagram", "client_datagram"}) {
    Save(target, "midi", unitcodec::EncodeMidi(midi));
    Save(target, "audio", unitcodec::EncodeAudio(audio));
    Save(target, "audio-request", unitcodec::EncodeAudioRequest(request));
    Save(target, "error", unitcodec::EncodeError(error));
  }
}

void ClientDatagrams() {
  constexpr std::size_t kFrames = 3;
  // The packet is laid over a byte buffer because its samples follow the header and their number
  // depends on the frame count. AudioPacketBytes gives the full size, so the sample loop below
  // stays inside the buffer.
  std::vector<unsigned char> buffer(AudioPacketBytes(kFrames));
  auto* audio = reinterpret_cast<AudioPacket*>(buffer.data());
  BuildAudioPacket(audio);
  audio->frames = kFrames;
  // The length comes from the real buffer size and has to be set while the packet is still in host
  // order.
  audio->header.length = LengthFieldFor(buffer.size());
  for (std::size_t i = 0; i < kAudioChannelCount * kFrames; ++i)
    AudioSamples(audio)[i] = 0.125f * static_cast<float>(i);
  // Conversion to network order comes last. Fields or samples written after it would go out in
  // host byte order.
  AudioPacketToNetwork(audio);
  Save("client_datagram", "client-audio", buffer.data(), buffer.size());

  // Same pattern as the audio packet: size for one event, build, fill in count and length, then
  // convert. The event's own contents are not set here.
  std::vector<unsigned char> midiBuffer(MidiPacketBytes(1));
  auto* midi = reinterpret_cast<MidiPacket*>(midiBuffer.data());
  BuildMidiPacket(midi);
  midi->count = 1;
  midi->header.length = LengthFieldFor(midiBuffer.size());
  MidiPacketToNetwork(midi);
  Save("client_datagram", "client-midi", midiBuffer.data(), midiBuffer.size());

  AudioRequestPacket request{};
  BuildAudioRequestPacket(&request);
  SetRequestChannel(&request, 1);
  AudioRequestPacketToNetwork(&request);
  Save("client_datagram", "client-audio-request", &request, sizeof request);
}

bool PatchReplies(const char* addressText) {
  in_addr address{};
  // inet_pton returns 1 only for a well-formed dotted IPv4 address, so a host name or malformed
  // text ends here before a service is started.
  if (inet_pton(AF_INET, addressText, &address) != 1) return false;
  const std::uint32_t unit = ntohl(address.s_addr);
  simunit::PatchServiceConfig config;
  // Two names hold markup characters, an ampersand and angle brackets, so the bank listing has to
  // carry text that needs escaping in XML.
  config.banks = {{"Factory Multis", 0, 0, {{"Grand", 0}, {"Strings & Pads", 5}}},
                  {"User Singles", 1, 2, {{"Bass", 1}, {"<Lead>", 127}}}};
  config.multi = {0, 0, 5};
  // Only entry 3 is given a value here. The calls below ask for 3 and for 4, which yields one
  // reply for a configured single and one for an entry left at its default.
  config.singles[3] = {1, 2, 255};
  simunit::PatchService service(config);
  std::string why;
  if (!service.Start(unit, &why)) {
    std::fprintf(stderr, "fuzz-write-seeds: patch service on %s: %s\n", addressText, why.c_str());
    return false;
  }
  // The initializer_list member refers to an array it does not own. Initialising the calls array
  // directly from braces keeps those arrays alive as long as calls itself; a Call assigned from a
  // temporary list would be left dangling.
  struct Call {
    const char* seed;
    const char* method;
    std::initializer_list<int> arguments;
  };
  const Call calls[] = {{"ping", "Quorvin::Ping", {}},
                        {"get-multi", "Quorvin::GetMulti", {}},
                        {"get-single", "Quorvin::GetSingle", {3}},
                        {"get-single-none", "Quorvin::GetSingle", {4}},
                        {"banks", "Quorvin::GetMultisAndSingles", {}},
                        {"unknown-method", "Quorvin::NoSuchCall", {}}};
  for (const Call& call : calls) {
    std::string request;
    std::string reply;
    // Both steps return 0 on success. The unknown method has to pass this test as well, since its
    // reply is wanted as a seed like the others.
    if (QuorvinXMLRPC::PrintRequest(call.method, call.arguments, request) != 0 ||
        QuorvinXMLRPC::ExecuteXmlRpcRemote(unit, request, reply) != 0) {
      std::fprintf(stderr, "fuzz-write-seeds: %s failed\n", call.method);
      return false;
    }
    Save("xmlrpc_reply", call.seed, reply.data(), reply.size());
  }
  service.Stop();
  return true;
}

// A file that cannot be opened gives an empty vector rather than an error, so callers that need
// content must check the size, as BitmapResources does.
std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 2x2 image goes in as hand-made bytes (24 and 32 bits) and comes back out through the writer.
bool TgaImages() {
  using namespace VFoundation;
  bool written = true;
  for (const std::uint8_t depth : {24, 32}) {
    // The TGA header is 18 bytes. All fields not set below stay zero: no image ID, no colour map
    // and an origin of 0,0.
    std::vector<std::uint8_t> file(18, 0);
    // Type 2 is uncompressed true colour. Width and height are little-endian 16-bit fields at 12
    // and 14, so setting the low byte alone gives 2 by 2.
    file[2] = 2;
    file[12] = 2;
    file[14] = 2;
    file[16] = depth;
    // The low four bits of the descriptor byte give the number of alpha bits, which is 8 for a
    // 32-bit image and 0 for a 24-bit one.
    file[17] = depth == 32 ? 8 : 0;
    // Every byte differs from its neighbours so that swapped channels or pixels would show. Pixel
    // 1 gets 60, 80, 100 and, at 32 bits, alpha 60 + 60 + 135 = 255. Pixel 3's alpha sum is 375,
    // which the cast wraps to 119.
    for (int pixel = 0; pixel < 4; ++pixel)
      for (int channel = 0; channel < depth / 8; ++channel)
        file.push_back(static_cast<std::uint8_t>(pixel * 60 + channel * 20 + (channel == 3 ? 135 : 0)));
    // The TGA 2.0 footer: no extension area, no developer area, the signature and its NUL.
    file.insert(file.end(), 8, 0);
    const char signature[] = "TRUEVISION-XFILE.";
    // sizeof counts the terminating NUL, so 18 bytes are added and the footer totals 26. The whole
    // file is 18 + 12 + 26 = 56 bytes at 24 bits and 60 at 32.
    file.insert(file.end(), signature, signature + sizeof signature);
    const std::string name = "hand-" + std::to_string(depth);
    Save("tga_image", name.c_str(), file);

    auto* data = new VData(static_cast<std::uint32_t>(file.size()));
    std::memcpy(data->GetBytes(), file.data(), file.size());
    auto* image = new VImage();
    // The writer works inside the target's own folder, which the Save above has already created.
    // The file lacks the "seed-" prefix and is removed once its bytes have been read back.
    const fs::path out = g_root / "tga_image" / ("written-" + std::to_string(depth) + ".tga");
    if (VImageIOTarga().Decode(data, image) && VImageIOTarga().WriteFile(image, VString(out.c_str()))) {
      const std::vector<std::uint8_t> bytes = ReadAll(out);
      Save("tga_image", ("written-" + std::to_string(depth)).c_str(), bytes);
    } else {
      // A failure is noted without leaving the loop, so the other depth still gets its seeds and
      // the clean-up below runs either way.
      written = false;
    }
    // This also runs when nothing was written; removing a file that does not exist is not an
    // error.
    fs::remove(out);
    image->Release();
    data->Release();
  }
  return written;
}

// Values of each stored type, written by the registry itself into a scratch key folder.
bool RegistryValues() {
  // The process ID keeps runs at the same time from sharing a scratch folder, which matters
  // because the files found in it are counted below.
  const fs::path key = fs::temp_directory_path() / ("pelorin-seed-key-" + std::to_string(getpid()));
  fs::create_directories(key);
  struct Value {
    const char* name;
    win::DWORD type;
    std::string data;
  };
  using namespace std::string_literals;
  // The s suffix keeps embedded NULs in the data: "default\0"s is 8 bytes long, and the four-byte
  // value is 512 in little-endian order. Without the suffix the text would stop at its first NUL
  // and that value would be empty.
  const Value values[] = {{"", 1, "default\0"s},
                          {"Install Folder", 1, "C:\\Program Files\\Pelorin\0"s},
                          {"Buffer Size", 4, "\x00\x02\x00\x00"s},
                          {"Blob", 3, "\x01\x02\x03"s}};
  bool written = true;
  // The write stands to the left of && written, so each value is tried even after an earlier one
  // has failed.
  for (const Value& value : values)
    written = win::regstore::WriteValue(key.string(), value.name, value.type, value.data) == 0 && written;
  int index = 0;
  for (const auto& entry : fs::directory_iterator(key)) {
    // Subfolders and files whose name begins with a dot are not taken as values and do not count
    // towards the total.
    if (!entry.is_regular_file() || entry.path().filename().string().front() == '.') continue;
    // Directory order is unspecified, so the number in the seed name does not tell which entry of
    // the table it holds.
    Save("registry_value", ("value-" + std::to_string(index++)).c_str(), ReadAll(entry.path()));
  }
  fs::remove_all(key);
  // Exactly one file per table entry is expected. Adding or removing a value means changing this 4
  // as well.
  return written && index == 4;
}

// Placeholder artwork of two sizes, as files and as packed DIBs (no 14-byte file header).
bool BitmapResources(const fs::path& generator) {
  const fs::path out = fs::temp_directory_path() / ("pelorin-seed-" + std::to_string(getpid()) + ".bmp");
  struct Picture {
    const char* seed;
    const char* width;
    const char* height;
    const char* images;
  };
  const Picture pictures[] = {{"small", "3", "2", "1"}, {"stacked", "5", "6", "2"}};
  for (const Picture& picture : pictures) {
    // The two strings are named because argv holds pointers into them; they must live until the
    // child has been started.
    const std::string outText = out.string();
    const std::string program = generator.string();
    const char* argv[] = {program.c_str(), outText.c_str(), "1",    picture.width,
                          picture.height,  picture.images,  "seed", nullptr};
    pid_t child = 0;
    int status = 0;
    // Success needs the spawn to work, the wait to return this very child, and a normal exit with
    // code 0. A child ended by a signal fails at WIFEXITED.
    if (posix_spawn(&child, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0 ||
        waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "fuzz-write-seeds: %s failed\n", program.c_str());
      return false;
    }
    const std::vector<std::uint8_t> file = ReadAll(out);
    // Removed after each picture, so a generator run that writes nothing cannot pass off the
    // previous picture as its own.
    fs::remove(out);
    // There must be at least one byte after the file header, or the packed form saved below would
    // be empty. This also catches an output file that is missing.
    if (file.size() <= 14) return false;
    Save("bmp_resource", picture.seed, file);
    // Dropping the first 14 bytes leaves the info header and what follows it, the form in which a
    // bitmap resource is stored.
    Save("bmp_resource", (std::string(picture.seed) + "-dib").c_str(),
         std::vector<std::uint8_t>(file.begin() + 14, file.end()));
  }
  return true;
}

// Lines the program's own line maker gives for argument vectors.
bool CommandLines() {
  // The vectors vary what makes quoting and path handling hard: values with spaces, a trailing
  // backslash, mixed slashes and a relative path.
  const std::vector<std::vector<const char*>> vectors = {
      {"Tolvane.exe", "-auto", "-nosplash"},
      {"Tolvane.exe", "-vendor:Pelorin Audio", "-path:C:\\VstPlugins\\"},
      {"Tolvane.exe", "-plug:plug ins/gain\\x.dll", "-auto"},
      {"Tolvane.exe", "-path:relative folder"}};
  int index = 0;
  for (const auto& argv : vectors) {
    std::string raw;
    std::string refusal;
    // On refusal the reason is printed and the function ends, so the lines after the refused one
    // get no seed.
    if (!RawCommandLine(static_cast<int>(argv.size()), argv.data(), raw, refusal)) {
      std::fprintf(stderr, "fuzz-write-seeds: %s\n", refusal.c_str());
      return false;
    }
    Save("config_command_line", ("line-" + std::to_string(index++)).c_str(), raw.data(), raw.size());
  }
  return true;
}

// Saves the file the writer left at path as a seed, and removes it.
bool SaveWrittenFile(const char* target, const char* name, const fs::path& path) {
  // The error_code overload turns a missing file or a failed lookup into false instead of an
  // exception.
  std::error_code missing;
  if (!fs::is_regular_file(path, missing)) return false;
  Save(target, name, ReadAll(path));
  // The removal lets a caller use the same path again, as XmlObjectFiles and CtrlForms do. If the
  // next writer leaves no file, the check above then notices it.
  fs::remove(path);
  return true;
}

// Objects of the library's own classes, one file each, written by VXMLFile.
bool XmlObjectFiles() {
  using namespace VFoundation;
  // Quotes, angle brackets and an ampersand make the writer escape the text.
  VString text("a \"quoted\" <text> & more");
  VRect rect(1, -2, 30, 40);
  VColour colour(10, 20, 30, 255, "dusk");
  VValue value(-7);
  VObjectArray array;
  // The array is given addresses of stack objects. They are declared before it and so are
  // destroyed after it; keep that order.
  array.AddObject(&text);
  array.AddObject(&rect);
  VDictionary dictionary;
  VString key("key");
  dictionary.SetObjectForKey(&value, &key);
  VGraph graph;
  auto* from = new VGraphNode();
  auto* to = new VGraphNode();
  // Distinct tags let the two nodes be told apart in the written graph.
  from->SetTag(1);
  to->SetTag(2);
  graph.AddNode(from);
  graph.AddNode(to);
  auto* edge = new VGraphEdge();
  edge->SetNodes(from, to);
  graph.AddEdge(edge);
  // These calls give up the references this function got from new. The graph goes on using the
  // nodes and the edge until it is written below.
  edge->Release();
  to->Release();
  from->Release();
  struct File {
    const char* seed;
    VObject* object;
  };
  const File files[] = {{"string", &text}, {"rect", &rect},   {"colour", &colour},
                        {"value", &value}, {"array", &array}, {"dictionary", &dictionary},
                        {"graph", &graph}};
  const fs::path path = fs::temp_directory_path() / ("pelorin-seed-" + std::to_string(getpid()) + ".xml");
  bool written = true;
  for (const File& file : files) {
    VXMLFile out;
    // The order matters: the file must be saved and closed before SaveWrittenFile reads it. With
    // written last in the chain, an earlier failure is kept without stopping the later objects.
    written = out.OpenForWriting(path.c_str(), "root") && out.WriteObject(file.seed, file.object) &&
              out.SaveAndClose() && SaveWrittenFile("xml_object_file", file.seed, path) && written;
  }
  return written;
}

// A root form with its styles, a plain control, a label and a view of a class not built
// here, saved as the configuration program's forms are.
// A root holding one of every widget class of the toolkit, each with a style of its own
// kind where it takes one, so that a fuzzed form reaches every widget's reading.
bool CtrlWidgetsForm() {
  using namespace VCtrl;
  // Clearing the style registry before and after keeps styles of other forms out of this one.
  // CtrlForms calls this function after initialising the control library, which has to happen
  // first.
  CtrlStyle::ClearRegistry();
  std::vector<VObject*> made;
  // Names a style and records it in made, so that the loop at the end can release each one. The
  // object comes back with its own type, which lets the result be passed straight to constructors
  // that want that type.
  auto keep = [&](auto* object, const char* name) {
    object->SetName(name);
    made.push_back(object);
    return object;
  };
  auto* buttonStyle =
      keep(new CtrlButtonStyle(nullptr, nullptr, nullptr, nullptr, kButtonMomentary | kButtonSendOnMouseDown), "push");
  auto* sliderStyle =
      keep(new CtrlSliderStyle(VColour(1, 2, 3, 255), VColour(90, 90, 90, 255), kSliderFlipDirection), "fader");
  auto* listStyle = keep(new CtrlListBoxStyle(sliderStyle, kListBoxUnmarkedSelection), "list");
  auto* tableStyle = keep(new CtrlTableViewStyle(kTableHeader | kTableVerticalSlider | kTableStriped), "table");
  // The slider style is shared: the list style, the table style and the slider itself all use the
  // same object.
  tableStyle->SetSliderStyle(sliderStyle);
  auto* boxStyle = keep(new CtrlTextBoxStyle(), "field");
  boxStyle->SetFlag(true, 5);
  boxStyle->SetFlag(true, 9);
  const VColour highlight(192, 192, 240, 255);
  auto* popUpStyle = keep(new CtrlPopUpMenuStyle(nullptr, nullptr, nullptr, &highlight), "choices");
  auto* itemStyle = keep(new CtrlMenuItemStyle(), "row");
  itemStyle->SetSeparatorSelection(true);
  bool written = false;
  {
    // The root lives in an inner block so that it and its controls are destroyed before the styles
    // they use are released.
    CtrlRoot root;
    root.SetName("rootPanel");
    root.SetFrame(0, 0, 400, 300);
    // Create attaches the control to the root, and Release then drops the reference from new. Code
    // that still uses the pointer afterwards, as with the scroll panel, relies on the root keeping
    // the control alive.
    auto place = [&](Ctrl* control, const char* name, std::int32_t id, SRect rect) {
      control->SetName(name);
      control->Create(id, rect, &root, nullptr);
      control->Release();
    };
    auto* button = new CtrlButton(buttonStyle);
    button->SetText("Go");
    place(button, "button", 1, {{5, 5}, {40, 20}});
    auto* slider = new CtrlSlider(sliderStyle);
    slider->SetFloatValue(0.25f);
    place(slider, "slider", 2, {{50, 5}, {10, 80}});
    auto* list = new CtrlListBox(listStyle);
    list->SetName("list");
    // Written out instead of using place, because the items are added after Create while this
    // function still holds its own reference.
    list->Create(3, {{70, 5}, {100, 60}}, &root, nullptr);
    for (const char* line : {"First", "Second", "Third", "Fourth", "Fifth"}) list->AddItem(line);
    list->Release();
    place(new CtrlView(), "view", 4, {{180, 5}, {20, 20}});
    place(new CtrlImageView(), "image", 5, {{205, 5}, {20, 20}});
    auto* label = new CtrlLabel();
    label->SetText("Label");
    place(label, "label", 6, {{230, 5}, {60, 16}});
    auto* unknown = new CtrlClassView();
    unknown->SetText("CtrlNotBuiltHere");
    place(unknown, "unknown", 7, {{300, 5}, {20, 20}});
    auto* box = new CtrlTextBox(boxStyle);
    box->SetText("Text");
    place(box, "box", 8, {{5, 90}, {100, 18}});
    auto* combo = new CtrlComboBox(boxStyle, popUpStyle);
    combo->AddItem("No", nullptr);
    combo->AddItem("Yes", nullptr);
    combo->SelectIndex(1);
    place(combo, "combo", 9, {{110, 90}, {60, 18}});
    auto* popUp = new CtrlPopUpMenu(popUpStyle);
    popUp->AddItem("One", 0, nullptr);
    place(popUp, "popUp", 10, {{180, 90}, {60, 30}});
    auto* panel = new CtrlScrollPanel();
    auto* loose = new CtrlMenuItem("Loose item", nullptr, itemStyle);
    place(panel, "panel", 11, {{250, 90}, {60, 30}});
    // The item's parent is the panel, not the root, so the panel must be placed before this line.
    // That gives the form a menu item outside a menu.
    loose->Create(0, {{0, 0}, {60, 13}}, panel, nullptr);
    loose->Release();
    auto* menu = new CtrlMenu();
    menu->SetName("menu");
    menu->Create(12, {{5, 130}, {100, 40}}, &root, nullptr);
    for (const char* text : {"Open", "-", "Recent", "Close"}) {
      auto* item = new CtrlMenuItem(text, nullptr, itemStyle);
      menu->AddItem(item);
      item->Release();
    }
    auto* recent = new CtrlMenu();
    auto* first = new CtrlMenuItem("First");
    recent->AddItem(first);
    first->Release();
    // Index 2 is "Recent", counting from 0 with the "-" entry included. Reordering the texts above
    // would hang the submenu on another item.
    menu->ItemAt(2)->SetSubMenu(recent);
    recent->Release();
    menu->Release();
    auto* table = new CtrlTableView(tableStyle);
    for (const char* title : {"Name", "Wrap"}) {
      auto* column = new CtrlTableColumn();
      column->SetTitle(title);
      column->SetWidth(60);
      table->AddColumn(column);
      column->Release();
    }
    place(table, "table", 13, {{120, 130}, {150, 100}});
    // A header cell is no child of its table; one stands alone for its own form.
    auto* cell = new CtrlTableHeaderCell();
    cell->SetTitle("Title");
    place(cell, "cell", 14, {{280, 130}, {60, 15}});
    const fs::path path = fs::temp_directory_path() / ("pelorin-seed-" + std::to_string(getpid()) + ".form");
    VFoundation::VXMLFile out;
    // The root's element is entered and its class written by hand before the root adds its content
    // and styles; GoToParent then steps back out so the document can be closed. The && chain stops
    // at the first step that fails.
    written = out.OpenForWriting(path.c_str(), "form") && out.FindElementWithName("object", "rootPanel") &&
              out.WriteCString("class", "CtrlRoot") && root.SaveStylesToXML(&out) && out.GoToParent() &&
              out.SaveAndClose() && SaveWrittenFile("ctrl_form", "widgets", path);
  }
  // Runs whether or not the form was written, once the controls are gone.
  for (VObject* object : made) object->Release();
  CtrlStyle::ClearRegistry();
  return written;
}

bool CtrlForms() {
  using namespace VCtrl;
  // Both form builders depend on this call; CtrlWidgetsForm is reached only from the end of this
  // function.
  VCtrl::InitializeLibrary();
  CtrlStyle::ClearRegistry();
  auto* quiet = new CtrlStyle(nullptr, kStyleNoDefaultDrawing);
  quiet->SetName("quiet");
  auto* caption = new CtrlLabelStyle(nullptr, VColour(0, 0, 128, 255));
  caption->SetName("caption");
  bool written = false;
  {
    CtrlRoot root;
    root.SetName("rootPanel");
    root.SetFrame(0, 0, 200, 100);
    auto* plain = new Ctrl(nullptr, quiet);
    plain->SetName("plain");
    plain->Create(1, {{3, 4}, {50, 60}}, &root, nullptr);
    auto* label = new CtrlLabel(caption);
    label->SetName("title");
    label->SetText("Pelorin <&> settings");
    // The label's parent is the plain control rather than the root, so the form holds a nested
    // child as well as direct ones.
    label->Create(2, {{5, 6}, {120, 16}}, plain, nullptr);
    auto* view = new CtrlClassView();
    view->SetName("odd");
    view->SetText("CtrlNotBuiltHere");
    view->Create(3, {{7, 8}, {9, 10}}, &root, nullptr);
    view->Release();
    label->Release();
    plain->Release();
    const fs::path path = fs::temp_directory_path() / ("pelorin-seed-" + std::to_string(getpid()) + ".form");
    VFoundation::VXMLFile out;
    written = out.OpenForWriting(path.c_str(), "form") && out.FindElementWithName("object", "rootPanel") &&
              out.WriteCString("class", "CtrlRoot") && root.SaveStylesToXML(&out) && out.GoToParent() &&
              out.SaveAndClose() && SaveWrittenFile("ctrl_form", "root", path);
    // The same controls as a panel's form, without the styles.
    written = out.OpenForWriting(path.c_str(), "form") && out.WriteObject("panel", &root) && out.SaveAndClose() &&
              SaveWrittenFile("ctrl_form", "panel", path) && written;
  }
  caption->Release();
  quiet->Release();
  CtrlStyle::ClearRegistry();
  // The call stands before && written so that the widget form is built even when a form above has
  // failed.
  return CtrlWidgetsForm() && written;
}

// Replies as a unit sends them, behind the byte that tells how many datagrams follow.
void ClientReplies() {
  auto audio = [](std::uint32_t sequence, std::uint16_t channel, std::uint16_t frames) {
    unitcodec::AudioDatagram datagram{SomeHead(), channel, frames, 2, 0, 321, {}};
    datagram.head.sequence = sequence;
    // Two samples per frame match the channel count of 2 passed above: 64 frames give 128 samples.
    datagram.samples.assign(2u * frames, 0.25f);
    return unitcodec::EncodeAudio(datagram);
  };
  auto joined = [](const std::vector<unitcodec::Bytes>& datagrams) {
    // The target reads the count as 1 + byte % 4, so one datagram is stored as 0 and four as 3. It
    // then cuts the rest into equal parts, so datagrams joined here must have the same length to
    // be split where they were joined.
    std::vector<std::uint8_t> seed{static_cast<std::uint8_t>(datagrams.size() - 1)};
    for (const auto& datagram : datagrams) seed.insert(seed.end(), datagram.begin(), datagram.end());
    return seed;
  };
  unitcodec::ErrorDatagram error{SomeHead(), 2};
  // The target sets its client's counter to 1000 and has instances for channel 0 at 64 and 128
  // frames and channel 3 at 64. Sequences 997 to 999 lie just behind that counter, and each
  // channel and frame count used here matches one of those instances.
  Save("client_reply_filing", "audio", joined({audio(999, 0, 64)}));
  Save("client_reply_filing", "repeated", joined({audio(998, 3, 64), audio(998, 3, 64)}));
  Save("client_reply_filing", "other-frames", joined({audio(997, 0, 128)}));
  Save("client_reply_filing", "error", joined({unitcodec::EncodeError(error)}));
}

// A fresh effect's program and bank chunks, each behind the byte that chooses the form.
bool PluginChunks() {
  vsthost::VstHost host;
  host.setRecordingCalls(false);
  if (!host.load(PELORIN_QUORVIN_FX)) {
    std::fprintf(stderr, "fuzz-write-seeds: %s\n", host.error().c_str());
    return false;
  }
  host.open();
  for (const bool preset : {true, false}) {
    // 1 stands for a program chunk and 0 for a bank chunk, followed directly by the plug-in's own
    // bytes.
    std::vector<std::uint8_t> seed{static_cast<std::uint8_t>(preset ? 1 : 0)};
    const std::vector<unsigned char> chunk = host.getChunk(preset);
    seed.insert(seed.end(), chunk.begin(), chunk.end());
    Save("plugin_chunk", preset ? "program" : "bank", seed);
  }
  host.unload();
  return true;
}

// The host object's saved state of both test plug-ins, behind the byte that chooses one.
bool HostObjectStates() {
  for (const bool chunked : {true, false}) {
    CPluginWrapper wrapper;
    if (!wrapper.Load(chunked ? PELORIN_TEST_PLUGIN_CHUNKED : PELORIN_TEST_PLUGIN_PROGRAMS)) {
      std::fprintf(stderr, "fuzz-write-seeds: cannot load a test plug-in into the host object\n");
      return false;
    }
    // Selects program 1 before saving, so the state records a program other than the first.
    wrapper.Dispatcher(effSetProgram, 0, 1, nullptr, 0.0f);
    const int room = wrapper.GetStateSize(nullptr);
    // One extra byte at the front is for the selector. SaveState writes behind it, and the buffer
    // is then cut to what was really written: with room for 100 bytes and 90 written, 91 remain.
    std::vector<std::uint8_t> seed(static_cast<std::size_t>(room) + 1, 0);
    seed[0] = chunked ? 1 : 0;
    seed.resize(static_cast<std::size_t>(wrapper.SaveState(seed.data() + 1, room)) + 1);
    Save("host_object_state", chunked ? "chunk" : "programs", seed);
    wrapper.Unload();
  }
  return true;
}

// A whole stream's bytes, from its start.
std::vector<std::uint8_t> StreamBytes(std::FILE* file) {
  std::vector<std::uint8_t> bytes;
  std::fflush(file);
  std::rewind(file);
  // c is an int so that a data byte of 0xFF stays distinct from EOF. The rewind is needed because
  // the writer leaves the position behind its last byte.
  for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
  return bytes;
}

// Program and bank files of both test plug-ins, as the host object writes them.
bool PresetBankFiles() {
  for (const bool chunked : {true, false}) {
    CPluginWrapper wrapper;
    if (!wrapper.Load(chunked ? PELORIN_TEST_PLUGIN_CHUNKED : PELORIN_TEST_PLUGIN_PROGRAMS)) {
      std::fprintf(stderr, "fuzz-write-seeds: cannot load a test plug-in into the host object\n");
      return false;
    }
    for (const bool bank : {false, true}) {
      // tmpfile opens a binary stream for reading and writing that vanishes when closed, so no
      // path has to be chosen or cleaned up.
      std::FILE* file = std::tmpfile();
      if (!file) return false;
      if (bank)
        wrapper.SaveBankFile(file);
      else
        wrapper.SaveProgramFile(file);
      // Bit 0 tells the chunk-based plug-in and bit 1 a bank, so the four seeds begin with 0 for
      // program, 1 for chunk-program, 2 for bank and 3 for chunk-bank.
      std::vector<std::uint8_t> seed{static_cast<std::uint8_t>((chunked ? 1 : 0) | (bank ? 2 : 0))};
      const auto bytes = StreamBytes(file);
      std::fclose(file);
      seed.insert(seed.end(), bytes.begin(), bytes.end());
      Save("preset_bank_file", chunked ? (bank ? "chunk-bank" : "chunk-program") : (bank ? "bank" : "program"), seed);
    }
    wrapper.Unload();
  }
  return true;
}

// Settings chunks of both test plug-ins, with the identity the fuzz target expects.
bool SettingsChunks() {
  constexpr SettingsChunk::Identity kIdentity{FourCC("wTSV"), 0x50674673, FourCC("PgSt")};
  for (const bool chunked : {true, false}) {
    CPluginWrapper wrapper;
    if (!wrapper.Load(chunked ? PELORIN_TEST_PLUGIN_CHUNKED : PELORIN_TEST_PLUGIN_PROGRAMS)) {
      std::fprintf(stderr, "fuzz-write-seeds: cannot load a test plug-in into the host object\n");
      return false;
    }
    SettingsChunk settings(&wrapper);
    std::int32_t room = 0;
    // Zero means success here and for GetChunk below. The size has to be asked first, as the
    // record is allocated from it.
    if (settings.GetChunkSize(&room) != 0) return false;
    std::vector<std::uint8_t> record(static_cast<std::size_t>(room), 0);
    auto* chunk = reinterpret_cast<SFicPlugInChunk*>(record.data());
    if (settings.GetChunk(chunk, kIdentity) != 0) return false;
    std::vector<std::uint8_t> seed{static_cast<std::uint8_t>(chunked ? 1 : 0)};
    // Only the chunk's own size is copied, so spare room at the end of the record does not reach
    // the seed.
    seed.insert(seed.end(), record.begin(), record.begin() + chunk->size);
    Save("settings_chunk", chunked ? "chunk" : "programs", seed);
    wrapper.Unload();
  }
  return true;
}

// The controls-state chunk of an effect process with controls of every form, as its data
// area: once at the controls' defaults and once changed.
void RtasEffectChunks() {
  // Initialize runs once the base class is fully built and Uninitialize before it is torn down, so
  // the pair holds however the function is left.
  struct Initialised : TestEffectProcess {
    Initialised() { Initialize(); }
    ~Initialised() override { Uninitialize(); }
  } process;
  for (const char* name : {"defaults", "changed"}) {
    std::int32_t size = 0;
    // Asked again on each pass, so the buffer fits the controls' state at that moment.
    process.GetChunkSize(FourCC("elck"), &size);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 0);
    auto* chunk = reinterpret_cast<SFicPlugInChunk*>(bytes.data());
    // The chunk ID is filled in before the process is asked for the chunk. The header is then cut
    // off, since the seed is only the data area.
    chunk->chunkID = FourCC("elck");
    process.GetChunk(FourCC("elck"), chunk);
    Save("rtas_effect_chunk", name, std::vector<std::uint8_t>(bytes.begin() + kChunkHeaderSize, bytes.end()));
    // The changes come after the save, so the first pass records the defaults and the second the
    // changed values. Moving them up would make both seeds alike.
    process.ApplyControlValue(TestEffectProcess::kMode, process.ModeValue(-7));
    process.ApplyControlValue(TestEffectProcess::kGain, kControlValueMax);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: fuzz-write-seeds <corpus folder> [unit address]\n");
    return 2;
  }
  g_root = argv[1];
  VFoundation::InitializeLibrary();
  UnitDatagrams();
  ClientDatagrams();
  ClientReplies();
  RtasEffectChunks();
  // Each result is kept in its own variable rather than chained with &&, so one failing builder
  // does not keep the later ones from writing their seeds.
  const bool replies = PatchReplies(argc == 3 ? argv[2] : "127.0.0.250");
  const bool images = TgaImages();
  const bool values = RegistryValues();
  // The generator is found from the real location of this executable, through the bin folder
  // beside its own, so the current directory does not matter.
  const bool bitmaps = BitmapResources(fs::canonical("/proc/self/exe").parent_path() / ".." / "bin" / "pelorin-bmpgen");
  const bool lines = CommandLines();
  const bool objects = XmlObjectFiles();
  const bool forms = CtrlForms();
  const bool chunks = PluginChunks();
  const bool states = HostObjectStates();
  const bool presets = PresetBankFiles();
  const bool settings = SettingsChunks();
  // The exit code is 0 only when all the bool builders succeeded and 1 otherwise; 2 is kept for
  // wrong usage.
  return replies && images && values && bitmaps && lines && objects && forms && chunks && states && presets && settings
             ? 0
             : 1;
}
