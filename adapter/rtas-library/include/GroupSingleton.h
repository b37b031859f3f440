#pragma once
// The library's one group object. The adapter's open creates and registers it and its last
// close deletes it; routines reach it only through here and answer -7003 while there is none.
class CProcessGroupInterface;

CProcessGroupInterface* GetProcessGroup();
void SetProcessGroup(CProcessGroupInterface* group);
