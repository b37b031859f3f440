#pragma once
// Browsing again in a process whose last instance stopped it: a person who removes
// every instance from a session and adds one later must find the units switched on
// since.

// Browses again unless browsing runs or the process is ending; never waits (see
// BrowseWrapper::Resume). The client calls it whenever an instance registers.
void ResumeDiscovery();

// Whether the client the unit-list handler serves has instances registered: a stop
// asked for after the last one left must not end the browsing a newer one needs.
bool UnitListHandlerServesInstances();
