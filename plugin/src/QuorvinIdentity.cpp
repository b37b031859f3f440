// What the plug-in tells the host about itself.
#include <array>
#include <cstdio>
#include <cstring>

#include "Quorvin.h"
#include "vst/AEffEditor.h"

namespace {

// What a Windows module carries as its version resource: nothing reads it at run time,
// file-information tools find it in its own section of the module.
constexpr auto MakeVersionRecord() {
  std::array<char, 160> record{};
  std::size_t at = 0;
  for (const char* part : {"ProductName=", kBuild.versionName, "\nFileDescription=", kBuild.versionDescription,
                           "\nFileVersion=1.3.2009.817\nProductVersion=1.3.20090817\n"})
    for (const char* c = part; *c; ++c) record[at++] = *c;
  return record;
}

[[gnu::used, gnu::section(".quorvin_version")]] constexpr std::array<char, 160> kVersionRecord = MakeVersionRecord();

// Texts the host asked for; hosts pass buffers of at least the published limit.
bool WriteText(char* to, const char* text, std::size_t limit) {
  if (!to) return false;
  std::snprintf(to, limit, "%s", text);
  return true;
}

bool FillPin(VstPinProperties* properties, const char* label) {
  if (!properties || !label) return false;
  std::memset(properties, 0, sizeof *properties);
  std::snprintf(properties->label, sizeof properties->label, "%s", label);
  std::snprintf(properties->shortLabel, sizeof properties->shortLabel, "%s", "Quorvin");
  properties->flags = kVstPinIsActive | kVstPinIsStereo;
  properties->arrangementType = kSpeakerArrStereo;
  return true;
}

}  // namespace

bool Quorvin::getEffectName(char* name) { return WriteText(name, kBuild.effectName, kVstMaxEffectNameLen); }

bool Quorvin::getVendorString(char* text) { return WriteText(text, "Oramel Research, Inc.", kVstMaxVendorStrLen); }

bool Quorvin::getProductString(char* text) { return WriteText(text, kBuild.productString, kVstMaxProductStrLen); }

VstInt32 Quorvin::canDo(char* text) {
  if (!text) return -1;
  for (const char* known : {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo", "2in2out"}) {
    if (std::strcmp(text, known) == 0) return 1;
  }
  return -1;
}

bool Quorvin::getInputProperties(VstInt32 index, VstPinProperties* properties) {
  return (index == 0 || index == 1) && FillPin(properties, kBuild.inputPinLabel);
}

bool Quorvin::getOutputProperties(VstInt32 index, VstPinProperties* properties) {
  return (index == 0 || index == 1) && FillPin(properties, kBuild.outputPinLabel);
}

VstIntPtr Quorvin::vendorSpecific(VstInt32 index, VstIntPtr value, void*, float opt) {
  if (!editor || index != CCONST('s', 't', 'C', 'A') || value != CCONST('W', 'h', 'e', 'e')) return 0;
  return editor->onWheel(opt) ? 1 : 0;
}
