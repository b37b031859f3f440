#pragma once
// The list behind the QuorvinServerList exports. Discovery reports change it on the
// worker thread while plug-ins read it on theirs: every change and read holds the
// mutex, and the list-changed callback runs after the change with the mutex released,
// so the callback may read the list itself.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "ServerEntry.h"

class ServerList {
 public:
  using ListChangedCallback = void (*)();

  // A unit resolved: a listed name (exact bytes) only gets the new address.
  void OnResolved(const std::string& name, const std::string& type, const std::string& domain,
                  std::uint32_t hostOrderAddress);
  // A unit went: its first entry is removed. The callback runs even for an unknown name.
  void OnRemoved(const std::string& name);

  std::uint32_t Count() const;
  void CopyName(std::int16_t index, char* buffer, std::int16_t length) const;
  void CopyDomain(std::int16_t index, char* buffer, std::int16_t length) const;
  std::uint32_t Address(std::int16_t index) const;
  bool Resolved(std::int16_t index) const;

  void SetListChangedCallback(ListChangedCallback callback);
  // Forgets every entry and the callback (tests start from an empty list).
  void Clear();

 private:
  bool InRange(std::int16_t index) const { return index >= 0 && static_cast<std::size_t>(index) < entries_.size(); }
  void ListChanged() const;

  mutable std::mutex mutex_;
  std::vector<ServerEntry> entries_;
  std::atomic<ListChangedCallback> callback_{nullptr};
};
