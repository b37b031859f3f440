#pragma once
// Helpers every test program shares.
#include <string>

namespace testsupport {

// The machine-state root of the running test (a fresh folder per test case).
std::string WinRoot();

// The folder that holds the test program, and with it every built program and library.
std::string BinDir();

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Writes a whole file, creating missing parent folders.
bool WriteFile(const std::string& path, const std::string& bytes);

}  // namespace testsupport
