/*
 * Turns failed results into CDAEError exceptions and lets good ones pass. Zero means success for
 * the status codes but failure for the truth values, pointers and handles.
 */
#include "ErrorChecks.h"

#include "CDAEError.h"
#include "host_abi.h"

void ThrowIfError(std::int32_t code) {
  if (code != 0) throw CDAEError(code);
}

std::uint8_t ThrowIfFalse(std::uint8_t value) {
  if (value == 0) throw CDAEError(host_error::kFalse);
  return value;
}

void ThrowIfNull(std::uintptr_t value) {
  if (value == 0) throw CDAEError(host_error::kNullObject);
}

void ThrowIfNullHandle(std::uintptr_t value) { ThrowIfNull(value); }

void ThrowIfNullResult(std::uintptr_t value) { ThrowIfNull(value); }

void ThrowIfOSErr(std::int16_t code) {
  if (code != 0) throw CDAEError(code);
}

void ThrowGenericError() { throw CDAEError(-1); }

void ThrowGenericError2() { throw CDAEError(-1); }

// Codes below 100, negative ones included, are moved down by 9200: 5 is thrown as -9195 and -50 as
// -9250.
std::int32_t ThrowConvertedError(std::int16_t code) {
  if (code == 0) return 0;
  // Positive codes of 100 or more pass through unchanged, as the host's converter does.
  throw CDAEError(code >= 100 ? code : code - 9200);
}
