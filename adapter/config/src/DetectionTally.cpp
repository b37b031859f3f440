/*
 * Gathers the figures of one detection run and words them as the closing line of an unattended
 * one. DetectPlugins clears the tally and sets the candidate count before any plug-in is counted,
 * then picks one of the two reports by whether anything was wrapped.
 */
#include "DetectionTally.h"

#include <strings.h>

void DetectionTally::CountLoaded(const std::string& vendor, bool matched) {
  ++loaded_;
  if (matched) ++matched_;
  // Vendors are listed once, in the spelling met first: "ACME" after "Acme" adds to the counts but
  // not to the list.
  for (const std::string& known : vendors_)
    if (strcasecmp(known.c_str(), vendor.c_str()) == 0) return;
  vendors_.push_back(vendor);
}

std::string DetectionTally::NothingWrappedReport(const std::string& vendor) const {
  std::string line = "Tolvane: nothing was wrapped: " + std::to_string(candidates_) + " plug-in file" +
                     (candidates_ == 1 ? "" : "s") + " found, " + std::to_string(loaded_) + " loaded, " +
                     std::to_string(matched_) + " made by \"" + vendor + "\"";
  if (vendor.empty()) line += " (no -vendor: given)";
  if (vendors_.empty()) return line + "; no vendors found";
  line += "; vendors found:";
  for (std::size_t i = 0; i < vendors_.size(); ++i) line += (i == 0 ? " \"" : ", \"") + vendors_[i] + "\"";
  return line;
}

// One wrapper from three files reads "wrapped 1 plug-in of 3 files into FOLDER: VWName.dpm".
std::string DetectionTally::WrappedReport(const std::string& folder) const {
  const std::size_t count = wrappedNames_.size();
  std::string line = "Tolvane: wrapped " + std::to_string(count) + " plug-in" + (count == 1 ? "" : "s") + " of " +
                     std::to_string(candidates_) + " file" + (candidates_ == 1 ? "" : "s") + " into " + folder + ":";
  for (std::size_t i = 0; i < count; ++i) line += (i == 0 ? " VW" : ", VW") + wrappedNames_[i] + ".dpm";
  return line;
}
