/*
 * Holds a library load open on a second thread until the owner lets it end. The constructor makes
 * two pipes, puts the descriptor numbers in the environment and starts the load, then waits for
 * one byte saying it has begun. Release ends the hold, and Finish also joins the thread, after
 * which the load's result can be read.
 */
#include "SlowStartLoad.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "RtasHostDriver.h"

namespace rtashost {

namespace {

constexpr int kSafetyTimeoutMs = 60000;

void CloseEnd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

SlowStartLoad::SlowStartLoad() {
  int begun[2];
  int release[2];
  if (pipe2(begun, O_CLOEXEC) != 0) return;
  if (pipe2(release, O_CLOEXEC) != 0) {
    close(begun[0]);
    close(begun[1]);
    return;
  }
  m_begunRead = begun[0];
  m_begunWrite = begun[1];
  m_releaseRead = release[0];
  m_releaseWrite = release[1];
  const std::string fds = std::to_string(m_begunWrite) + " " + std::to_string(m_releaseRead);
  setenv("PELORIN_SLOW_START_FDS", fds.c_str(), 1);
  const std::string path = ProgramFolder() + "/libslow_start.so";
  // The thread writes m_module, so it is read only after the join in Finish.
  m_thread = std::thread([this, path] { m_module = win::LoadLibrary(path.c_str()); });
  pollfd wait{m_begunRead, POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&wait, 1, kSafetyTimeoutMs);
  } while (ready < 0 && errno == EINTR);
  char byte = 0;
  m_begun = ready == 1 && read(m_begunRead, &byte, 1) == 1;
}

SlowStartLoad::~SlowStartLoad() {
  // The load must end before the module is freed and the descriptors it was given are closed.
  Finish();
  if (m_module) win::FreeLibrary(m_module);
  CloseEnd(m_begunRead);
  CloseEnd(m_begunWrite);
  CloseEnd(m_releaseRead);
  CloseEnd(m_releaseWrite);
}

void SlowStartLoad::Release() {
  // Closing the write end ends the wait as well as a byte would, and only once.
  CloseEnd(m_releaseWrite);
}

bool SlowStartLoad::Finish() {
  Release();
  if (m_thread.joinable()) m_thread.join();
  return m_module != nullptr;
}

}  // namespace rtashost
