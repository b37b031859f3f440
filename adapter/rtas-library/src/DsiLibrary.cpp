/*
 * Binds the DSP library that lies beside the loaded engine and forwards calls to it through a
 * table of entry pointers. The entry list in dsi_entries.def is expanded into the index enum, the
 * exported names and the plain wrappers, which keeps the three in step. BindDsiLibrary must fill
 * the table before a wrapper can reach the library; with an empty slot a plain wrapper returns -1.
 * Two hand-written wrappers can do their work through other entries instead. UnbindDsiLibrary
 * empties the table again and also runs when this module is unloaded.
 */
#include "DsiLibrary.h"

#include <string>

#include "LibraryUtilities.h"
#include "host_abi.h"
#include "win/module.h"

namespace {

constexpr std::int32_t kDsiWait = 1000000000;
constexpr std::int32_t kMissing = -1;

enum EntryIndex {
#define DSI_ENTRY(name, count, kind) k##name,
#include "dsi_entries.def"
#undef DSI_ENTRY
  kDsiEntryCount
};

// Decorated names as the Windows library exports them ("_Name@bytes").
const char* const kDsiEntryNames[] = {
#define DSI_ENTRY(name, count, kind) "_" #name "@" #count,
#include "dsi_entries.def"
#undef DSI_ENTRY
};
// A changed entry list stops the build here, so it cannot grow or shrink unnoticed.
static_assert(sizeof kDsiEntryNames / sizeof kDsiEntryNames[0] == 43);

win::HMODULE g_module = nullptr;
win::FARPROC g_dsiEntries[kDsiEntryCount] = {};
bool g_shellFlag = false;

// Argument words count as 4 bytes in the decorated names.
std::string DecoratedName(const char* name) {
  std::string text = name;
  // The argument count stands after the last '@': "_Name@3" becomes "_Name@12".
  std::size_t at = text.rfind('@');
  int count = std::stoi(text.substr(at + 1));
  return text.substr(0, at + 1) + std::to_string(count * 4);
}

// The library lives beside the engine; without an engine there is nothing to bind.
std::string DsiPathBesideEngine() {
  win::HMODULE engine = win::GetModuleHandle("DAE.dll");
  if (!engine) return {};
  char path[win::MAX_PATH];
  win::DWORD length = win::GetModuleFileName(engine, path, sizeof path);
  // A length as large as the buffer means the path was cut, so it is refused like a failure.
  if (length == 0 || length >= sizeof path) return {};
  std::string folder(path, length);
  std::size_t slash = folder.rfind('/');
  if (slash == std::string::npos) return {};
  // The slash stays in the folder part, so the library name can follow it directly.
  return folder.substr(0, slash + 1) + win::SharedObjectName("DSI.dll");
}

template <class... Args>
std::int32_t CallEntry(EntryIndex index, Args... args) {
  using Proc = std::intptr_t (*)(Args...);
  // The function type is deduced from the values passed. The wrappers pass std::intptr_t words, so
  // an entry of count 3 is called as a function of three words.
  auto proc = reinterpret_cast<Proc>(g_dsiEntries[index]);
  return proc ? static_cast<std::int32_t>(proc(args...)) : kMissing;
}

// The fallbacks take the status from the low half of a result: 0x00010000 counts as 0, and
// 0x0000FFFF as -1.
std::int16_t Low16(std::int32_t value) { return static_cast<std::int16_t>(value); }

}  // namespace

std::int32_t BindDsiLibrary() {
  // A repeated call keeps the module that is already loaded but looks up all the entries again.
  if (!g_module) {
    std::string path = DsiPathBesideEngine();
    if (path.empty()) return host_error::kNullObject;
    g_module = win::LoadLibrary(path.c_str());
    if (!g_module) return host_error::kNullObject;
  }
  for (int i = 0; i < kDsiEntryCount; ++i) {
    g_dsiEntries[i] = win::GetProcAddress(g_module, DecoratedName(kDsiEntryNames[i]).c_str());
  }
  // This one entry is required. Others may be absent and leave null slots, which CallEntry answers
  // with -1.
  if (!g_dsiEntries[kDsiSetShellHostCodeHandler]) return host_error::kNullObject;
  // HostHasFeature answers false for every number in this library, so each successful binding sets
  // the flag.
  if (!HostHasFeature(18)) g_shellFlag = true;
  return 0;
}

void UnbindDsiLibrary() {
  // Makes a repeated call do nothing, which the destructor at unload relies on after an explicit
  // unbind.
  if (!g_module) return;
  win::FreeLibrary(g_module);
  g_module = nullptr;
  // The flag tells of the bound library; the next binding decides it anew.
  g_shellFlag = false;
  // The pointers would dangle once the module is gone; the Windows form kept them, but
  // nothing may call through them after the release.
  for (auto& entry : g_dsiEntries) entry = nullptr;
}

namespace {

// A module unloaded while bound lets go of the DSP library too.
struct ReleaseDsiAtUnload {
  ~ReleaseDsiAtUnload() { UnbindDsiLibrary(); }
} releaseDsiAtUnload;

}  // namespace

