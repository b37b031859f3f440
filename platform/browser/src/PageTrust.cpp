/*
 * Settles trust when a navigation is asked about and applies it when the page arrives. Asked must
 * therefore come before Committed with the same address; Committed finds that entry, and PointerAt
 * or FocusMoved can then only raise the trust until the next Committed.
 */
#include "PageTrust.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace browser {

namespace {

constexpr std::size_t kRemembered = 16;
// A person's hand trembles this far between two clicks of one double click.
constexpr int kStill = 5;

}  // namespace

std::string PageTrust::HostOf(const std::string& url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return std::string();
  std::string lower = url.substr(0, scheme);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "file") return "file:";
  const std::size_t start = scheme + 3;
  std::string host = url.substr(start, url.find_first_of("/?#", start) - start);
  if (const std::size_t at = host.rfind('@'); at != std::string::npos) host.erase(0, at + 1);
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  return host;
}

void PageTrust::Asked(const std::string& url, bool hosts, bool redirect) {
  bool trusted = hosts;
  const std::string host = HostOf(url);
  // An address without a host inherits no trust; only the host's own request gives it any.
  if (!hosts && !host.empty()) {
    // A redirect goes on from the address it redirects; anything else from the page shown.
    if (redirect && !asked_.empty())
      trusted = asked_.back().trusted && HostOf(asked_.back().url) == host;
    else if (!redirect)
      trusted = trusted_ && HostOf(shown_) == host;
  }
  asked_.push_back({url, trusted});
  if (asked_.size() > kRemembered) asked_.pop_front();
}

void PageTrust::Committed(const std::string& url, int x, int y) {
  shown_ = url;
  x_ = x;
  y_ = y;
  trusted_ = false;
  // Newest first, so an address asked for twice takes its latest verdict. An address not in the
  // list stays untrusted.
  for (auto asking = asked_.rbegin(); asking != asked_.rend(); ++asking) {
    if (asking->url != url) continue;
    trusted_ = asking->trusted;
    break;
  }
}

void PageTrust::PointerAt(int x, int y) {
  // Each axis counts alone: from (100, 100), (105, 95) is still and (106, 100) has moved.
  if (std::abs(x - x_) > kStill || std::abs(y - y_) > kStill) trusted_ = true;
}

}  // namespace browser
