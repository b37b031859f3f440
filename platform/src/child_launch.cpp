/*
 * Starts a program in a forked child and waits just long enough to learn whether exec worked.
 * LaunchChild checks its input and builds an ExecPlan while allocation is still allowed, then has
 * the child service run the fork. The child sets up its group or session, streams and directory
 * from that plan and calls exec. The close-on-exec pipe joins the two sides: end of file means
 * that exec went through, while a FailureReport names the stage that failed, which becomes the
 * caller's error code.
 */
#include "child_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "child_service.h"
#include "current_directory.h"
#include "win/desktop_environment.h"
#include "win/error.h"

extern char** environ;

namespace win::detail {

namespace {

enum class Stage : int { Setup, Directory, Exec };

// What a child whose exec failed writes back before it exits.
struct FailureReport {
  Stage stage;
  int err;
};

// Everything the child needs, built before the fork: the child may not allocate.
struct ExecPlan {
  std::string path;
  std::vector<std::string> argStore;
  // Points into argStore, which must not change once this is filled; envp relies on envStore in
  // the same way.
  std::vector<char*> argv;
  std::string directory;
  // The person's program gets the desktop's environment; a helper ours, as it is.
  std::vector<std::string> envStore;
  std::vector<char*> envp;
  int nullFd = -1;
  int reportFd = -1;
  pid_t parent = 0;
  bool endsWithCaller = true;
};

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Keeps a descriptor clear of 0..2, which the child overwrites with the null device.
int AboveStandardStreams(int fd) {
  if (fd < 0 || fd > 2) return fd;
  // On failure this gives -1, and errno is kept across the close so that the caller reports the
  // reason for the failed duplication.
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  int err = errno;
  close(fd);
  errno = err;
  return moved;
}

bool HasNul(const std::string& text) { return text.find('\0') != std::string::npos; }

[[noreturn]] void Fail(int reportFd, Stage stage, int err) {
  FailureReport report{stage, err};
  ssize_t written;
  do {
    written = write(reportFd, &report, sizeof report);
  } while (written < 0 && errno == EINTR);
  _exit(127);
}

void CloseOtherDescriptors(int keep) {
  // Closes the ranges on either side of keep: for 7, first 3 to 6, then 8 upwards. For 3 there is
  // no lower range. The loop below serves kernels without close_range.
  bool closed = (keep <= 3 || close_range(3, static_cast<unsigned>(keep) - 1, 0) == 0) &&
                close_range(static_cast<unsigned>(keep) + 1, ~0U, 0) == 0;
  if (closed) return;
  rlimit limit{};
  int top = 65536;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < 65536) {
    top = static_cast<int>(limit.rlim_cur);
  }
  for (int fd = 3; fd < top; ++fd) {
    if (fd != keep) close(fd);
  }
}

// Runs in the forked child: async-signal-safe calls only.
[[noreturn]] void ChildMain(const ExecPlan& plan) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);  // the forking thread blocks everything
  if (plan.endsWithCaller) {
    if (setpgid(0, 0) != 0) Fail(plan.reportFd, Stage::Setup, errno);
    // Linux ties this signal to the thread that forked, not to the whole process, so forking on a
    // short-lived thread would kill the child early.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != plan.parent) _exit(127);  // the parent died before the signal was armed
  } else if (setsid() < 0) {
    // A session of its own: neither our end nor a hang-up of our terminal reaches it.
    Fail(plan.reportFd, Stage::Setup, errno);
  }
  rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  if (plan.nullFd >= 0) {
    for (int fd = 0; fd <= 2; ++fd) {
      // The copies made by dup2 lose close-on-exec, so the null device stays open as the program's
      // standard streams.
      if (dup2(plan.nullFd, fd) < 0) Fail(plan.reportFd, Stage::Setup, errno);
    }
  }
  if (!plan.directory.empty() && chdir(plan.directory.c_str()) != 0) {
    Fail(plan.reportFd, Stage::Directory, errno);
  }
  CloseOtherDescriptors(plan.reportFd);
  execve(plan.path.c_str(), plan.argv.data(), plan.envp.empty() ? environ : plan.envp.data());
  // Reached only when execve has failed, as it does not return on success.
  Fail(plan.reportFd, Stage::Exec, errno);
}

