/*
 * Keeps connection values in a vector that Connect enlarges when needed. Indexes accepted by
 * Checked go to the shared helpers with the fixed count; the others get a plain answer that
 * depends only on InArray.
 */
#include "ConnectionTable.h"

#include <algorithm>

#include "ConnectionHelpers.h"

// Negative sizes count as 0, and the vector covers at least the fixed part: fixedCount 4 with
// length 2 gives 4 places.
ConnectionTable::ConnectionTable(std::int32_t fixedCount, std::int32_t length, std::int32_t takenStatus)
    : m_fixedCount(std::max(fixedCount, 0)),
      m_values(static_cast<std::size_t>(std::max({length, fixedCount, 0})), 0),
      m_takenStatus(takenStatus) {}

std::int32_t ConnectionTable::IsConnected(std::int32_t index, std::uint8_t* connected) const {
  if (Checked(index)) return ::IsConnected(index, connected, m_values.data(), m_fixedCount);
  if (!InArray(index)) return host_error::kBadConnection;
  if (connected) *connected = 0;
  return 0;
}

std::int32_t ConnectionTable::IsFree(std::int32_t index, std::uint8_t* free) const {
  if (Checked(index)) return ::IsFree(index, free, m_values.data(), m_fixedCount);
  if (free) *free = InArray(index) ? 1 : 0;
  return 0;
}

std::int32_t ConnectionTable::Connect(std::int32_t index, std::intptr_t value) {
  if (!InArray(index)) return host_error::kBadConnection;
  // Must come before the helper, which rejects an index beyond GetLength().
  Grow(index);
  return ConnectWithStatus(index, value, m_values.data(), GetLength(), m_takenStatus);
}

std::int32_t ConnectionTable::Disconnect(std::int32_t index) {
  if (Checked(index)) return ::Disconnect(index, m_values.data(), m_fixedCount);
  return InArray(index) ? 0 : host_error::kBadConnection;
}

// Doubles the index, not the old length: index 5 in a table of 4 gives 10 places.
void ConnectionTable::Grow(std::int32_t index) {
  if (index <= GetLength()) return;
  m_values.resize(static_cast<std::size_t>(index) * 2, 0);
}
