/*
 * Routes alerts and questions to a message box or to standard error, by one process-wide flag that
 * has to be set before the first prompt it should affect.
 */
#include "MessageBoxes.h"

#include <atomic>
#include <cstdio>

#include "win/prompt.h"

namespace {
std::atomic<bool> g_unattended{false};
}

void SetUnattendedPrompts(bool unattended) { g_unattended = unattended; }

bool UnattendedPrompts() { return g_unattended; }

void AlertBox(const std::string& text) {
  if (g_unattended) {
    std::fprintf(stderr, "Tolvane: %s\n", text.c_str());
    return;
  }
  win::MessageBox(nullptr, text.c_str(), "Alert", win::MB_OK | win::MB_SYSTEMMODAL);
}

bool AskYesNo(const std::string& caption, const std::string& text) {
  if (g_unattended) {
    std::fprintf(stderr, "Tolvane: %s: %s (No)\n", caption.c_str(), text.c_str());
    return false;
  }
  // Any result but IDYES, a box that failed to open included, counts as No.
  return win::MessageBox(nullptr, text.c_str(), caption.c_str(), win::MB_YESNO) == win::IDYES;
}
