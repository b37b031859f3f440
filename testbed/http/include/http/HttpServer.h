#pragma once
// The stand-in web server of the tests: HTTP/1.0 on one loopback address and a port of
// the system's choosing, one request per connection, answered from a table of paths
// that the test fills. Every request is recorded. Answers may be shaped the way a broken
// or hostile server would shape them: a declared length that the body does not reach, no
// length at all, any status, any header. One thread serves the connections in turn.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace simhttp {

struct Response {
  int status = 200;
  std::string reason = "OK";
  // Sent in this order, after the status line and before Content-Length.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The Content-Length sent: the body's size unless set; kNoLength sends none. A length
  // above the body's size makes the server close the connection after the body.
  static constexpr long long kBodySize = -2;
  static constexpr long long kNoLength = -1;
  long long contentLength = kBodySize;
  // When set, the answer goes one byte at a time with this pause before each, as from a
  // slow or hostile server; the head at once first when dripBodyOnly. A client that
  // closes the connection ends the dripping.
  std::chrono::milliseconds drip{0};
  bool dripBodyOnly = false;
};

struct Request {
  std::string method;
  std::string target;  // as sent: path and query
  std::string path;
  std::string query;  // without the "?"
  std::vector<std::pair<std::string, std::string>> headers;
  // The value of the first header with this name (not case-sensitive); "" when absent.
  std::string Header(const std::string& name) const;
};

// The store's query text as the program encoded it: base64 over the store's alphabet
// ("*" and "-" for "+" and "/"). Written apart from the program's encoder, so that a
// fault in one is not hidden by the same fault in the other. Line breaks are skipped;
// decoding stops at the padding or at the first symbol outside the alphabet.
std::string DecodeStoreQuery(const std::string& encoded);

class HttpServer {
 public:
  // Binds address:0 and starts serving; Started() tells whether it could.
  explicit HttpServer(const std::string& address = "127.0.0.1");
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  bool Started() const { return listener_ >= 0; }
  const std::string& Address() const { return address_; }
  unsigned short Port() const { return port_; }
  // "http://address:port" followed by the path.
  std::string Url(const std::string& path) const;

  // The answer for a path (the query is not part of the match). Unknown paths get 404.
  void Serve(const std::string& path, Response response);
  std::vector<Request> Requests() const;
  // Waits until count requests have been answered in full or cut off; false after the
  // deadline, which is only a safety net.
  bool WaitForRequests(std::size_t count) const;

 private:
  void Run();
  void Answer(int connection);
  // Sends bytes one at a time, pause before each; stops when the client closes or the
  // server stops.
  void Drip(int connection, const std::string& bytes, std::chrono::milliseconds pause) const;

  std::string address_;
  unsigned short port_ = 0;
  int listener_ = -1;
  int stopPipe_[2] = {-1, -1};
  mutable std::mutex mutex_;
  mutable std::condition_variable answered_;
  std::map<std::string, Response> routes_;
  std::vector<Request> requests_;
  std::size_t done_ = 0;
  std::thread thread_;
};

}  // namespace simhttp
