/*
 * Holds one shared process group pointer, without creating or deleting the group.
 */
#include "GroupSingleton.h"

namespace {
CProcessGroupInterface* g_group = nullptr;
}

CProcessGroupInterface* GetProcessGroup() { return g_group; }

void SetProcessGroup(CProcessGroupInterface* group) { g_group = group; }
