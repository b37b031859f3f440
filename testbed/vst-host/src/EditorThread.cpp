/*
 * Runs one host thread that carries out queued work and then calls the frame function of each
 * client, turn after turn. Work comes in through run, which blocks its caller until the work is
 * done; a byte in a pipe wakes the loop from its poll. While the thread runs, the client list is
 * touched only there and needs no lock; the work queue, the frame count and the stop flag are
 * guarded by the mutex.
 */
#include "EditorThread.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

namespace vsthost {

EditorThread::EditorThread(std::chrono::milliseconds idlePeriod) : idlePeriod_(idlePeriod) {
  // Non-blocking, so that draining stops at an empty pipe and a full pipe never holds up wake.
  if (::pipe2(wakeFds_, O_CLOEXEC | O_NONBLOCK) != 0) {
    error_ = "cannot make the host thread's wake-up pipe";
    return;
  }
  thread_ = std::thread(&EditorThread::loop, this);
}

EditorThread::~EditorThread() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake();
    thread_.join();
  }
  for (int fd : wakeFds_)
    if (fd >= 0) ::close(fd);
}

void EditorThread::wake() {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(wakeFds_[1], &byte, 1);
}

void EditorThread::run(const std::function<void()>& work) {
  // On the thread itself, waiting would deadlock, as only the loop empties the queue; without a
  // thread nobody would.
  if (!thread_.joinable() || onThread()) {
    work();
    return;
  }
  bool done = false;
  std::unique_lock lock(mutex_);
  work_.push_back([&] {
    work();
    std::lock_guard inner(mutex_);
    done = true;
    changed_.notify_all();
  });
  wake();
  changed_.wait(lock, [&] { return done; });
}

int EditorThread::add(int fd, std::function<void()> frame) {
  int id = 0;
  run([&] {
    id = nextId_++;
    clients_.push_back({id, fd, std::move(frame)});
  });
  return id;
}

void EditorThread::remove(int id) {
  run([&] { std::erase_if(clients_, [id](const Client& c) { return c.id == id; }); });
}

void EditorThread::loop() {
  for (;;) {
    std::deque<std::function<void()>> work;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      work.swap(work_);
    }
    for (auto& item : work) item();
    // A frame may add or remove clients (through run, at once on this thread).
    for (std::size_t i = 0; i < clients_.size(); ++i) {
      // A copy, because the frame may remove its own client and so destroy the stored function
      // while it runs.
      const std::function<void()> frame = clients_[i].frame;
      frame();
    }
    {
      std::lock_guard lock(mutex_);
      ++frames_;
    }
    changed_.notify_all();
    waitForFrame();
  }
}

void EditorThread::waitForFrame() {
  std::vector<pollfd> fds{{wakeFds_[0], POLLIN, 0}};
  for (const Client& c : clients_)
    if (c.fd >= 0) fds.push_back({c.fd, POLLIN, 0});
  if (::poll(fds.data(), fds.size(), static_cast<int>(idlePeriod_.count())) > 0 && (fds[0].revents & POLLIN)) {
    char drained[64];
    while (::read(wakeFds_[0], drained, sizeof drained) > 0) {
    }
  }
}

bool EditorThread::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Called without the lock, so done may itself use run.
    if (done()) return true;
    std::unique_lock lock(mutex_);
    const std::uint64_t seen = frames_;
    if (!changed_.wait_until(lock, deadline, [&] { return frames_ != seen; })) return false;
  }
}

bool EditorThread::runFrames(int count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The turn under way counts too: with frames_ at 7 and a count of 2, the wait ends at 9.
  const std::uint64_t until = frames_ + static_cast<std::uint64_t>(count);
  return changed_.wait_for(lock, timeout, [&] { return frames_ >= until; });
}

}  // namespace vsthost
