// The library's MIDI test plug-in: a MIDI effect group with one stereo RTAS type whose
// processes are MIDI effect processes, exported as an RTAS plug-in so that the testbed host
// drives it through its entry points, with a few exports that stand for the plug-in's own
// code (registering, adding nodes) and show what its nodes received.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CEffectGroup.h"
#include "CEffectMIDIDirectDeliveryNode.h"
#include "CEffectMIDIOtherBufferedNode.h"
#include "CEffectMIDIRTASBufferedNode.h"
#include "CEffectProcessMIDI.h"
#include "CEffectType.h"
#include "midi_effect_plugin.h"
#include "plugin_entries.h"

namespace {

constexpr std::int32_t kEffectCategory = 4096;

class MidiProcess final : public CEffectProcessMIDI {
 public:
  // The render path is not part of this plug-in.
  std::int32_t CreateAdaptorPlugIn(const SAdaptorSpecRecord&) override { return 0; }

  // Creates a node of the given style, registers it and keeps it. Styles other than the first two
  // values end up as the other buffered kind.
  std::int32_t AddNode(std::int32_t style, std::int32_t kind, const char* name) {
    std::unique_ptr<CEffectMIDINode> node;
    CEffectMIDIClient* client = GetMIDIClient();
    // Numbers the nodes from 1 in the order they are added: with two nodes present the next one
    // gets 3.
    const std::intptr_t value = static_cast<std::intptr_t>(m_nodes.size()) + 1;
    if (style == kTestDirectNode) {
      // The node holds a plain pointer to its tag, so each tag is allocated on its own and keeps
      // its address when the vector grows. A null name becomes an empty string here, while the
      // node receives the null itself.
      m_tags.push_back(std::make_unique<Tag>(Tag{this, name ? name : ""}));
      node = std::make_unique<CEffectMIDIDirectDeliveryNode>(client, value, &Deliver, m_tags.back().get(), kind, name);
    } else if (style == kTestRtasBufferedNode) {
      node = std::make_unique<CEffectMIDIRTASBufferedNode>(client, kind, name, value);
    } else {
      // The first number is ten times the second, so a third node passes 30 and 3.
      node = std::make_unique<CEffectMIDIOtherBufferedNode>(client, value * 10, kind, name, value);
    }
    const std::int32_t result = node->Register(0, true);
    // The node is kept even when its registration failed, so it counts in the reported total and
    // in the numbering of later nodes.
    m_nodes.push_back(std::move(node));
    return result;
  }

  void Fill(MidiPluginStateRecord* state) const {
    state->registered = IsMIDIRegistered() ? 1 : 0;
    state->acceptedVersion = GetAcceptedVersion();
    state->instanceNumber = GetInstanceNumber();
    state->nodes = static_cast<std::int32_t>(m_nodes.size());
    // Copies at most 511 characters and does not write the last byte, so the caller must hand in a
    // zeroed record for the text to be terminated. A longer log is cut off.
    std::strncpy(state->deliveries, m_deliveries.c_str(), sizeof state->deliveries - 1);
  }

 private:
  // Leads from a delivery, which carries only a data pointer, back to the process and the name of
  // the node.
  struct Tag {
    MidiProcess* process;
    std::string name;
  };
  // Static so that it can be passed as a plain function pointer. A node "A" that gets mode 0 and
  // then mode 1 adds "A:0;A:1;" to the log.
  static void Deliver(std::int32_t mode, const void*, void* data) {
    auto* tag = static_cast<Tag*>(data);
    tag->process->m_deliveries += tag->name + ":" + std::to_string(mode) + ";";
  }

  std::vector<std::unique_ptr<Tag>> m_tags;
  std::string m_deliveries;
  // Declared last and so destroyed first: the nodes are gone before the log and the tags their
  // deliveries use.
  std::vector<std::unique_ptr<CEffectMIDINode>> m_nodes;
};

CProcess* MakeMidiProcess(CEffectType*) { return new MidiProcess; }

class MidiGroup final : public CEffectGroupMIDI {
 public:
  MidiGroup() {
    SetManufacturerName("Velmar\nVlmr", kMidiManufacturerID);
    SetProductName("MIDI Fixture\nMIDI", 1);
  }
  // The factory set here makes every process a MidiProcess, which Find relies on for its cast.
  void CreateEffectTypes() override {
    auto* type = new CEffectTypeRTAS(kMidiEffectType, kMidiProductID, kEffectCategory);
    type->SetName("MIDI Fixture Stereo\nMIDI St");
    type->DefineStemFormats(1, 1, 0);
    type->SetProcessFactory(&MakeMidiProcess);
    AddProcessType(type);
  }
};

using Entries = PlugInEntries<MidiGroup>;

__attribute__((constructor)) void RegisterWithEngine() { Entries::RegisterWithEngine(); }

// Null when the group is not open, the type is unknown or no process has the index; the cast
// passes a null process through.
MidiProcess* Find(std::uint32_t type, std::int32_t index) {
  MidiGroup* group = Entries::GroupObject();
  CProcessType* found = group ? group->FindType(type) : nullptr;
  return found ? dynamic_cast<MidiProcess*>(found->FindProcessByIndex(index)) : nullptr;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t NewPlugIn() { return Entries::Open(); }

extern "C" __attribute__((visibility("default"))) std::int32_t WinPlugInOpen(std::int32_t argument) {
  return Entries::WindowsOpen(argument);
}

extern "C" __attribute__((visibility("default"))) std::int32_t WinPlugInClose() { return Entries::Close(); }

// An answer of -1 stands for an instance that was not found; otherwise it is whatever RegisterMIDI
// answers.
extern "C" __attribute__((visibility("default"))) std::int32_t MidiPluginRegister(std::uint32_t type,
                                                                                  std::int32_t index) {
  MidiProcess* process = Find(type, index);
  return process ? process->RegisterMIDI() : -1;
}

extern "C" __attribute__((visibility("default"))) std::int32_t MidiPluginAddNode(std::uint32_t type, std::int32_t index,
                                                                                 std::int32_t style, std::int32_t kind,
                                                                                 const char* name) {
  MidiProcess* process = Find(type, index);
  return process ? process->AddNode(style, kind, name) : -1;
}

// Answers -1 without touching the record if the instance is not found. Otherwise the record is
// cleared before Fill, which needs that to end the delivery text.
extern "C" __attribute__((visibility("default"))) std::int32_t MidiPluginState(std::uint32_t type, std::int32_t index,
                                                                               MidiPluginStateRecord* state) {
  MidiProcess* process = Find(type, index);
  if (!process || !state) return -1;
  *state = {};
  process->Fill(state);
  return 0;
}
