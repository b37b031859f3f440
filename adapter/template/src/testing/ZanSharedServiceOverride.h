#pragma once
// Lets a test choose the shared-services object every process sees (null: none), so each
// test starts from a fresh one and the path without the library runs in the same binary.
#include "ZanShared/ZanSharedInterface.h"

void OverrideZanSharedService(ZanShared::IZanSharedDLL* service);
void EndZanSharedServiceOverride();
