#include "HTTPFetch.h"

#include <fcntl.h>
#include <unistd.h>
#include <wx/base64.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/progdlg.h>
#include <wx/protocol/protocol.h>
#include <wx/sckaddr.h>
#include <wx/socket.h>
#include <wx/translation.h>
#include <wx/version.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "DownloadFolder.h"
#include "DownloadProgress.h"
#include "DownloadedFiles.h"
#include "PlaceholderName.h"
#include "Prompts.h"
#include "RemoteMessages.h"
#include "SafeFileName.h"
#include "SafeFileWrite.h"
#include "TransferWait.h"

namespace pelremote {

namespace {

// Writes all of size bytes; false on the first failure, errno set.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

// The request's whole text on the socket.
bool SendAll(wxSocketClient& socket, const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    socket.Write(text.data() + sent, static_cast<wxUint32>(text.size() - sent));
    const std::size_t wrote = socket.LastCount();
    if (wrote == 0) return false;
    sent += wrote;
  }
  return true;
}

// What ended a wait of the transfer, as the toolkit's error code; wxPROTO_ABRT for Cancel.
int WaitError(TransferWait::Outcome outcome) {
  return outcome == TransferWait::Outcome::kStopped ? static_cast<int>(wxPROTO_ABRT) : static_cast<int>(wxPROTO_NETERR);
}

// Reads until the response's head is complete; the toolkit's error code for what
// stopped it otherwise.
int ReadHead(wxSocketClient& socket, const TransferWait& wait, HttpResponseReader& response) {
  const std::chrono::milliseconds silence = std::chrono::seconds(HTTPFetch::kTimeoutSeconds);
  char block[HTTPFetch::kReadBlock];
  while (response.GetState() == HttpResponseReader::State::kReading) {
    const TransferWait::Outcome outcome = wait.ForRead(socket, silence);
    if (outcome != TransferWait::Outcome::kReady) return WaitError(outcome);
    socket.Read(block, sizeof block);
    const std::size_t got = socket.LastCount();
    // Closed or failed before the head was whole.
    if (got == 0) return wxPROTO_NETERR;
    response.Add(block, got);
  }
  return response.GetState() == HttpResponseReader::State::kComplete ? wxPROTO_NOERR : wxPROTO_PROTERR;
}

// Text for the request's lines: bytes that could end a line or a field there, and any
// outside printable ASCII, are percent-encoded.
wxString RequestText(const wxString& text) {
  const std::string bytes = text.utf8_string();
  wxString out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7f) {
      out += c;
    } else {
      out += wxString::Format("%%%02X", byte);
    }
  }
  return out;
}

// A Content-Length the way "%d" reads it, but without overflow: false when the text
// starts with no number.
bool ReadLength(const wxString& text, long long& length) {
  const std::string bytes = text.utf8_string();
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(bytes.c_str(), &end, 10);
  if (end == bytes.c_str()) return false;
  length = errno == ERANGE ? (value < 0 ? -1 : HTTPFetch::kMaxBodyBytes + 1) : value;
  return true;
}

// Why an address whose server name is unknown was not fetched: not the cables.
wxString UnknownServer(const wxString& url, const wxString& server) {
  if (IsPlaceholderName(server))
    return wxString::Format(
        wxGetTranslation("'%s' could not be downloaded: %s is a placeholder name that no server has (the store's "
                         "address this program came with). Nothing was fetched and nothing was done."),
        url, server);
  return wxString::Format(wxGetTranslation("'%s' could not be downloaded: no server named %s could be found. Check "
                                           "this computer's network connection, and the address."),
                          url, server);
}

}  // namespace

HTTPFetch::Timing& HTTPFetch::Timeouts() {
  static Timing timing;
  return timing;
}

HTTPFetch::HTTPFetch() = default;
HTTPFetch::~HTTPFetch() = default;

bool HTTPFetch::Fail(const wxString& url, const wxString& why) {
  data_.SetDataLen(0);
  wxLogError("%s", wxString::Format("Download of '%s' failed - %s", url, why));
  wxLogError("%s", RemoteMessages::Get().websiteUnreachable);
  return false;
}

