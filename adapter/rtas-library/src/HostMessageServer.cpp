/*
 * Keeps the message server and object references and a count of created processes for the whole
 * library, and lays out control messages byte by byte. The references are plain words that are
 * stored and returned, with nothing released when they are replaced.
 */
#include "HostMessageServer.h"

#include <cstring>

#include "host_abi.h"

namespace {

std::intptr_t g_server = 0;
std::intptr_t g_object = 0;
std::int32_t g_createdProcesses = 0;

// Writes the lowest byte first whatever the machine's own order or the alignment of the address:
// 0x01020304 is stored as 04 03 02 01.
void Put32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void Put16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

std::intptr_t GetMessageServer() { return g_server; }
std::intptr_t GetMessageObject() { return g_object; }

void SetMessageServer(std::intptr_t server, std::intptr_t object) {
  g_server = server;
  g_object = object;
}

std::int32_t GetCreatedProcessCount() { return g_createdProcesses; }
void IncrementCreatedProcessCount() { ++g_createdProcesses; }
void ResetCreatedProcessCount() { g_createdProcesses = 0; }

// The array is taken by reference, which fixes its size and lets sizeof clear the whole record and
// not just a pointer's width.
void BuildControlMessage(std::uint8_t (&record)[kTouchMessageLength], std::uint32_t nameID, std::uint32_t type,
                         std::uint32_t messageClass, std::int32_t value) {
  // Bytes the host does not read are zero, never leftover stack.
  std::memset(record, 0, sizeof record);
  bool touch = messageClass == FourCC("CTCH");
  Put32(record + 0, nameID);
  Put32(record + 4, type);
  Put32(record + 8, messageClass);
  Put32(record + 12, FourCC("DGDN"));
  Put32(record + 16, FourCC("Ctrl"));
  Put32(record + 20, nameID);
  // Both kinds are built in the same buffer, so the length stored here tells them apart in size.
  Put16(record + 36, static_cast<std::uint16_t>(touch ? kTouchMessageLength : kValueMessageLength));
  if (touch) {
    // A touch message carries just the low 16 bits of the value, so 65537 is written as 1. Other
    // classes carry all 32 bits at the same offset.
    Put16(record + kMessageValueOffset, static_cast<std::uint16_t>(value));
    Put32(record + 40, 1);
  } else {
    Put32(record + kMessageValueOffset, static_cast<std::uint32_t>(value));
  }
}
