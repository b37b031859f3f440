#pragma once
// Staging for the configuration program's tests: a program folder with Tolvane, Sondrel
// and the stand-in template side by side, the host plug-in folder, and plug-in folders
// built from the test variants.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "CVstPluginInfo.h"

namespace configtest {

// "<root>/Program Files/Common Files/Velmar/DAE/Plug-Ins", created.
std::string MakePluginFolder();
std::string PluginFolder();

// A folder below the test root holding copies of the named programs (from the build's
// program folder) with the build's libraries linked beside them, plus template.dpm and
// template.dpm.rsr from the stand-in template.
std::string StageProgramFolder(const std::vector<std::string>& programs);

// Where the probe a test starts keeps its log: the test's state folder,
// "<root>/state/pelorin/sondrel.log".
std::string ProbeLogPath();

// A test variant's path in the build, e.g. VariantPath("gain").
std::string VariantPath(const std::string& variant);
// Links each variant into `folder` as "<variant>.so" (or the given file name).
void LinkVariant(const std::string& folder, const std::string& variant, const std::string& fileName = {});

// The template's companion: "ZRSR", version 1, then the 33-byte name field.
std::string CompanionBytes();

struct ProgramResult {
  int status = -1;  // exit status 0..255, or -signal
  std::string errorOutput;
  std::string output;  // what it wrote to standard output
};
// Runs `program` with `args` and a bounded wait (shorter than the ctest entry's limit, or
// the test fails); the environment is the test's own, and so is the current folder unless
// `workingFolder` names another.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args, int timeoutSeconds,
                         const std::string& workingFolder = {});
// Programs that do not depend on each other, run as RunProgram runs one but side by side, as
// many at once as the process has cores to run on, each with output files of its own and its own
// bounded wait; answers their results in the order of `calls`.
struct ProgramCall {
  std::string program;
  std::vector<std::string> args;
};
std::vector<ProgramResult> RunPrograms(const std::vector<ProgramCall>& calls, int timeoutSeconds);

// Tolvane run as the installer runs it, with the built adapter template beside it, on a scan
// folder holding `plugins` (file name -> path) for `vendor`; answers the host's plug-in
// folder the wrappers went to. The scan folder is named after `scanName`, else the vendor;
// Tolvane's own run goes to `run` when one is given, and is stopped after `timeoutSeconds`.
std::string WrapFolder(const std::string& vendor, const std::vector<std::pair<std::string, std::string>>& plugins,
                       const std::string& scanName = {}, ProgramResult* run = nullptr, int timeoutSeconds = 150);
// The wrapper Tolvane wrote for the plug-in whose effect name is `effectName` (a test
// failure, naming what the folder holds, when there is none).
std::string WrapperOf(const std::string& folder, const std::string& effectName);

// A 64-bit ELF shared object with no program headers: its dynamic symbol table holds
// `symbols` but claims `symbolBytes`, its string table holds `strings` but claims
// `stringBytes`, and the file is made `fileSize` bytes long (sparse) when that is more
// than its content.
struct CraftedElf {
  std::vector<std::pair<std::uint32_t, std::uint16_t>> symbols;  // name offset, section index
  std::string strings;
  std::uint64_t symbolBytes = 0;
  std::uint64_t stringBytes = 0;
  std::uint64_t fileSize = 0;
};
bool WriteCraftedElf(const std::string& path, const CraftedElf& elf);

// The record stored under `name`, loaded fresh from the database.
CVstPluginInfo LoadRecord(const std::string& name);
bool HasValue(const std::string& valueName);

}  // namespace configtest
