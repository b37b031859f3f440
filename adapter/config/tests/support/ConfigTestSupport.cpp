/*
 * Sets up what the configuration tests work on and runs the programs under test as separate
 * processes. StartProgram forks and execs, and Ended then checks without blocking until the
 * deadline; RunProgram polls it for one program, RunPrograms for a batch. Output goes to files
 * under the test root and not through pipes, so a program that prints much cannot stall while
 * nobody reads. WrapFolder joins the pieces by staging the programs, linking plug-ins into a scan
 * folder and running Tolvane, and WrapperOf then looks up a result in the folder it returned.
 */
#include "ConfigTestSupport.h"

#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "PlaceholderConfig.h"
#include "SettingsRegistry.h"
#include "test_support.h"
#include "win/registry.h"
#include "win/testing/registry.h"

namespace fs = std::filesystem;

namespace configtest {

std::string PluginFolder() { return testsupport::WinRoot() + "/Program Files/Common Files/Velmar/DAE/Plug-Ins"; }

std::string MakePluginFolder() {
  fs::create_directories(PluginFolder());
  return PluginFolder();
}

std::string CompanionBytes() {
  std::string bytes = "ZRSR";
  // The length is given because a string made from the bare literal would stop at the first zero
  // byte and hold one byte instead of four.
  bytes += std::string("\x01\x00\x00\x00", 4);
  bytes += placeholder::kCompanionName;
  bytes += '\0';
  return bytes;
}

// Copied files may be staged again, but create_symlink throws when a link's name is taken, so a
// second call under the same test root fails once there are libraries to link. WrapFolder
// remembers its folder for that reason.
std::string StageProgramFolder(const std::vector<std::string>& programs) {
  std::string bin = testsupport::BinDir();
  std::string folder = testsupport::WinRoot() + "/staging";
  fs::create_directories(folder);
  for (const std::string& program : programs)
    fs::copy_file(bin + "/" + program, folder + "/" + program, fs::copy_options::overwrite_existing);
  // The programs find their libraries beside themselves.
  for (const auto& entry : fs::directory_iterator(bin)) {
    std::string name = entry.path().filename().string();
    // The name must begin with "lib" but may hold ".so" at any place, so a versioned name such as
    // libx.so.1 is linked too.
    if (name.rfind("lib", 0) == 0 && name.find(".so") != std::string::npos)
      fs::create_symlink(entry.path(), folder + "/" + name);
  }
  fs::copy_file(bin + "/test_template.dpm", folder + "/template.dpm", fs::copy_options::overwrite_existing);
  testsupport::WriteFile(folder + "/template.dpm.rsr", CompanionBytes());
  return folder;
}

std::string ProbeLogPath() { return testsupport::WinRoot() + "/state/pelorin/sondrel.log"; }

std::string VariantPath(const std::string& variant) { return testsupport::BinDir() + "/vst_" + variant + ".so"; }

// An empty fileName keeps the variant's own name: variant "delay" becomes delay.so in the folder,
// pointing at vst_delay.so. A link name already taken throws.
void LinkVariant(const std::string& folder, const std::string& variant, const std::string& fileName) {
  fs::create_directories(folder);
  fs::create_symlink(VariantPath(variant), folder + "/" + (fileName.empty() ? variant + ".so" : fileName));
}

namespace {

// A program started in the background, its output going to files of its own.
struct StartedProgram {
  pid_t pid = -1;
  // On the steady clock, so setting the system time neither shortens nor extends a run.
  std::chrono::steady_clock::time_point deadline;
  std::string outputFile, errorFile;
  std::string notStarted;  // why fork failed
};

// Programs running at the same time need different values of filePrefix, or they would truncate
// each other's output files.
StartedProgram StartProgram(const ProgramCall& call, int timeoutSeconds, const std::string& workingFolder,
                            const std::string& filePrefix) {
  StartedProgram started;
  started.errorFile = testsupport::WinRoot() + "/" + filePrefix + "-stderr.txt";
  started.outputFile = testsupport::WinRoot() + "/" + filePrefix + "-stdout.txt";
  // Made before the fork: the child of a threaded test only redirects, changes folder and execs.
  std::vector<char*> argv;
  // execv wants pointers to non-const char but does not write through them. They point into call,
  // which the child sees in its own copy of the memory.
  argv.push_back(const_cast<char*>(call.program.c_str()));
  for (const std::string& arg : call.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  started.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  started.pid = ::fork();
  if (started.pid < 0) started.notStarted = std::strerror(errno);
  // The child has only the thread that forked. An allocation here could wait for ever on a lock
  // that another thread held at that moment.
  if (started.pid == 0) {
    int fd = ::open(started.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) ::dup2(fd, 2);
    int out = ::open(started.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) ::dup2(out, 1);
    // 126 stands for a folder that could not be entered and 127 for a program that could not be
    // executed. _exit skips the test process's exit handlers and does not flush its buffered
    // output a second time.
    if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) ::_exit(126);
    ::execv(call.program.c_str(), argv.data());
    ::_exit(127);
  }
  return started;
}

// True once the program has ended, or was killed at its deadline, with its result.
bool Ended(const StartedProgram& started, ProgramResult* result) {
  if (started.pid < 0) {
    result->errorOutput = "(could not be started: " + started.notStarted + ")";
    return true;
  }
  int status = 0;
  // With WNOHANG, waitpid gives 0 while the program runs. Once it gives the pid the child is
  // reaped, so Ended must not be asked again about a program after it has returned true.
  if (::waitpid(started.pid, &status, WNOHANG) != started.pid) {
    if (std::chrono::steady_clock::now() <= started.deadline) return false;
    ::kill(started.pid, SIGKILL);
    ::waitpid(started.pid, &status, 0);
    // A killed program gets no status and no standard output in its result, only what it wrote to
    // the error file and this note.
    result->errorOutput = testsupport::ReadFile(started.errorFile) + "\n(killed after the deadline)";
    return true;
  }
  // An exit code stays as it is, and death by a signal turns negative: exit code 3 gives 3,
  // SIGSEGV (11) gives -11.
  result->status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  result->errorOutput = testsupport::ReadFile(started.errorFile);
  result->output = testsupport::ReadFile(started.outputFile);
  return true;
}

constexpr std::chrono::milliseconds kEndPoll{10};

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args, int timeoutSeconds,
                         const std::string& workingFolder) {
  testsupport::CheckSafetyNet(std::chrono::seconds(timeoutSeconds));
  ProgramResult result;
  const StartedProgram started = StartProgram({program, args}, timeoutSeconds, workingFolder, "program");
  while (!Ended(started, &result)) std::this_thread::sleep_for(kEndPoll);
  return result;
}

// Results stand in the order of calls, whatever order the programs end in, because running is
// keyed by the index of the call.
std::vector<ProgramResult> RunPrograms(const std::vector<ProgramCall>& calls, int timeoutSeconds) {
  testsupport::CheckSafetyNet(std::chrono::seconds(timeoutSeconds));
  std::vector<ProgramResult> results(calls.size());
  const std::size_t atOnce = testsupport::UsableCores();
  std::map<std::size_t, StartedProgram> running;
  std::size_t next = 0;
  while (next < calls.size() || !running.empty()) {
    // Tops up to the limit: with five calls and two cores, 0 and 1 start, and 2 starts as soon as
    // either ends. A deadline is counted from the program's own start, so waiting for a place
    // costs none of it.
    while (next < calls.size() && running.size() < atOnce) {
      running[next] = StartProgram(calls[next], timeoutSeconds, {}, "program-" + std::to_string(next));
      ++next;
    }
    bool ended = false;
    for (auto it = running.begin(); it != running.end();) {
      if (Ended(it->second, &results[it->first])) {
        it = running.erase(it);
        ended = true;
      } else {
        ++it;
      }
    }
    // Skipped when a program has just ended, so its place is filled at once.
    if (!ended) std::this_thread::sleep_for(kEndPoll);
  }
  return results;
}

// Lays out the file header, three section headers, zeros up to 4096, the symbols and then the
// strings. With two symbols of 24 bytes the strings begin at 4144. The table sizes in the headers
// come from elf and are not worked out from the contents, so a test can declare more or less than
// is there.
bool WriteCraftedElf(const std::string& path, const CraftedElf& elf) {
  constexpr std::uint64_t kSymbolsAt = 4096;
  const std::uint64_t stringsAt = kSymbolsAt + elf.symbols.size() * sizeof(Elf64_Sym);
  Elf64_Ehdr header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = ELFCLASS64;
  header.e_ident[EI_DATA] = ELFDATA2LSB;
  header.e_ident[EI_VERSION] = EV_CURRENT;
  header.e_type = ET_DYN;
  header.e_machine = EM_X86_64;
  header.e_version = EV_CURRENT;
  header.e_ehsize = sizeof header;
  // The section table follows the header directly. Three entries of 64 bytes end at 256, well
  // before the symbols, so the resize below only pads.
  header.e_shoff = sizeof header;
  header.e_shentsize = sizeof(Elf64_Shdr);
  header.e_shnum = 3;
  // Entry 0 stays all zero, as ELF reserves it; sh_link in entry 1 names entry 2 as the table
  // holding the symbol names.
  Elf64_Shdr sections[3] = {};
  sections[1].sh_type = SHT_DYNSYM;
  sections[1].sh_offset = kSymbolsAt;
  sections[1].sh_size = elf.symbolBytes;
  sections[1].sh_entsize = sizeof(Elf64_Sym);
  sections[1].sh_link = 2;
  sections[2].sh_type = SHT_STRTAB;
  sections[2].sh_offset = stringsAt;
  sections[2].sh_size = elf.stringBytes;
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
  bytes.append(reinterpret_cast<const char*>(sections), sizeof sections);
  bytes.resize(kSymbolsAt, '\0');
  // name is an offset into elf.strings and not a text. A section of 0 marks the symbol as
  // undefined, that is, imported.
  for (const auto& [name, section] : elf.symbols) {
    Elf64_Sym symbol{};
    symbol.st_name = name;
    symbol.st_shndx = section;
    symbol.st_info = ELF64_ST_INFO(STB_GLOBAL, STT_FUNC);
    bytes.append(reinterpret_cast<const char*>(&symbol), sizeof symbol);
  }
  bytes += elf.strings;
  if (!testsupport::WriteFile(path, bytes)) return false;
  // Only ever lengthens the file, filling with zeros; a fileSize no larger than the contents
  // leaves it alone.
  return elf.fileSize <= bytes.size() || ::truncate(path.c_str(), static_cast<off_t>(elf.fileSize)) == 0;
}

CVstPluginInfo LoadRecord(const std::string& name) {
  CVstPluginInfo record;
  // Has to be set before Load, which is given nothing else to tell the record by.
  record.originalName = name;
  record.Load(false);
  return record;
}

bool HasValue(const std::string& valueName) {
  for (const auto& value :
       win::registry_debug::ListValues(win::HKEY_LOCAL_MACHINE, SettingsKeyPath(kDatabaseKey).c_str()))
    if (value.name == valueName) return true;
  return false;
}

// Each plug-in is a link name and the path it points at. A second run for the same vendor under
// one root needs its own scanName if link names repeat, since create_symlink throws on a name
// already there. A failing run is recorded as a test failure, yet run is still filled and the
// folder returned.
std::string WrapFolder(const std::string& vendor, const std::vector<std::pair<std::string, std::string>>& plugins,
                       const std::string& scanName, ProgramResult* run, int timeoutSeconds) {
  // Staged once per test root.
  static std::map<std::string, std::string> staged;
  // A root not seen before gets an empty entry, which means nothing is staged there yet.
  std::string& programs = staged[testsupport::WinRoot()];
  if (programs.empty()) {
    programs = StageProgramFolder({"Tolvane", "Sondrel"});
    // Replaces the test template and made-up companion that StageProgramFolder put there with the
    // pair from the bin folder, so Tolvane works from those.
    for (const char* file : {"template.dpm", "template.dpm.rsr"})
      fs::copy_file(testsupport::BinDir() + "/" + file, programs + "/" + file, fs::copy_options::overwrite_existing);
  }
  std::string folder = MakePluginFolder();
  std::string scan = testsupport::WinRoot() + "/scan-" + (scanName.empty() ? vendor : scanName);
  fs::create_directories(scan);
  for (const auto& [name, path] : plugins) fs::create_symlink(path, scan + "/" + name);
  auto result =
      RunProgram(programs + "/Tolvane", {"-auto", "-nosplash", "-vendor:" + vendor, "-path:" + scan}, timeoutSeconds);
  EXPECT_EQ(result.status, 0) << result.errorOutput;
  if (run) *run = result;
  return folder;
}

// An effect "Delay" is looked for as VWDelay.dpm. If it is missing, the failure lists what the
// folder does hold, and the path is returned all the same, so the calling test goes on.
std::string WrapperOf(const std::string& folder, const std::string& effectName) {
  std::string path = folder + "/VW" + effectName + ".dpm";
  if (fs::exists(path)) return path;
  std::string written;
  for (const auto& entry : fs::directory_iterator(folder)) written += " " + entry.path().filename().string();
  ADD_FAILURE() << "no wrapper for " << effectName << "; the folder holds:" << written;
  return path;
}

}  // namespace configtest
