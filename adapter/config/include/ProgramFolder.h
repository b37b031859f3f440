#pragma once
// The folder of the running program, where the probe and the template lie beside it.
#include <string>

// Without a trailing '/'.
std::string ProgramFolder();
// Tests stand a staging folder in for the program's own; empty restores it.
void OverrideProgramFolder(const std::string& folder);
