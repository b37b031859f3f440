/*
 * Examines one plug-in and writes what it finds to the exchange record, which also supplies its
 * path. RunProbeRoutine first checks the file's symbols without loading it, then loads, scans and
 * unloads the plug-in in three guarded steps that share a Session. A fault or exception in any
 * step ends the process at once through EndAfterFault, so each later step can rely on the earlier
 * ones having finished. The findings are written between scanning and unloading with isValidPlugin
 * at 0, and the 1 follows as the last write to the record.
 */
#include "ProbeRoutine.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "CPluginWrapper.h"
#include "CVstPluginInfo.h"
#include "CrashGuard.h"
#include "EntryPointCheck.h"
#include "ProbeLog.h"
#include "ProbeRunner.h"
#include "SettingsRegistry.h"

namespace {

constexpr std::size_t kFileNameLimit = 58;
constexpr std::size_t kTextLimit = 24;
constexpr std::size_t kTextCut = 22;
constexpr std::size_t kNameBufferSize = 65;
// Compared exactly, so a mixed spelling such as ".So" stays part of the name.
constexpr const char* kNameExtensions[] = {".so", ".SO", ".vst", ".VST"};

// The defaults are what the record gets where the plug-in gives no answer, such as an empty vendor
// string.
struct Findings {
  std::string path;
  std::string name;
  std::string vendor = "(unknown)";
  std::int32_t isSynth = 0;
  std::int32_t isMidiFx = 0;
  std::int32_t numInputs = 0;
  std::int32_t numOutputs = 0;
  std::int32_t uniqueIdentifier = 0;
  std::int32_t canMono = 0;
};

// Handed to the guarded steps as their void* context, which is how they pass results on. It has no
// destructor for `wrapper`: UnloadPlugin or the failed-load path deletes it.
struct Session {
  CPluginWrapper* wrapper = nullptr;
  Findings findings;
  bool noStream = false;
};

std::string Value(const char* field) { return CVstPluginInfo::ValueName(kExchangeRecordName, field); }

void WriteText(const char* field, const std::string& text) {
  WriteSettingString(kDatabaseKey, Value(field).c_str(), text);
}

void WriteNumber(const char* field, std::int32_t number) {
  WriteSettingDword(kDatabaseKey, Value(field).c_str(), number);
}

// After a caught fault nothing more is asked of the plug-in, and no exit handler runs
// inside a process whose loader or heap may be left locked.
[[noreturn]] void EndAfterFault(const char* errorLine) {
  // Leaves out the first seven characters, so every errorLine must begin with "ERROR: ".
  std::fprintf(stderr, "Sondrel: the plug-in failed while it was examined: %s", errorLine + std::strlen("ERROR: "));
  ProbeLog::Write("%s", errorLine);
  ProbeLog::Write("%s", kLogCloseLine);
  ProbeLog::Close();
  ::_exit(kProbeLoadFailed);
}

// Returns only when `body` ran to its end; the signal number is not asked for, as faults and
// exceptions are treated alike.
void Guarded(void (*body)(void*), Session& session, const char* errorLine) {
  if (RunGuarded(body, &session) != GuardResult::Completed) EndAfterFault(errorLine);
}

void LoadPlugin(void* context) {
  auto& session = *static_cast<Session*>(context);
  session.wrapper = new CPluginWrapper;
  // The outcome is not looked at here: RunProbeRoutine checks GetAEffect once the guard has
  // returned.
  session.wrapper->Load(session.findings.path.c_str());
}

std::string TextFromPlugin(CPluginWrapper& wrapper, int opcode) {
  char buffer[kNameBufferSize] = {};
  wrapper.CallDispatcher(opcode, 0, 0, buffer, 0.0f);
  // The plug-in may fill the buffer to the end without a NUL; this leaves at most 64 characters.
  buffer[kNameBufferSize - 1] = 0;
  return buffer;
}

void ScanPlugin(void* context) {
  auto& session = *static_cast<Session*>(context);
  CPluginWrapper& wrapper = *session.wrapper;
  Findings& found = session.findings;
  ProbeLog::Write("Plug-in loaded OK, beginning analysis\n");
  found.isSynth = wrapper.IsSynth() ? 1 : 0;
  found.numInputs = wrapper.GetNumInputs();
  found.numOutputs = wrapper.GetNumOutputs();
  ProbeLog::Write("NumInputs: %d\nNumOutputs: %d\n", found.numInputs, found.numOutputs);
  found.name = TextFromPlugin(wrapper, effGetEffectName);
  // A plug-in that gives no name is called after its file.
  if (found.name.empty()) found.name = NameFromPluginPath(found.path);
  ProbeLog::Write("Friendly name: %s\n", found.name.c_str());
  std::string vendor = TextFromPlugin(wrapper, effGetVendorString);
  if (!vendor.empty()) found.vendor = vendor;
  ProbeLog::Write("Vendor: %s\n", found.vendor.c_str());
  ProbeLog::Write("\nPerforming streaming tests...\n");
  ProbeLog::Write("  Setting sample rate\n");
  // Rate and block size are set before Resume, because VST 2 plug-ins expect both to be known when
  // processing is switched on.
  wrapper.SetSampleRate(44100.0f);
  ProbeLog::Write("  Setting block size\n");
  wrapper.SetBlockSize(1024);
  // With -nostream the plug-in is never resumed; the other questions are still asked.
  if (!session.noStream) {
    ProbeLog::Write("  Starting audio stream\n");
    wrapper.Resume();
    ProbeLog::Write("  Stopping audio stream\n");
    wrapper.Suspend();
  }
  ProbeLog::Write("...Streaming tests completed OK\n\n");
  // Asked after Resume, as VST 2 plug-ins commonly announce their wish for MIDI events from within
  // that call.
  found.isMidiFx = CPluginWrapper::WantsMidi() ? 1 : 0;
  AEffect* effect = wrapper.GetAEffect();
  found.uniqueIdentifier = effect ? effect->uniqueID : 0;
  found.canMono = effect && (effect->flags & effFlagsCanMono) ? 1 : 0;
}

void UnloadPlugin(void* context) {
  auto& session = *static_cast<Session*>(context);
  // Destroyed inside a guard because unloading can run the plug-in's own closing code.
  delete session.wrapper;
  session.wrapper = nullptr;
}

// Everything but the validity, which is committed only once unloading went well too.
void WriteFindings(const Findings& found) {
  // `name` goes into both name fields, already cleaned and shortened by RunProbeRoutine.
  WriteText("pathOnDisk", found.path);
  WriteText("originalName", found.name);
  WriteText("friendlyName", found.name);
  WriteText("vendorName", found.vendor);
  WriteNumber("isValidPlugin", 0);
  WriteNumber("isSynth", found.isSynth);
  ProbeLog::Write("Properties:-\nisSynth: %d\n", found.isSynth);
  WriteNumber("isMidiFx", found.isMidiFx);
  ProbeLog::Write("Properties:-\nwantsEvents: %d\n", found.isMidiFx);
  WriteNumber("numInputs", found.numInputs);
  WriteNumber("numOutputs", found.numOutputs);
  WriteNumber("uniqueIdentifier", found.uniqueIdentifier);
  WriteNumber("canMono", found.canMono);
  ProbeLog::Write("Properties:-\nuniqueId: %d\n", found.uniqueIdentifier);
  WriteNumber("forceValidation", 0);
  WriteNumber("doWrapping", 0);
  WriteNumber("pluginCategory", 0);
}

}  // namespace