wxString HTTPFetch::Request(const wxString& path, const wxString& user, const wxString& password) const {
  wxString request = "GET " + RequestText(path) + " HTTP/1.0\r\n";
  // Sent with every request, although it is a GET.
  request += "Content-type: text/html; charset=utf-8\r\n";
  if (!user.empty() || !password.empty()) {
    const std::string pair = (user + ":" + password).utf8_string();
    request += "Authorization: Basic " + wxBase64Encode(pair.data(), pair.size()) + "\r\n";
  }
  long port = 80;
  wxString host = RequestText(url_.GetServer());
  if (url_.HasPort() && url_.GetPort().ToLong(&port) && port != 80) host += wxString::Format(":%ld", port);
  request += "Host: " + host + "\r\n";
  request += "User-Agent: " wxVERSION_STRING "\r\n\r\n";
  return request;
}

bool HTTPFetch::Get(const wxString& url, const wxString& user, const wxString& password, bool showProgress) {
  const RemoteMessages& m = RemoteMessages::Get();
  // The window's events go on during a download, and may ask this object for another.
  if (busy_) {
    wxLogError("%s", wxString::Format("Download of '%s' failed - another download is running", url));
    return false;
  }
  busy_ = true;
  struct Free {
    bool& busy;
    ~Free() { busy = false; }
  } release{busy_};

  data_.SetDataLen(0);
  url_.Create(url);
  // A length or header left from an earlier response must never judge this one.
  contentLength_ = 0;
  response_.Reset();

  const wxString scheme = url_.GetScheme().Lower();
  // The store's own links are fetched over http: messages name the address so, as a
  // person would find it in a web browser.
  const wxString shownUrl = scheme == "forvane" ? "http" + url.Mid(url_.GetScheme().length()) : url;
  if (scheme != "http" && scheme != "forvane") {
    wxLogError("%s",
               wxString::Format(wxGetTranslation("Cannot download '%s': only http addresses can be fetched."), url));
    return false;
  }

  wxString name = user, secret = user.empty() ? wxString() : password;
  if (url_.HasUserInfo()) {
    name = wxURI::Unescape(url_.GetUser());
    secret = wxURI::Unescape(url_.GetPassword());
  }

  // Shown from the start, so that Cancel also ends a server slow to answer.
  std::unique_ptr<DownloadProgress> progress;
  if (showProgress) progress = std::make_unique<DownloadProgress>(nullptr, m.downloading, wxPD_AUTO_HIDE);
  TransferWait wait(Timeouts().transferLimit);
  wait.SetStop([&progress] { return progress && progress->Cancelled(); });
  const std::chrono::milliseconds silence = std::chrono::seconds(kTimeoutSeconds);

  long port = 80;
  if (url_.HasPort() && (!url_.GetPort().ToLong(&port) || port < 1 || port > 65535)) port = 0;
  wxIPV4address address;
  wxSocketClient socket(wxSOCKET_BLOCK);
  socket.SetTimeout(kTimeoutSeconds);
  int error = wxPROTO_NOERR;
  const wxString server = url_.GetServer();
  if (port != 0 && !server.empty() && (IsPlaceholderName(server) || !address.Hostname(server))) {
    progress.reset();
    // Not the cables: no server has that name.
    wxLogError("%s", UnknownServer(shownUrl, server));
    return false;
  }
  if (port == 0 || !address.Service(static_cast<unsigned short>(port))) {
    error = wxPROTO_CONNERR;
  } else if (!socket.Connect(address, false)) {
    // Refused at once, or under way.
    if (socket.LastError() != wxSOCKET_WOULDBLOCK) error = wxPROTO_CONNERR;
  }
  if (error == wxPROTO_NOERR && !socket.IsConnected()) {
    const TransferWait::Outcome outcome = wait.ForConnect(socket, silence);
    if (outcome == TransferWait::Outcome::kStopped) error = wxPROTO_ABRT;
    if (outcome != TransferWait::Outcome::kStopped && !socket.IsConnected()) error = wxPROTO_CONNERR;
  }
  if (error == wxPROTO_NOERR) {
    wxString path = url_.GetPath();
    if (path.empty()) path = "/";
    if (url_.HasQuery()) path += "?" + url_.GetQuery();
    const std::string request = Request(path, name, secret).utf8_string();
    error = SendAll(socket, request) ? ReadHead(socket, wait, response_) : static_cast<int>(wxPROTO_NETERR);
  }
  // Only a 2xx answer carries the file; a redirect's body is not it.
  const int status = response_.GetStatus();
  if (error == wxPROTO_NOERR && (status < 200 || status > 299)) error = wxPROTO_NOFILE;
  if (error != wxPROTO_NOERR) {
    progress.reset();
    socket.Close();
    // Cancel: nothing more to say.
    if (error == wxPROTO_ABRT) return false;
    wxLogError("%s", wxString::Format("Download of '%s' failed (0x%x)", shownUrl, error));
    wxLogError("%s", m.websiteUnreachable);
    return false;
  }

  // The body's first bytes may have come with the head.
  const std::string& early = response_.GetBodyStart();
  std::size_t handedOut = 0;
  TransferWait::Outcome ended = TransferWait::Outcome::kReady;
  // Fills want bytes unless the body ends first, as a stream read does, or a wait ends
  // the transfer (ended says why).
  const auto readBlock = [&](char* block, std::size_t want) {
    std::size_t have = std::min(want, early.size() - handedOut);
    std::memcpy(block, early.data() + handedOut, have);
    handedOut += have;
    while (have < want) {
      ended = wait.ForRead(socket, silence);
      if (ended != TransferWait::Outcome::kReady) break;
      socket.Read(block + have, static_cast<wxUint32>(want - have));
      const std::size_t got = socket.LastCount();
      if (got == 0) break;
      have += got;
    }
    return have;
  };

  long long length = -1;
  const bool known = ReadLength(response_.GetHeader("Content-Length"), length);
  const char* refused = nullptr;
  if (known && length < 1) refused = "empty file";
  if (known && length > kMaxBodyBytes) refused = "file too large";
  if (refused) {
    progress.reset();
    socket.Close();
    return Fail(shownUrl, refused);
  }
  if (known) {
    contentLength_ = static_cast<std::int32_t>(length);
    // Room for the body at once, up to a bound: a length is only a claim until the
    // bytes have come.
    data_.SetBufSize(static_cast<std::size_t>(std::min<long long>(length, kMaxReservedBytes)));
  }

  char block[kReadBlock];
  long long received = 0;
  bool cancelled = false;
  // A known length is also where reading stops: bytes past it are no part of the file.
  while (!known || received < length) {
    const std::size_t want =
        known ? static_cast<std::size_t>(std::min<long long>(kReadBlock, length - received)) : kReadBlock;
    const std::size_t got = readBlock(block, want);
    received += static_cast<long long>(got);
    if (received > kMaxBodyBytes) break;
    data_.AppendData(block, got);
    if (ended == TransferWait::Outcome::kStopped) cancelled = true;
    if (got == 0 || ended != TransferWait::Outcome::kReady) break;
    if (!progress) continue;
    bool goOn;
    if (known) {
      const SizeUnitText now = SizeUnit(received), total = SizeUnit(length);
      goOn = progress->Update(static_cast<double>(received) / static_cast<double>(length), "Downloaded",
                              static_cast<long>(received / now.divisor), now.unit,
                              static_cast<long>(length / total.divisor), total.unit);
    } else {
      goOn = progress->UpdateUnknownSize();
    }
    if (!goOn) {
      cancelled = true;
      break;
    }
  }
  progress.reset();
  socket.Close();
  if (cancelled) {
    data_.SetDataLen(0);
    return false;
  }
  if (received > kMaxBodyBytes) return Fail(shownUrl, "file too large");
  // A body cut short, or one whose end never came, is never a finished file.
  if (ended != TransferWait::Outcome::kReady) return Fail(shownUrl, "incomplete file");
  if (known ? received != length : received == 0) return Fail(shownUrl, known ? "incomplete file" : "empty file");
  return true;
}

