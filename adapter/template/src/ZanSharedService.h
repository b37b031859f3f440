#pragma once
// The shared-services object of the process, loaded from beside this template copy.
#include "ZanShared/ZanSharedInterface.h"

// Null when the library cannot be loaded (tried again next time) or lacks its export.
ZanShared::IZanSharedDLL* GetZanSharedService();
