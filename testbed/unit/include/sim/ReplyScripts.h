#pragma once
// The scripted replies a TCP service still has to give, by method. Not locked: the
// service takes a reply under the same lock that records the request.

#include <optional>
#include <string>
#include <vector>

#include "sim/ScriptedReply.h"

namespace simunit {

class ReplyScripts {
 public:
  // The next `times` requests for `method` ("" for any method) get `reply`; 0 times: every one.
  void Add(const std::string& method, ScriptedReply reply, unsigned times);
  void Clear() { scripts_.clear(); }
  // The first reply scripted for `method`, used up by one; none when nothing is scripted.
  std::optional<ScriptedReply> Take(const std::string& method);

 private:
  struct Scripted {
    std::string method;
    ScriptedReply reply;
    unsigned left;  // 0: never runs out
  };
  std::vector<Scripted> scripts_;
};

}  // namespace simunit
