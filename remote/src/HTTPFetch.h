#pragma once
// Downloads one file over HTTP into memory and saves it: the store's "forvane" links
// (to a temporary file) and the installer's fixer files (under their own names). Runs on
// the GUI thread and blocks its caller while the transfer lasts, the window's events going
// on meanwhile; one download at a time per object (a download started from those events
// on the same object is refused).
//
// What the server sends is not trusted: a body counts only when it is exactly as long
// as the server said, sizes are capped, and a name from the server is reduced to a bare
// file name inside the folder it is saved in. The server's answer is read by our own
// reader on a plain socket: the toolkit's HTTP client can be kept spinning for good by
// one odd byte in a header line.
#include <wx/buffer.h>
#include <wx/event.h>
#include <wx/string.h>
#include <wx/uri.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "HttpResponseReader.h"

namespace pelremote {

class HTTPFetch : public wxEvtHandler {
 public:
  // The most a body may hold, said or unsaid; larger downloads fail.
  static constexpr std::int64_t kMaxBodyBytes = std::int64_t{1} << 30;
  // The most room taken for a body before its bytes have come.
  static constexpr std::int64_t kMaxReservedBytes = std::int64_t{64} << 20;
  // The longest silence of the server.
  static constexpr long kTimeoutSeconds = 45;
  static constexpr std::size_t kReadBlock = 1024;
  // The whole transfer, from the connection to the body's last byte, so that a server
  // that drips bytes cannot hold it for ever. Thirty minutes carry the largest installers
  // (a few hundred MB) over a link of 1 to 2 Mbit/s; a person ends a slower transfer with
  // Cancel. Tests may shorten it.
  struct Timing {
    std::chrono::milliseconds transferLimit{std::chrono::minutes(30)};
  };
  static Timing& Timeouts();

  HTTPFetch();
  ~HTTPFetch() override;

  // True when a non-empty body was read completely. "http" and "forvane" links are
  // fetched over HTTP from the server and port they name; other schemes are refused.
  // Credentials in the URL win over user and password.
  bool Get(const wxString& url, const wxString& user, const wxString& password, bool showProgress);
  // The "Content-Type" of the last response; empty when absent.
  wxString GetContentType() const;
  // Saves the body in folder under the server's name for it; asks before replacing an
  // existing file when askReplace is set. The path written, or empty.
  wxString SaveAs(const wxString& folder, bool askReplace);
  // Saves the body in this run's download folder (DownloadFolder), under the server's
  // name for it or a new "ihlp" name with the extension; text mode drops carriage
  // returns and stops at a NUL. The path written, or empty.
  wxString SaveToTempFile(const wxString& extension, bool textMode);

 private:
  bool Fail(const wxString& url, const wxString& why);
  // The request as the server gets it: method line, the type header, the credentials
  // and the host.
  wxString Request(const wxString& path, const wxString& user, const wxString& password) const;
  // The name the response's Content-Disposition gives the file, quoted or not.
  wxString DispositionName(bool* found) const;

  wxMemoryBuffer data_;
  HttpResponseReader response_;
  wxURI url_;
  std::int32_t contentLength_ = 0;
  bool busy_ = false;
};

}  // namespace pelremote