// "/plugins/Echo.so" gives "Echo", and "/plugins/Echo.2" keeps "Echo.2", as ".2" is not a known
// extension. A path without a slash gives an empty name.
std::string NameFromPluginPath(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // The limit counts the extension too, since the cut comes before the dot is looked for.
  std::string name = path.substr(slash + 1, kFileNameLimit);
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return name;
  for (const char* extension : kNameExtensions)
    if (name.compare(dot, std::string::npos, extension) == 0) return name.substr(0, dot);
  return name;
}

// Makes plug-in text fit for the record: "A/B Tools" becomes "A_B Tools".
std::string CleanProbeText(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c == '/' || c == '\\') c = '_';
  // The limit and the cut differ: 23 characters stay whole, while 24 or more are cut to 22.
  if (out.size() >= kTextLimit) out.resize(kTextCut);
  return out;
}

int RunProbeRoutine(bool noStream) {
  Session session;
  session.noStream = noStream;
  // The path is the only input from the record; an empty one ends the run before any file is
  // touched.
  ReadSettingString(kDatabaseKey, Value("pathOnDisk").c_str(), &session.findings.path);
  ProbeLog::Write("File: %s\n", session.findings.path.c_str());
  ProbeLog::Write("%s\n", kLogOpenLine);
  const std::string& path = session.findings.path;
  if (path.empty()) {
    std::fprintf(stderr,
                 "Sondrel: no plug-in to examine: Tolvane names it in the exchange record before it starts "
                 "the probe\n");
    ProbeLog::Write("ERROR: No plug-in path in the exchange record.\n");
    ProbeLog::Write("%s", kLogCloseLine);
    ProbeLog::Close();
    return kProbeLoadFailed;
  }
  // A file without a VST entry point is no plug-in at all: it is not loaded, so that no
  // code of an ordinary library runs here, and the caller passes over it.
  const EntryCheck entry = CheckVstEntryPoint(path);
  // Unknown is not refused here: a file that could not be judged goes on to loading, which
  // decides.
  if (entry == EntryCheck::NoEntry || entry == EntryCheck::NotSharedObject) {
    const char* why = entry == EntryCheck::NoEntry ? "it has neither the VSTPluginMain nor the main entry point"
                                                   : "it is not a shared object";
    std::fprintf(stderr, "Sondrel: %s is not a VST plug-in: %s\n", path.c_str(), why);
    ProbeLog::Write("ERROR: Not a VST plug-in: %s.\n", why);
    ProbeLog::Write("%s", kLogCloseLine);
    ProbeLog::Close();
    return kProbeNotAPlugIn;
  }

  Guarded(&LoadPlugin, session,
          "ERROR: An exception occurred during loading of the plug-in. Trying to continue anyway.\n");
  // Reached when loading neither faulted nor threw; a missing AEffect is then an ordinary failure,
  // reported without ending the process by _exit.
  if (!session.wrapper || !session.wrapper->GetAEffect()) {
    if (ProbeLog::IsOpen())
      std::fprintf(stderr, "Sondrel: %s did not load as a VST plug-in (the log %s says more)\n", path.c_str(),
                   ProbeLog::Path().c_str());
    else
      std::fprintf(stderr, "Sondrel: %s did not load as a VST plug-in\n", path.c_str());
    ProbeLog::Write("ERROR: The plug-in DLL failed to load or vst::main() returned null, could not continue.\n");
    ProbeLog::Write("%s", kLogCloseLine);
    delete session.wrapper;
    ProbeLog::Close();
    return kProbeLoadFailed;
  }
  Guarded(&ScanPlugin, session,
          "ERROR: An exception occurred during scanning of the plug-in. Trying to continue anyway.\n");
  // Done after the scan, so the log written during it shows the texts uncut, while the record and
  // the closing message get the cleaned ones.
  session.findings.name = CleanProbeText(session.findings.name);
  session.findings.vendor = CleanProbeText(session.findings.vendor);
  WriteFindings(session.findings);

  ProbeLog::Write("Unloading VST plug-in...\n");
  Guarded(&UnloadPlugin, session,
          "ERROR: An exception occurred during unloading of the plug-in. Trying to continue anyway.\n");
  WriteNumber("isValidPlugin", 1);
  ProbeLog::Write("VST plug-in unloaded OK.\n\n");
  std::printf("Sondrel: examined %s: \"%s\" by \"%s\", unique id %d\n", path.c_str(), session.findings.name.c_str(),
              session.findings.vendor.c_str(), session.findings.uniqueIdentifier);
  ProbeLog::Write("Plug-in scanned OK; probe terminated normally.\n");
  ProbeLog::Write("%s", kLogCloseLine);
  ProbeLog::Close();
  return 0;
}
