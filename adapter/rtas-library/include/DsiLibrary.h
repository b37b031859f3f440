#pragma once
// Binding of the host's DSP-card support library "DSI.dll". Nothing in the system calls its
// entry points; the group binds it at initialisation and releases it when destroyed.
#include <cstdint>

// Loads the library from the engine module's folder only (never by a search), resolves
// its 43 entry points; -7053 when there is no engine or library or the last entry is
// missing, else 0.
std::int32_t BindDsiLibrary();
void UnbindDsiLibrary();
bool DsiShellFlag();
bool DsiIsBound();
// Entry points resolved by the last binding (tests look at the count).
std::int32_t DsiResolvedEntryCount();

#define PI_DSI_ARGS_1 std::intptr_t
#define PI_DSI_ARGS_2 std::intptr_t, std::intptr_t
#define PI_DSI_ARGS_3 std::intptr_t, std::intptr_t, std::intptr_t
#define PI_DSI_ARGS_4 std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t
#define PI_DSI_ARGS_7 \
  std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t
// One wrapper per entry point: its result, or -1 when the entry is missing.
#define DSI_ENTRY(name, count, kind) std::int32_t name(PI_DSI_ARGS_##count);
#include "dsi_entries.def"
#undef DSI_ENTRY

// Waits for one host bit to read 1: flags 1, 2, 4, 8, 16, 32 select bits 2, 1, 0, 7, 8, 9;
// any other flag or a missing entry answers -1 in the low 16 bits.
std::int32_t DsiWaitHostFlag(std::intptr_t dsp, std::int32_t flag);
