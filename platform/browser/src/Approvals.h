#pragma once
// Addresses the host asked the control to show itself, which the engine then asks about
// again: they go on without asking the host twice. Kept in the form the engine reports
// them in and in the order asked; each is used once, and using one drops those asked
// before it, which the engine has left behind (a load asked for later replaces one not yet
// begun).
#include <deque>
#include <string>

namespace browser {

class Approvals {
 public:
  void Add(std::string url) { asked_.push_back(std::move(url)); }
  // True when `url` was asked for and not used yet.
  bool Take(const std::string& url);
  std::size_t Count() const { return asked_.size(); }

 private:
  std::deque<std::string> asked_;
};

}  // namespace browser
