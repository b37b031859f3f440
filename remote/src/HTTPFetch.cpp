#include "HTTPFetch.h"

#include <fcntl.h>
#include <unistd.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/progdlg.h>
#include <wx/sckaddr.h>
#include <wx/translation.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "DownloadProgress.h"
#include "Prompts.h"
#include "RemoteMessages.h"
#include "SafeFileName.h"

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

}  // namespace

HTTPFetch::HTTPFetch() : http_(std::make_unique<wxHTTP>()) {}
HTTPFetch::~HTTPFetch() = default;

bool HTTPFetch::Fail(const wxString& url, const wxString& why) {
  data_.SetDataLen(0);
  wxLogError("%s", wxString::Format("Download of '%s' failed - %s", url, why));
  wxLogError("%s", RemoteMessages::Get().websiteUnreachable);
  return false;
}

bool HTTPFetch::Get(const wxString& url, const wxString& user, const wxString& password, bool showProgress) {
  const RemoteMessages& m = RemoteMessages::Get();
  data_.SetDataLen(0);
  url_.Create(url);
  // A length left from an earlier response must never judge this one, nor may the
  // client's state from it: a client that answered one error answers it again.
  contentLength_ = 0;
  http_ = std::make_unique<wxHTTP>();

  const wxString scheme = url_.GetScheme().Lower();
  if (scheme != "http" && scheme != "forvane") {
    wxLogError("%s",
               wxString::Format(wxGetTranslation("Cannot download '%s': only http addresses can be fetched."), url));
    return false;
  }

  http_->SetFlags(wxSOCKET_BLOCK);
  http_->SetHeader("Content-type", "text/html; charset=utf-8");
  http_->SetTimeout(kTimeoutSeconds);
  if (url_.HasUserInfo()) {
    http_->SetUser(wxURI::Unescape(url_.GetUser()));
    http_->SetPassword(wxURI::Unescape(url_.GetPassword()));
  } else {
    http_->SetUser(user);
    http_->SetPassword(user.empty() ? wxString() : password);
  }

  long port = 80;
  if (url_.HasPort() && (!url_.GetPort().ToLong(&port) || port < 1 || port > 65535)) port = 0;
  wxIPV4address address;
  std::unique_ptr<wxInputStream> stream;
  if (port != 0 && address.Hostname(url_.GetServer()) && address.Service(static_cast<unsigned short>(port)) &&
      http_->Connect(address)) {
    wxString path = url_.GetPath();
    if (path.empty()) path = "/";
    if (url_.HasQuery()) path += "?" + url_.GetQuery();
    stream.reset(http_->GetInputStream(path));
  }
  // Only a 2xx answer carries the file; a redirect's body is not it.
  const int status = http_->GetResponse();
  if (!stream || status < 200 || status > 299) {
    const int code = stream ? static_cast<int>(wxPROTO_NOFILE) : static_cast<int>(http_->GetError());
    stream.reset();
    http_->Close();
    wxLogError("%s", wxString::Format("Download of '%s' failed (0x%x)", url, code));
    wxLogError("%s", m.websiteUnreachable);
    return false;
  }

  long long length = -1;
  const bool known = ReadLength(http_->GetHeader("Content-Length"), length);
  const char* refused = nullptr;
  if (known && length < 1) refused = "empty file";
  if (known && length > kMaxBodyBytes) refused = "file too large";
  if (refused) {
    stream.reset();
    http_->Close();
    return Fail(url, refused);
  }
  if (known) {
    contentLength_ = static_cast<std::int32_t>(length);
    // Room for the body at once, up to a bound: a length is only a claim until the
    // bytes have come.
    data_.SetBufSize(static_cast<std::size_t>(std::min<long long>(length, kMaxReservedBytes)));
  }

  std::unique_ptr<DownloadProgress> progress;
  if (showProgress) progress = std::make_unique<DownloadProgress>(nullptr, m.downloading, wxPD_AUTO_HIDE);
  char block[kReadBlock];
  long long received = 0;
  bool cancelled = false;
  // A known length is also where reading stops: bytes past it are no part of the file.
  while (!known || received < length) {
    const std::size_t want =
        known ? static_cast<std::size_t>(std::min<long long>(kReadBlock, length - received)) : kReadBlock;
    stream->Read(block, want);
    const std::size_t got = stream->LastRead();
    if (got == 0) break;
    received += static_cast<long long>(got);
    if (received > kMaxBodyBytes) break;
    data_.AppendData(block, got);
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
  stream.reset();
  http_->Close();
  if (cancelled) {
    data_.SetDataLen(0);
    return false;
  }
  if (received > kMaxBodyBytes) return Fail(url, "file too large");
  // A body cut short is never a finished file.
  if (known ? received != length : received == 0) return Fail(url, known ? "incomplete file" : "empty file");
  return true;
}

wxString HTTPFetch::GetContentType() const { return http_->GetHeader("Content-Type"); }

wxString HTTPFetch::DispositionName(bool* found) const {
  return DispositionFileName(http_->GetHeader("Content-Disposition"), found);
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

  const int fd = ::open(path.fn_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const bool written = fd >= 0 && WriteAll(fd, static_cast<const char*>(data_.GetData()), data_.GetDataLen());
  const int error = errno;
  if (fd >= 0) ::close(fd);
  if (!written) {
    wxLogError("%s", wxString::Format(wxGetTranslation("Could not write to file '%s' (error: %s)"), path,
                                      std::strerror(error)));
    return wxString();
  }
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
  const wxString folder = wxFileName::GetTempDir();
  bool named = false;
  const wxString name = SafeFileName(DispositionName(&named));
  wxString path;
  int fd = -1;
  if (!name.empty()) {
    path = JoinPath(folder, name);
    // Not through a link someone else left in a shared temporary folder.
    fd = ::open(path.fn_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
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
  const bool written = fd >= 0 && WriteAll(fd, bytes, size);
  if (fd >= 0) ::close(fd);
  if (!written) {
    wxLogError("%s", wxString::Format(m.cannotOpenForWriting, path));
    return wxString();
  }
  return path;
}

}  // namespace pelremote
