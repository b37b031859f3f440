// The DSP-card support library stand-in (libDSI.so): every entry point answers 0. Built
// complete, and without its last entry point for the binding's failure path.
#include <cstdint>

#define DSI_EXPORT extern "C" __attribute__((visibility("default")))
#define DSI_ARGS_1 std::intptr_t
#define DSI_ARGS_2 std::intptr_t, std::intptr_t
#define DSI_ARGS_3 std::intptr_t, std::intptr_t, std::intptr_t
#define DSI_ARGS_4 std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t
#define DSI_ARGS_7 \
  std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t

#define DSI_ENTRY(name, count, kind) DSI_EXPORT std::intptr_t name(DSI_ARGS_##count);
#include "dsi_entries.def"
#undef DSI_ENTRY

#define DSI_ENTRY(name, count, kind) \
  std::intptr_t name(DSI_ARGS_##count) { return 0; }
#ifdef DSI_WITHOUT_LAST_ENTRY
// The last entry point is left out: its definition takes another, hidden name.
#define DsiSetShellHostCodeHandler DsiLeftOutEntry
#endif
#include "dsi_entries.def"
#undef DSI_ENTRY
