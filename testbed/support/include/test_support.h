#pragma once
// Helpers every test program shares.
#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport {

// The machine-state root of the running test (a fresh folder per test case).
std::string WinRoot();

// The folder that holds the test program, and with it every built program and library.
std::string BinDir();

// The folder of the stand-ins tests start in place of other programs (a file manager's
// opener, a viewer), kept out of BinDir so that the programs there never find them.
std::string TestBinDir();

// The sanitizer runtimes this process runs with (space-separated paths; empty in a plain
// build): an outside host that is not built with them must load them first to load our
// sanitized modules.
std::string SanitizerRuntimes();

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Writes a whole file, creating missing parent folders.
bool WriteFile(const std::string& path, const std::string& bytes);

// This process's environment ("NAME=value" each) but the variables whose text starts with
// one of `prefixes`: the start of a child's, which sets those itself.
std::vector<std::string> EnvironmentWithout(std::initializer_list<const char*> prefixes);

// Whether the thread of this process with the kernel id `thread` sleeps in the kernel
// (its state S or D), as one waiting for a lock does once it stops looking; false for 0.
bool ThreadAsleep(int thread);

// The cores this process may run on (its CPU set, as nproc counts them; a container or
// taskset gives fewer than the machine has), at least one: what a test sizes its load by.
unsigned UsableCores();

// The time limit ctest gives the running entry (PELORIN_TEST_TIMEOUT, which the suite
// discovery sets for every entry); zero outside ctest.
std::chrono::seconds EntryTimeLimit();

// Adds a failure when a safety net of `net` is not shorter than the entry's time limit:
// ctest would stop the process first, and the net's message would be lost.
void CheckSafetyNet(std::chrono::milliseconds net);

// Polls `done` every `pause` until it holds; false when `timeout` passed first. Only for
// what happens outside the process (a DNS-SD daemon) and cannot be waited on as an event.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
               std::chrono::milliseconds pause = std::chrono::milliseconds(20));

// Points the platform's DNS-SD calls at the test network's real Avahi daemon, on the
// private D-Bus that scripts/test names in PELORIN_TEST_DBUS, and returns that address.
// Every streaming client loads the patches of every unit it resolves, so a client in one
// test process would add its calls to the units of another: tests that use the daemon
// take turns through a lock file beside its bus, a turn lasting until the process ends.
// Without PELORIN_TEST_DBUS the running test is skipped; a daemon there that the
// platform's DNS-SD cannot reach, or a turn that does not come within two minutes, fails
// it. All three return "", and the caller returns at once.
std::string UseRealDnssd();

// Tests that put windows on a test display (or read its pixels, pointer and keyboard)
// take turns the same way, for the life of the process. The lock file is in the folder
// PELORIN_TEST_DISPLAY_LOCKS names (scripts/test's own: display numbers repeat in other
// network namespaces, and a server started with -displayfd makes no lock file), else a
// local display server's own lock file where there is one. Under ctest with scripts/test's
// resource file every test that uses a display has one of its own: a wait then shows a
// test ctest does not know as one, and is written to stderr.
bool TakeDisplayTurn(const std::string& display, std::string* why);

// The display ctest allocated to this process from its resource `display`
// (CTEST_RESOURCE_GROUP_<n>_DISPLAY="id:x99,slots:1" gives ":99"); "" without one.
// The test main makes it the process's PELORIN_TEST_DISPLAY.
std::string AllocatedDisplay();

}  // namespace testsupport
