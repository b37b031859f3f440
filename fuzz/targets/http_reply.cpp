// A download as the remote-control program makes it, against a local server whose
// answer the input shapes: the status, the header lines (Content-Disposition and
// Content-Type among them), the body, and the length the server states. What was read
// is then saved both ways, under the server's name and as a temporary file.
//
// Input: byte 0 chooses the stated length (the body's, none, or off from it by byte 3),
// bytes 1-2 the status, byte 3 the offset and text mode; then header lines ("Name: value")
// up to an empty line, then the body.
#include <wx/init.h>
#include <wx/log.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "HTTPFetch.h"
#include "Prompts.h"
#include "http/HttpServer.h"

namespace {

simhttp::HttpServer* g_server = nullptr;
std::filesystem::path g_folder;

simhttp::Response Shaped(const std::uint8_t* data, std::size_t size) {
  simhttp::Response response;
  response.status = 100 + (data[1] << 8 | data[2]) % 500;
  const std::string rest(reinterpret_cast<const char*>(data) + 4, size - 4);
  const std::size_t blank = rest.find("\n\n");
  const std::string head = rest.substr(0, blank);
  response.body = blank == std::string::npos ? std::string() : rest.substr(blank + 2);
  for (std::size_t at = 0; at < head.size();) {
    const std::size_t end = std::min(head.find('\n', at), head.size());
    const std::string line = head.substr(at, end - at);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) response.headers.emplace_back(line.substr(0, colon), line.substr(colon + 1));
    at = end + 1;
  }
  const long long body = static_cast<long long>(response.body.size());
  switch (data[0] % 4) {
    case 1:
      response.contentLength = simhttp::Response::kNoLength;
      break;
    case 2:
      response.contentLength = body + data[3];
      break;
    case 3:
      response.contentLength = std::max(0LL, body - data[3]);
      break;
    default:
      break;
  }
  return response;
}

std::filesystem::path FileSystemPath(const wxString& path) { return std::filesystem::path(path.fn_str().data()); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  wxInitialize();
  wxLog::EnableLogging(false);
  // Nobody answers questions here: a name already taken is replaced, nothing is chosen.
  pelremote::Prompts& prompts = pelremote::Prompts::Current();
  prompts.askYesNo = [](wxWindow*, const wxString&, const wxString&) { return true; };
  prompts.message = [](const pelremote::MessageRequest&) { return 0; };
  prompts.chooseSaveFile = [](wxWindow*, const wxString&, const wxString&, const wxString&, const wxString&) {
    return wxString();
  };
  g_server = new simhttp::HttpServer("127.0.0.1");
  if (!g_server->Started()) std::abort();
  const char* temporary = std::getenv("TMPDIR");
  g_folder = std::filesystem::path(temporary ? temporary : "/tmp") / "downloads";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4 || size > 1u << 20) return 0;
  g_server->Serve("/file", Shaped(data, size));
  std::filesystem::create_directories(g_folder);
  {
    pelremote::HTTPFetch fetch;
    if (fetch.Get(g_server->Url("/file"), "", "", false)) {
      fetch.GetContentType();
      const wxString saved = fetch.SaveAs(g_folder.string(), false);
      // Whatever name the server gave, the file lands in the folder asked for. Paths are
      // compared as the file system got them: the C library's conversion has no room for
      // a name outside ASCII here.
      if (!saved.empty() && FileSystemPath(saved).parent_path() != g_folder) std::abort();
      const wxString temporary = fetch.SaveToTempFile("exe", (data[3] & 1) != 0);
      if (!temporary.empty()) std::filesystem::remove(FileSystemPath(temporary));
    }
  }
  std::filesystem::remove_all(g_folder);
  return 0;
}
