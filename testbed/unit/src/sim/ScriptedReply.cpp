/*
 * Builds the replies a test can script, one factory per kind. The kinds share fields: text holds a
 * fault's message or the bytes to send, and wait holds either the pause of a drip or the length of
 * a stall, so kind must be checked before reading them.
 */
#include "sim/ScriptedReply.h"

#include <algorithm>
#include <utility>

namespace simunit {

ScriptedReply ScriptedReply::Fault(int code, std::string faultString) {
  ScriptedReply r;
  r.kind = Kind::Fault;
  r.faultCode = code;
  r.text = std::move(faultString);
  return r;
}

ScriptedReply ScriptedReply::Raw(std::string bytes, bool keepOpen) {
  ScriptedReply r;
  r.kind = Kind::Raw;
  r.text = std::move(bytes);
  r.keepOpen = keepOpen;
  return r;
}

// Drips one byte at a time.
ScriptedReply ScriptedReply::Drip(std::string bytes, std::chrono::milliseconds pause) {
  return Drip(std::move(bytes), 1, pause);
}

ScriptedReply ScriptedReply::Drip(std::string bytes, std::size_t pieceSize, std::chrono::milliseconds pause) {
  ScriptedReply r;
  r.kind = Kind::Drip;
  r.text = std::move(bytes);
  // At least one byte per piece, since a size of 0 would never get through the text.
  r.pieceSize = std::max<std::size_t>(1, pieceSize);
  r.wait = pause;
  return r;
}

ScriptedReply ScriptedReply::Stall(std::chrono::milliseconds duration) {
  ScriptedReply r;
  r.kind = Kind::Stall;
  r.wait = duration;
  return r;
}

ScriptedReply ScriptedReply::Close() {
  ScriptedReply r;
  r.kind = Kind::Close;
  return r;
}

}  // namespace simunit
