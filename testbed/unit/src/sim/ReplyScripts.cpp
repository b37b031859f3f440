/*
 * Holds scripted replies and gives out the first one that fits a method. It does no locking, so
 * the caller must guard it.
 */
#include "sim/ReplyScripts.h"

#include <utility>

namespace simunit {

void ReplyScripts::Add(const std::string& method, ScriptedReply reply, unsigned times) {
  scripts_.push_back({method, std::move(reply), times});
}

// An empty script method fits any request. A script added with times 0 never runs out and hides
// later ones that fit the same requests; with times 2 it serves two and is then erased.
std::optional<ScriptedReply> ReplyScripts::Take(const std::string& method) {
  for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
    if (!it->method.empty() && it->method != method) continue;
    // Copied first, because the erase below destroys the entry.
    ScriptedReply reply = it->reply;
    if (it->left > 0 && --it->left == 0) scripts_.erase(it);
    return reply;
  }
  return std::nullopt;
}

}  // namespace simunit
