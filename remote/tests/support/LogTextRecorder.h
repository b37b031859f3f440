#pragma once
// A log target that keeps the text of every record, whatever its level.
#include <vector>

#include <wx/log.h>
#include <wx/string.h>

namespace remotetest {

class LogTextRecorder : public wxLog {
 public:
  std::vector<wxString> texts;

 protected:
  void DoLogRecord(wxLogLevel, const wxString& text, const wxLogRecordInfo&) override { texts.push_back(text); }
};

}  // namespace remotetest
