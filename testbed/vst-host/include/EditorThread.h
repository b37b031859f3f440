#pragma once
// The GUI thread of a host that idles its plug-ins' editors from a thread of its own. A
// Linux host has one such thread for every editor it shows: each frame it reads its
// windows' events and idles every editor in turn, so an editor that holds its idle call
// holds all the others. One `EditorThread` may serve one window or several.
//
// A frame is a wake-up (work handed over, an event on a watched connection) or the idle
// period, whichever comes first.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vsthost {

class EditorThread {
 public:
  explicit EditorThread(std::chrono::milliseconds idlePeriod);
  // Stops the thread; every window must have left it.
  ~EditorThread();

  EditorThread(const EditorThread&) = delete;
  EditorThread& operator=(const EditorThread&) = delete;

  bool started() const { return thread_.joinable(); }
  const std::string& error() const { return error_; }
  bool onThread() const { return std::this_thread::get_id() == thread_.get_id(); }

  // Runs `work` on the thread and waits for it (at once when called there).
  void run(const std::function<void()>& work);
  // `frame` runs once a frame, after the ones added before it; `fd` (a window's
  // connection, -1 for none) wakes the thread when it can be read. Returns the id that
  // remove() takes.
  int add(int fd, std::function<void()> frame);
  // Once it returns, the frame of `id` never runs again.
  void remove(int id);

  // Frames until done() holds (true) or `timeout` passed (false); done() is asked on the
  // caller's thread after each frame.
  bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // `count` more frames, false when `timeout` passed first.
  bool runFrames(int count, std::chrono::milliseconds timeout);

 private:
  struct Client {
    int id;
    int fd;
    std::function<void()> frame;
  };
  void loop();
  void wake();
  void waitForFrame();

  std::chrono::milliseconds idlePeriod_;
  std::string error_;
  int wakeFds_[2] = {-1, -1};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> work_;
  // Touched on the thread only.
  std::vector<Client> clients_;
  int nextId_ = 1;
  std::uint64_t frames_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vsthost