DWORD ErrorFromReport(const FailureReport& report) {
  switch (report.stage) {
    case Stage::Directory:
      return ERROR_DIRECTORY;
    case Stage::Setup:
      return ErrorFromErrno(report.err);
    case Stage::Exec:
      break;
  }
  switch (report.err) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case ETXTBSY:
      return ERROR_ACCESS_DENIED;
    case ENOEXEC:
    case ELIBBAD:
      return ERROR_BAD_FORMAT;
    default:
      return ErrorFromErrno(report.err);
  }
}

int OpenPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

void Reap(pid_t pid) {
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

LaunchResult LaunchChild(const std::string& path, const std::vector<std::string>& args, const SpawnOptions& options) {
  LaunchResult result;
  if (path.empty()) {
    result.error = ERROR_FILE_NOT_FOUND;
    return result;
  }
  bool anyNul = HasNul(path) || HasNul(options.workingDirectory);
  for (const std::string& arg : args) anyNul = anyNul || HasNul(arg);
  if (anyNul) {
    result.error = ERROR_INVALID_PARAMETER;
    return result;
  }

  ExecPlan plan;
  plan.path = path;
  if (path.front() != '/') {
    std::string cwd = CurrentDirectory();
    if (cwd.empty()) {
      result.error = ERROR_PATH_NOT_FOUND;
      return result;
    }
    // Made absolute here because the child changes directory before exec. With "/srv" current,
    // "bin/tool" runs "/srv/bin/tool", while argv[0] stays "bin/tool".
    plan.path = cwd + "/" + path;
  }
  plan.argStore.reserve(args.size() + 1);
  plan.argStore.push_back(path);
  plan.argStore.insert(plan.argStore.end(), args.begin(), args.end());
  for (std::string& arg : plan.argStore) plan.argv.push_back(arg.data());
  plan.argv.push_back(nullptr);
  plan.directory = options.workingDirectory;
  plan.parent = getpid();
  plan.endsWithCaller = options.endsWithCaller;
  if (!options.endsWithCaller) {
    plan.envStore = DesktopEnvironment();
    for (std::string& variable : plan.envStore) plan.envp.push_back(variable.data());
    // Even an empty environment leaves this null entry in envp, so the child does not fall back to
    // environ.
    plan.envp.push_back(nullptr);
  }

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    result.error = ErrorFromErrno(errno);
    return result;
  }
  Fd reportRead(AboveStandardStreams(pipeFds[0]));
  Fd reportWrite(AboveStandardStreams(pipeFds[1]));
  if (reportRead.Get() < 0 || reportWrite.Get() < 0) {
    result.error = ErrorFromErrno(errno);
    return result;
  }
  Fd nullDevice(options.hidden ? AboveStandardStreams(open("/dev/null", O_RDWR | O_CLOEXEC)) : -1);
  if (options.hidden && nullDevice.Get() < 0) {
    result.error = ErrorFromErrno(errno);
    return result;
  }
  plan.reportFd = reportWrite.Get();
  plan.nullFd = nullDevice.Get();

  int forkError = 0;
  // The lambda writes to locals that are read straight afterwards, so Run must have finished it on
  // return.
  int serviceError = ChildService::Instance().Run([&] {
    pid_t pid = fork();
    if (pid == 0) ChildMain(plan);
    if (pid < 0) {
      forkError = errno;
      return;
    }
    result.pid = pid;
    result.pidfd = OpenPidfd(pid);
  });
  if (serviceError || forkError) {
    result.error = ErrorFromErrno(serviceError ? serviceError : forkError);
    if (result.error == ERROR_INVALID_FUNCTION) result.error = ERROR_NOT_ENOUGH_MEMORY;
    return result;
  }
  // Our write end has to close before the read, or the read would never see end of file after a
  // successful exec.
  reportWrite.Reset();
  nullDevice.Reset();
  // Also set here so the group exists before we return; a session leader makes its own,
  // and would fail its setsid if we made it a group leader first.
  if (options.endsWithCaller) setpgid(result.pid, result.pid);

  FailureReport report{};
  ssize_t got;
  do {
    got = read(reportRead.Get(), &report, sizeof report);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof report)) {
    // The failed child is reaped here and its handles cleared, so the caller has nothing to wait
    // for or close.
    Reap(result.pid);
    if (result.pidfd >= 0) close(result.pidfd);
    result.pid = -1;
    result.pidfd = -1;
    result.error = ErrorFromReport(report);
  }
  return result;
}

}  // namespace win::detail
