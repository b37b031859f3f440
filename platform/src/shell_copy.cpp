/*
 * Implements the copy operation of SHFileOperation on POSIX files. The source and destination
 * lists are parsed, network paths are mapped to local ones, wildcards are expanded, and each
 * source then goes through CopyEntry, which recurses via CopyFolder down to CopyOneFile. A CopyRun
 * travels along and holds the error; each function returns a Step, and anything but kDone unwinds
 * the whole recursion. What was copied before a stop or failure stays in place.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "win/error.h"
#include "win/prompt.h"
#include "win/shell_copy.h"
#include "win/unc.h"

namespace win {

namespace {

namespace fs = std::filesystem;

// How a step ended: done, skipped by the user, stopped by the user, or failed.
enum class Step { kDone, kStopped, kFailed };

// Holds the Win32 code and the matching errno of the step that ended the run. Both keep their
// success values unless Fail or Stop is called.
struct CopyRun {
  SHFILEOPSTRUCT* op;
  DWORD code = ERROR_SUCCESS;
  int err = 0;

  Step Fail(DWORD c, int e) {
    code = c;
    err = e;
    return Step::kFailed;
  }
  Step FailFromErrno(int e) { return Fail(ErrorFromErrno(e), e); }
  // The flags suppress prompts, so a clear bit means the user is asked.
  bool Asks(FILEOP_FLAGS flag) const { return (op->fFlags & flag) == 0; }
  Step Stop() {
    op->fAnyOperationsAborted = TRUE;
    code = ERROR_CANCELLED;
    err = ECANCELED;
    return Step::kStopped;
  }
};

std::vector<std::string> ParseList(const char* list) {
  std::vector<std::string> items;
  // The list is a run of strings closed by an empty one: "a\0b\0\0" gives "a" and "b". Without the
  // second terminator the loop would run past the end.
  for (const char* p = list; *p; p += std::char_traits<char>::length(p) + 1) items.emplace_back(p);
  return items;
}

bool EndsInSeparator(const std::string& path) { return !path.empty() && (path.back() == '/' || path.back() == '\\'); }

// A native path stays as it is; a network path goes through the share table.
bool Localise(const std::string& path, std::string* local) {
  if (!IsUncPath(path)) {
    *local = path;
    return true;
  }
  *local = UncToLocalPath(path);
  return !local->empty();
}

int ErrnoFor(DWORD code) { return code == ERROR_BAD_PATHNAME ? EINVAL : ENOENT; }

// True also when both are the same folder. weakly_canonical accepts a path whose tail does not
// exist yet, and comparing whole components keeps "/a/bc" from counting as inside "/a/b".
bool Inside(const fs::path& candidate, const fs::path& folder) {
  std::error_code ec;
  const fs::path a = fs::weakly_canonical(candidate, ec);
  const fs::path b = fs::weakly_canonical(folder, ec);
  auto ai = a.begin();
  for (auto bi = b.begin(); bi != b.end(); ++bi, ++ai) {
    if (bi->empty()) continue;
    if (ai == a.end() || *ai != *bi) return false;
  }
  return true;
}

Step EnsureCopyFolder(CopyRun& run, const fs::path& folder, bool ask) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return Step::kDone;
  if (ask) {
    const std::string text = "The folder \"" + folder.string() + "\" does not exist.\n\nDo you want to create it?";
    if (MessageBox(run.op->hwnd, text.c_str(), "Confirm Folder Create", MB_YESNO | MB_ICONQUESTION) != IDYES)
      return run.Stop();
  }
  // create_directories also returns false when the folder already exists, so only a set `ec` is a
  // failure.
  if (!fs::create_directories(folder, ec) && ec) return run.FailFromErrno(ec.value());
  return Step::kDone;
}

// Writes the file beside its target and renames it over the target, so that the target
// is either the old file or the whole new one.
Step CopyOneFile(CopyRun& run, const fs::path& source, const fs::path& target) {
  std::error_code ec;
  if (fs::exists(target, ec) && run.Asks(FOF_NOCONFIRMATION)) {
    const std::string text = "This folder already contains a file named \"" + target.filename().string() +
                             "\".\n\nDo you want to replace the existing file?";
    const int answer = MessageBox(run.op->hwnd, text.c_str(), "Confirm File Replace", MB_YESNOCANCEL | MB_ICONWARNING);
    // No skips just this file and the run goes on; Cancel, or closing the prompt, ends it.
    if (answer == IDNO) return Step::kDone;
    if (answer != IDYES) return run.Stop();
  }
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return run.FailFromErrno(errno);
  struct stat info {};
  ::fstat(in, &info);
  // The temporary sits in the target's own folder because rename cannot cross file systems.
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".copy-XXXXXX")).string();
  const int out = ::mkstemp(temp.data());
  if (out < 0) {
    const int e = errno;
    ::close(in);
    return run.FailFromErrno(e);
  }
  // Keeps the first errno; the steps below run their work only while it is 0, so clean-up cannot
  // hide the cause.
  int failure = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    // write may accept less than asked, so the remainder of the buffer is written from `done` on.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        failure = errno;
        break;
      }
      done += put;
    }
    // The break inside the write loop leaves only that loop; this one ends the copy.
    if (failure) break;
  }
  ::close(in);
  // mkstemp creates the file for its owner alone, so the source's permissions are applied before
  // the rename makes it visible.
  if (!failure) ::fchmod(out, info.st_mode & 07777);
  // close can report a write error that came late, so it has to succeed before the old target is
  // replaced.
  if (::close(out) != 0 && !failure) failure = errno;
  if (!failure && ::rename(temp.c_str(), target.c_str()) != 0) failure = errno;
  if (failure) {
    ::unlink(temp.c_str());
    return run.FailFromErrno(failure);
  }
  return Step::kDone;
}

Step CopyEntry(CopyRun& run, const fs::path& source, const fs::path& target);

Step CopyFolder(CopyRun& run, const fs::path& source, const fs::path& target) {
  // Copying a folder into itself would keep finding its own fresh copy and never finish.
  if (Inside(target, source)) return run.Fail(ERROR_INVALID_PARAMETER, EINVAL);
  std::error_code ec;
  // A target folder that already exists is merged into, not refused.
  if (!fs::is_directory(target, ec) && !fs::create_directory(target, ec) && ec) return run.FailFromErrno(ec.value());
  for (fs::directory_iterator it(source, ec), end; it != end; it.increment(ec)) {
    if (ec) break;
    const Step step = CopyEntry(run, it->path(), target / it->path().filename());
    if (step != Step::kDone) return step;
  }
  // A listing error ends the loop just as the last entry does; `ec` tells the two apart.
  if (ec) return run.FailFromErrno(ec.value());
  return Step::kDone;
}

Step CopyEntry(CopyRun& run, const fs::path& source, const fs::path& target) {
  std::error_code ec;
  // fs::status follows symbolic links, so a link is copied as what it points to, and a dangling
  // one is reported as not found.
  const fs::file_status status = fs::status(source, ec);
  if (!fs::exists(status)) return run.Fail(ERROR_FILE_NOT_FOUND, ENOENT);
  if (fs::is_directory(status)) return CopyFolder(run, source, target);
  return CopyOneFile(run, source, target);
}

// "folder/*" (or "*.*") stands for every entry of the folder.
bool ExpandSource(const std::string& source, std::vector<fs::path>* out) {
  const fs::path path(source);
  const std::string last = path.filename().string();
  // Just these two patterns are expanded; "*.txt" is taken as a literal file name.
  if (last != "*" && last != "*.*") {
    out->push_back(path);
    return true;
  }
  std::error_code ec;
  // A bare "*" has no parent path and means the current folder.
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  if (!fs::is_directory(folder, ec)) return false;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) out->push_back(it->path());
  return !ec;
}

}  // namespace

int SHFileOperation(SHFILEOPSTRUCT* operation) {
  // Every exit goes through here, so the return value and the last error always agree; errno is
  // touched only on failure.
  auto finish = [](DWORD code, int err) {
    SetLastError(code);
    if (code != ERROR_SUCCESS) errno = err;
    return static_cast<int>(code);
  };
  if (!operation || !operation->pFrom || !operation->pTo) return finish(ERROR_INVALID_PARAMETER, EINVAL);
  operation->fAnyOperationsAborted = FALSE;
  if (operation->wFunc != FO_COPY) return finish(ERROR_NOT_SUPPORTED, ENOTSUP);

  const std::vector<std::string> fromList = ParseList(operation->pFrom);
  const std::vector<std::string> toList = ParseList(operation->pTo);
  if (fromList.empty() || toList.empty()) return finish(ERROR_INVALID_PARAMETER, EINVAL);

  std::string destination;
  // Only the first destination is used; further ones in the list are ignored.
  if (!Localise(toList.front(), &destination)) {
    const DWORD code = GetLastError();
    return finish(code, ErrnoFor(code));
  }
  std::vector<fs::path> sources;
  for (const auto& from : fromList) {
    std::string local;
    if (!Localise(from, &local)) {
      const DWORD code = GetLastError();
      return finish(code, ErrnoFor(code));
    }
    if (!ExpandSource(local, &sources)) return finish(ERROR_PATH_NOT_FOUND, ENOENT);
  }

  std::error_code ec;
  // The count is taken after wildcard expansion, so several sources always need a folder. A single
  // "a.txt" copied to "out/b.txt", where that is no folder, is written under the new name, and
  // only "out" has to exist.
  const bool intoFolder = EndsInSeparator(toList.front()) || EndsInSeparator(destination) ||
                          fs::is_directory(destination, ec) || sources.size() > 1;
  const fs::path destPath(destination);
  const fs::path folder = intoFolder ? destPath : destPath.parent_path();

  CopyRun run{operation};
  for (const auto& source : sources) {
    // All sources are checked before a folder is created or a file written, so a missing one
    // leaves the disk as it was.
    if (!fs::exists(source, ec)) return finish(ERROR_FILE_NOT_FOUND, ENOENT);
  }
  Step step = EnsureCopyFolder(run, folder.empty() ? fs::path(".") : folder, run.Asks(FOF_NOCONFIRMMKDIR));
  for (std::size_t i = 0; step == Step::kDone && i < sources.size(); ++i) {
    const fs::path target = intoFolder ? folder / sources[i].filename() : destPath;
    step = CopyEntry(run, sources[i], target);
  }
  // A file the user declined to replace does not set a code, so such a run still reports success.
  return finish(run.code, run.err);
}

}  // namespace win
