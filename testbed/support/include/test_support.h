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

// Every streaming client loads the patches of every unit it resolves, so a client in
// one test process would add its calls to the units of another. Tests that run a
// client against the test network's real DNS-SD daemon take turns through a lock file
// beside its private bus (the D-Bus address "unix:path=..."); the turn lasts until the
// process ends. False, with the reason, when the address is not a socket path or the
// turn did not come within two minutes.
bool TakeRealDnssdTurn(const std::string& busAddress, std::string* why);

// Tests that put windows on the shared test display (or read its pixels, pointer and
// keyboard) take turns the same way, for the life of the process.
bool TakeDisplayTurn(const std::string& display, std::string* why);

}  // namespace testsupport