wxString HTTPFetch::GetContentType() const { return response_.GetHeader("Content-Type"); }

wxString HTTPFetch::DispositionName(bool* found) const {
  return DispositionFileName(response_.GetHeader("Content-Disposition"), found);
}

wxString HTTPFetch::SaveAs(const wxString& folder, bool askReplace) {
  const RemoteMessages& m = RemoteMessages::Get();
  bool named = false;
  wxString given = DispositionName(&named);
  if (!named) {
    if (url_.HasQuery()) {
      const wxString& query = url_.GetQuery();
      const size_t equals = query.rfind('=');
      given = equals == wxString::npos ? query : query.substr(equals + 1);
    } else {
      given = url_.GetPath().AfterLast('/');
    }
  }
  const wxString name = SafeFileName(given);
  wxString path = JoinPath(folder, name.empty() ? given : name);
  if (name.empty()) {
    wxLogError("%s", wxString::Format(wxGetTranslation("Could not write to file '%s' (error: %s)"), path,
                                      std::strerror(EINVAL)));
    return wxString();
  }
  if (askReplace && wxFileExists(path) &&
      !Prompts::Current().askYesNo(nullptr, wxString::Format(m.replaceFile, path), m.forvane)) {
    path = Prompts::Current().chooseSaveFile(nullptr, m.chooseSaveLocation, folder, name, wxFileName(path).GetExt());
  }
  if (path.empty()) return wxString();

  // The folder may be the shared temporary one.
  if (!WriteFileSafely(path, static_cast<const char*>(data_.GetData()), data_.GetDataLen())) {
    const int error = errno;
    wxLogError("%s", wxString::Format(wxGetTranslation("Could not write to file '%s' (error: %s)"), path,
                                      std::strerror(error)));
    return wxString();
  }
  DownloadedFiles::Add(path);
  return path;
}

