#pragma once
// The host's message server and the one message object on it, library-wide. The group makes
// both before its first process and deletes them after its last; 0 while the host offers
// none, and then control values are applied directly instead of travelling as messages.
#include <cstddef>
#include <cstdint>

std::intptr_t GetMessageServer();
std::intptr_t GetMessageObject();
void SetMessageServer(std::intptr_t server, std::intptr_t object);
// Processes created so far; names each new instance ("<base name>/Inst<count>").
std::int32_t GetCreatedProcessCount();
void IncrementCreatedProcessCount();
// The group starts the count again when it is made.
void ResetCreatedProcessCount();

// Message records the library exchanges with the host engine, little-endian.
inline constexpr std::size_t kValueMessageLength = 42;
inline constexpr std::size_t kTouchMessageLength = 44;
inline constexpr std::size_t kMessageValueOffset = 38;
// Fills a zeroed record addressed from and to the name id. `value` is the control value
// for a value message, the touch flag (1 touch, 0 release) for a touch message.
void BuildControlMessage(std::uint8_t (&record)[kTouchMessageLength], std::uint32_t nameID, std::uint32_t type,
                         std::uint32_t messageClass, std::int32_t value);
