#pragma once
// Whether a person's clicks count on the page shown. A page the host opened, or one its
// own host's trusted page went to, counts them from the start. A page reached from another
// host's page (by its script, form, redirect, or a link a person clicked there) counts them
// only once the person has acted on it: moved the pointer away from where it was when the
// page came, or moved the focus with Tab. Otherwise the second click of a double click
// whose first sent the window there would land on a link the person never saw.
#include <deque>
#include <string>

namespace browser {

class PageTrust {
 public:
  // A navigation the engine asked about: the host's own, a redirect of the one before, or
  // one a page started while `origin` was shown.
  void Asked(const std::string& url, bool hosts, bool redirect);
  // The page now shown (its address as the engine reports it), and where the pointer is.
  void Committed(const std::string& url, int x, int y);
  // The pointer is at (x, y) of the screen; a person's Tab key.
  void PointerAt(int x, int y);
  void FocusMoved() { trusted_ = true; }
  bool Trusted() const { return trusted_; }

  // "host:port" of an address; "file:" for local pages; empty for addresses of no host.
  static std::string HostOf(const std::string& url);

 private:
  struct Asking {
    std::string url;
    bool trusted;
  };
  // Recent navigations (frames' too), newest last: the page that comes is one of them.
  std::deque<Asking> asked_;
  std::string shown_;
  bool trusted_ = true;
  int x_ = 0;
  int y_ = 0;
};

}  // namespace browser
