#pragma once
// What one detection run found, so that an unattended run can say what it wrapped or, when
// it wrapped nothing, why: how many plug-in files it tried, how many loaded, which vendors
// they gave, and how many of them were made by the vendor asked for.
#include <string>
#include <vector>

class DetectionTally {
 public:
  void Clear() { *this = DetectionTally(); }
  void CountCandidates(int count) { candidates_ = count; }
  // A plug-in that loaded, by the vendor it gave; `matched` when that was the run's vendor.
  void CountLoaded(const std::string& vendor, bool matched);
  void CountWrapped(const std::string& recordName) { wrappedNames_.push_back(recordName); }

  int Candidates() const { return candidates_; }
  int Loaded() const { return loaded_; }
  int Matched() const { return matched_; }
  int Wrapped() const { return static_cast<int>(wrappedNames_.size()); }
  // Each vendor once (ignoring case), in the order first met.
  const std::vector<std::string>& Vendors() const { return vendors_; }

  // One line for the standard error stream: the counts, the vendor asked for and the
  // vendors found.
  std::string NothingWrappedReport(const std::string& vendor) const;
  // One line: how many wrappers were written into `folder`, and their files.
  std::string WrappedReport(const std::string& folder) const;

 private:
  int candidates_ = 0;
  int loaded_ = 0;
  int matched_ = 0;
  std::vector<std::string> wrappedNames_;
  std::vector<std::string> vendors_;
};
