#pragma once
// COM and OLE initialisation of the calling thread. Nothing here starts a real COM
// runtime: each thread keeps counters that the matching uninitialise calls undo, and
// tests read them to check that every initialise has its uninitialise.
#include "win/api.h"
#include "win/com.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

// S_OK for the thread's first initialisation, S_FALSE when it was already initialised.
// OleInitialize also initialises COM, as the system does.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
HRESULT OleInitialize(void* reserved);
void OleUninitialize();

}  // namespace win
