// The stand-in web server, spoken to with plain sockets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "http/HttpServer.h"

using namespace simhttp;

namespace {

// Sends the request and reads the whole answer, up to the server's close.
std::string Exchange(const HttpServer& server, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(server.Port());
  ::inet_pton(AF_INET, server.Address().c_str(), &where.sin_addr);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 &&
      ::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
    char block[4096];
    // The server marks the end of an answer by closing, so reading stops there and not at
    // Content-Length; that lets the short body of /cut be compared as it came.
    for (ssize_t got; (got = ::recv(fd, block, sizeof block, 0)) > 0;)
      answer.append(block, static_cast<std::size_t>(got));
  }
  ::close(fd);
  // Empty when the connection or the send failed, which then shows as a mismatch in the caller's
  // comparison.
  return answer;
}

TEST(HttpServerTest, AnswersFromItsTableAndRecords) {
  HttpServer server("127.0.0.1");
  ASSERT_TRUE(server.Started());
  server.Serve("/doc", {200, "OK", {{"Content-Type", "application/xml"}}, "<a/>"});
  Response cut;
  cut.body = "abc";
  cut.contentLength = 10;
  server.Serve("/cut", cut);
  Response unsized;
  unsized.body = "xyz";
  unsized.contentLength = Response::kNoLength;
  server.Serve("/unsized", unsized);
  Response dripped;
  dripped.body = "drip";
  dripped.drip = std::chrono::milliseconds(1);
  server.Serve("/drip", dripped);
  // Serve took its own copy of the response, so this change leaves /drip dripping its head as
  // well.
  dripped.dripBodyOnly = true;
  server.Serve("/drip-body", dripped);

  struct Case {
    const char* request;
    std::string answer;
  } cases[] = {
      {"GET /doc?id=1 HTTP/1.0\r\nAuthorization: Basic dTpw\r\n\r\n",
       "HTTP/1.0 200 OK\r\nContent-Type: application/xml\r\nContent-Length: 4\r\n\r\n<a/>"},
      {"GET /cut HTTP/1.0\r\n\r\n", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc"},
      {"GET /unsized HTTP/1.0\r\n\r\n", "HTTP/1.0 200 OK\r\n\r\nxyz"},
      {"GET /missing HTTP/1.0\r\n\r\n", "HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"},
      {"GET /drip HTTP/1.0\r\n\r\n", "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\ndrip"},
      {"GET /drip-body HTTP/1.0\r\n\r\n", "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\ndrip"},
  };
  for (const auto& c : cases) EXPECT_EQ(Exchange(server, c.request), c.answer) << c.request;
  // The server closes a connection before it counts it, so the last Exchange can return before the
  // count reaches six.
  ASSERT_TRUE(server.WaitForRequests(6));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 6u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/doc?id=1");
  EXPECT_EQ(requests[0].path, "/doc");
  EXPECT_EQ(requests[0].query, "id=1");
  EXPECT_EQ(requests[0].Header("authorization"), "Basic dTpw");
  // Exchanges run one after another, so the records stand in the order of the cases and index 3 is
  // the path without a route.
  EXPECT_EQ(requests[3].path, "/missing");
  EXPECT_EQ(server.Url("/x"), "http://127.0.0.1:" + std::to_string(server.Port()) + "/x");
}

// A client that gives up on a dripping answer frees the server for the next one.
TEST(HttpServerTest, AClientThatClosesEndsTheDripping) {
  HttpServer server("127.0.0.1");
  ASSERT_TRUE(server.Started());
  Response slow;
  slow.body = "never whole";
  // Far longer than the 60 seconds WaitForRequests allows, so a server that sat out the first
  // pause would fail the test.
  slow.drip = std::chrono::hours(1);
  server.Serve("/slow", slow);
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(server.Port());
  ::inet_pton(AF_INET, server.Address().c_str(), &where.sin_addr);
  const std::string request = "GET /slow HTTP/1.0\r\n\r\n";
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
  // The request must be sent whole before the close, or the server would give up in ReadHead and
  // count the connection without ever dripping.
  ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
  ::close(fd);
  EXPECT_TRUE(server.WaitForRequests(1));
}

// "*-8=" checks the two store symbols: 62, 63 and 60 give the bits 111110 111111 111100, which are
// FB, FF and two spare zeros. The other cases cover padding, empty input and a line break between
// groups.
TEST(HttpServerTest, DecodesTheStoreQuery) {
  struct Case {
    std::string encoded, decoded;
  } cases[] = {
      {"YWJj", "abc"},
      {"*-8=", "\xFB\xFF"},
      {"YQ==", "a"},
      {"", ""},
      {"YWJj\r\nYWJj", "abcabc"},
      {"dmVyc2lvbj0mcnQ9MS40LjIwMjYxMjEzJmlzb249MQ==", "version=&rt=1.4.20261213&ison=1"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeStoreQuery(c.encoded), c.decoded) << c.encoded;
}

}  // namespace
