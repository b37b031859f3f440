/*
 * Asks a window whether it cancels AutoPlay for a volume letter and appends the answer as one line
 * to a file in that volume's state folder. The outcomes are read back from that file, oldest
 * first, so nothing is held in memory in between.
 */
#include <fstream>
#include <string>
#include <vector>

#include "volume_store.h"
#include "win/registered_message.h"
#include "win/testing/autoplay.h"
#include "win/window.h"

namespace win::testing {

namespace {

std::string OutcomeFile(char letter) { return detail::VolumeStateFolder(letter) + "autoplay"; }

}  // namespace

bool QueryAutoPlay(char letter, HWND window) {
  if (!window) window = GetForegroundWindow();
  const UINT query = RegisterWindowMessage("QueryCancelAutoPlay");
  // A window that answers 1 (a dialog leaves it as its message result) cancels.
  const bool cancelled = window && IsWindow(window) && query != 0 && SendMessage(window, query, 0, 0) == 1;
  std::ofstream out(OutcomeFile(letter), std::ios::app | std::ios::binary);
  out << (cancelled ? kAutoPlayCancelled : kAutoPlayWouldPlay) << '\n';
  return cancelled;
}

std::vector<std::string> AutoPlayOutcomes(char letter) {
  std::vector<std::string> outcomes;
  std::ifstream in(OutcomeFile(letter));
  // A file that cannot be opened gives an empty list.
  for (std::string line; std::getline(in, line);) outcomes.push_back(line);
  return outcomes;
}

}  // namespace win::testing
