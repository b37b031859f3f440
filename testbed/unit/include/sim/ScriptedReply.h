#pragma once
// A reply that a test scripts in place of a TCP service's own answer to one
// request: a fault, bytes sent as given (at once or in pieces), a stall, or a close.

#include <chrono>
#include <cstddef>
#include <string>

namespace simunit {

struct ScriptedReply {
  enum class Kind { Fault, Raw, Drip, Stall, Close };
  Kind kind = Kind::Fault;
  int faultCode = 0;
  std::string text;                   // Fault: the faultString; Raw, Drip: the bytes sent, NUL included or not
  std::chrono::milliseconds wait{0};  // Stall: how long; Drip: the pause after each piece
  bool keepOpen = false;              // Raw: wait for the client to close after sending
  std::size_t pieceSize = 1;          // Drip: bytes per piece

  static ScriptedReply Fault(int code, std::string faultString = "scripted fault");
  // Sent as given; then the connection is closed, or with keepOpen left open until
  // the client closes it.
  static ScriptedReply Raw(std::string bytes, bool keepOpen = false);
  // Sent one byte at a time with a pause after each, then the connection is closed.
  static ScriptedReply Drip(std::string bytes, std::chrono::milliseconds pause);
  // Sent in pieces of pieceSize bytes with a pause after each, then closed.
  static ScriptedReply Drip(std::string bytes, std::size_t pieceSize, std::chrono::milliseconds pause);
  // Says nothing for this long, then answers normally; zero: until the client closes.
  static ScriptedReply Stall(std::chrono::milliseconds duration = std::chrono::milliseconds(0));
  // Closes the connection without a reply.
  static ScriptedReply Close();
};

}  // namespace simunit