wxString HTTPFetch::SaveToTempFile(const wxString& extension, bool textMode) {
  const RemoteMessages& m = RemoteMessages::Get();
  if (data_.GetDataLen() == 0) {
    MessageRequest request;
    request.text = m.noData;
    request.caption = m.forvane;
    request.style = wxOK | wxICON_ERROR;
    Prompts::Current().message(request);
    return wxString();
  }
  // The server names the file: it goes into this run's own folder, never the shared one.
  const wxString folder = DownloadFolder::Path();
  bool named = false;
  const wxString name = SafeFileName(DispositionName(&named));
  if (folder.empty()) {
    wxLogError("%s", wxString::Format(m.cannotOpenForWriting,
                                      JoinPath(wxFileName::GetTempDir(), name.empty() ? wxString("ihlp") : name)));
    return wxString();
  }
  wxString path;
  int fd = -1;
  if (!name.empty()) {
    path = JoinPath(folder, name);
  } else {
    // A refused server name falls back to a name of our own, made with its suffix so
    // that no empty placeholder stays behind.
    const wxString suffix = extension.empty() || SafeFileName(extension) != extension ? ".tmp" : "." + extension;
    std::string pattern = JoinPath(folder, "ihlpXXXXXX").utf8_string() + suffix.utf8_string();
    fd = ::mkostemps(pattern.data(), static_cast<int>(suffix.utf8_string().size()), O_CLOEXEC);
    path = wxString::FromUTF8(pattern);
  }
  const char* bytes = static_cast<const char*>(data_.GetData());
  std::string text;
  std::size_t size = data_.GetDataLen();
  if (textMode) {
    const std::size_t end = std::find(bytes, bytes + size, '\0') - bytes;
    text.reserve(end);
    std::copy_if(bytes, bytes + end, std::back_inserter(text), [](char c) { return c != '\r'; });
    bytes = text.data();
    size = text.size();
  }
  bool written = false;
  if (!name.empty()) {
    // A file of an earlier download with that name is replaced whole.
    written = WriteFileSafely(path, bytes, size);
  } else {
    written = fd >= 0 && WriteAll(fd, bytes, size);
    if (fd >= 0 && ::close(fd) != 0) written = false;
    if (fd >= 0 && !written) ::unlink(path.fn_str());
  }
  if (!written) {
    wxLogError("%s", wxString::Format(m.cannotOpenForWriting, path));
    return wxString();
  }
  DownloadedFiles::Add(path);
  return path;
}

}  // namespace pelremote
