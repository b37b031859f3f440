#pragma once
// A connection table with a fixed count of checked places inside a longer array: places
// 1..fixed count behave as the connection helpers do (with the table's own status for a
// taken place), places beyond it up to the array's length are always free and never
// connected, and anything else is -7106. Connect grows the array only for places it
// already holds, so the array keeps its length. Main thread only.
#include <cstdint>
#include <vector>

class ConnectionTable {
 public:
  ConnectionTable(std::int32_t fixedCount, std::int32_t length, std::int32_t takenStatus);

  std::int32_t IsConnected(std::int32_t index, std::uint8_t* connected) const;
  std::int32_t IsFree(std::int32_t index, std::uint8_t* free) const;
  std::int32_t Connect(std::int32_t index, std::intptr_t value);
  std::int32_t Disconnect(std::int32_t index);
  // Doubles the array to twice the index when the index lies beyond it, keeping the values
  // and zeroing the rest.
  void Grow(std::int32_t index);

  std::int32_t GetLength() const { return static_cast<std::int32_t>(m_values.size()); }
  std::intptr_t GetValue(std::int32_t index) const { return InArray(index) ? m_values[Place(index)] : 0; }

 private:
  bool Checked(std::int32_t index) const { return index >= 1 && index <= m_fixedCount; }
  bool InArray(std::int32_t index) const { return index >= 1 && index <= GetLength(); }
  static std::size_t Place(std::int32_t index) { return static_cast<std::size_t>(index - 1); }

  std::int32_t m_fixedCount;
  std::vector<std::intptr_t> m_values;
  std::int32_t m_takenStatus;
};