bool DsiShellFlag() { return g_shellFlag; }

bool DsiIsBound() { return g_module != nullptr; }

std::int32_t DsiResolvedEntryCount() {
  std::int32_t count = 0;
  for (auto entry : g_dsiEntries) count += entry != nullptr;
  return count;
}

// The count from dsi_entries.def is pasted onto these macro names. An entry with a new count, such
// as 5, needs its own PARAMS and VALUES macros first.
#define PI_DSI_PARAMS_1 std::intptr_t a
#define PI_DSI_PARAMS_2 std::intptr_t a, std::intptr_t b
#define PI_DSI_PARAMS_3 std::intptr_t a, std::intptr_t b, std::intptr_t c
#define PI_DSI_PARAMS_4 std::intptr_t a, std::intptr_t b, std::intptr_t c, std::intptr_t d
#define PI_DSI_PARAMS_7 \
  std::intptr_t a, std::intptr_t b, std::intptr_t c, std::intptr_t d, std::intptr_t e, std::intptr_t f, std::intptr_t g
#define PI_DSI_VALUES_1 a
#define PI_DSI_VALUES_2 a, b
#define PI_DSI_VALUES_3 a, b, c
#define PI_DSI_VALUES_4 a, b, c, d
#define PI_DSI_VALUES_7 a, b, c, d, e, f, g

// Two wrappers fall back to the single-word exchange when their own entry is missing.
#define PI_DSI_WRAPPER_PLAIN(name, count) \
  std::int32_t name(PI_DSI_PARAMS_##count) { return CallEntry(k##name, PI_DSI_VALUES_##count); }
// Expands to nothing: entries of this kind get an index and a name from the list, while their
// functions are written by hand below.
#define PI_DSI_WRAPPER_FALLBACK(name, count)
#define DSI_ENTRY(name, count, kind) PI_DSI_WRAPPER_##kind(name, count)
#include "dsi_entries.def"
#undef DSI_ENTRY

std::int32_t DsiDoHostCommandOnEmptyHostPort(std::intptr_t dsp, std::intptr_t command, std::intptr_t argument) {
  if (g_dsiEntries[kDsiDoHostCommandOnEmptyHostPort]) {
    return CallEntry(kDsiDoHostCommandOnEmptyHostPort, dsp, command, argument);
  }
  // Without its own entry the exchange is done in two steps, and a wait that fails keeps the
  // command from being sent. If the wait entry is missing too, its -1 comes back as the status.
  std::int32_t waited = DsiWaitHostBit(dsp, 2, 1, kDsiWait);
  if (Low16(waited) != 0) return Low16(waited);
  return Low16(DsiDoHostCommand(dsp, command, argument));
}

// Data list form: (dsp, command, words out, count out, words in, count in, unused).
std::int32_t DsiDoHostCommandWithDataList(std::intptr_t dsp, std::intptr_t command, std::intptr_t sendWords,
                                          std::intptr_t sendCount, std::intptr_t receiveWords,
                                          std::intptr_t receiveCount, std::intptr_t extra) {
  if (g_dsiEntries[kDsiDoHostCommandWithDataList]) {
    return CallEntry(kDsiDoHostCommandWithDataList, dsp, command, sendWords, sendCount, receiveWords, receiveCount,
                     extra);
  }
  auto* out = reinterpret_cast<const std::int32_t*>(sendWords);
  // A null list sends nothing. The first word that fails ends the exchange, so the command never
  // follows a partly sent list.
  for (std::intptr_t i = 0; out && i < sendCount; ++i) {
    std::int32_t status = Low16(DsiSendLo24of32(dsp, out[i], kDsiWait));
    if (status != 0) return status;
  }
  std::int32_t status = Low16(DsiDoHostCommandOnEmptyHostPort(dsp, command, 0));
  if (status != 0) return status;
  auto* in = reinterpret_cast<std::int32_t*>(receiveWords);
  // Words go straight into the caller's array, so after a failure the earlier places keep what was
  // already received.
  for (std::intptr_t i = 0; in && i < receiveCount; ++i) {
    status = Low16(DsiGetLo24ofS32(dsp, reinterpret_cast<std::intptr_t>(&in[i]), kDsiWait));
    if (status != 0) return status;
  }
  return 0;
}

// Translates a single flag into the bit number DsiWaitHostBit takes, for example 1 into bit 2 and
// 8 into bit 7. Combined flags such as 3 match no case and give -1 without a wait.
std::int32_t DsiWaitHostFlag(std::intptr_t dsp, std::int32_t flag) {
  std::int32_t bit;
  switch (flag) {
    case 1:
      bit = 2;
      break;
    case 2:
      bit = 1;
      break;
    case 4:
      bit = 0;
      break;
    case 8:
      bit = 7;
      break;
    case 16:
      bit = 8;
      break;
    case 32:
      bit = 9;
      break;
    default:
      return kMissing;
  }
  if (!g_dsiEntries[kDsiWaitHostBit]) return kMissing;
  return DsiWaitHostBit(dsp, bit, 1, kDsiWait);
}
