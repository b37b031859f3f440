#pragma once
// Launchers for a main window under test: the viewer records the hosts it was asked to
// open and starts nothing; the drive launcher never starts.
#include <string>
#include <vector>

#include "DiskSharing.h"
#include "OpenEditor.h"

namespace remotetest {

class RecordingViewer : public pelremote::OpenEditorInterface {
 public:
  explicit RecordingViewer(std::vector<std::string>* opened) : opened_(opened) {}
  int Open(pelremote::PelorinDescription description, bool) override {
    opened_->push_back(description.GetHost().utf8_string());
    return 2;
  }
  void Cancel() override {}
  int IsPending() override { return 0; }

 private:
  std::vector<std::string>* opened_;
};

class NoDrive : public pelremote::DiskSharingInterface {
 public:
  int Open(pelremote::PelorinDescription) override { return 2; }
  void Cancel() override {}
  int IsPending() override { return 0; }
};

}  // namespace remotetest
