#pragma once
// The levels of a process's meters between the process and the pollers of the host. The
// process is asked for fresh levels only when more than 1 ms has passed since the last time;
// polls in between answer from the cache. Each poller names itself with a one-byte reader
// tag ('e' the host's requests, 'i' the process's own reads), and a peak that one reader
// took is held until another reader has seen it once.
//
// Two forms behave alike: the plain form keeps its own entries, the object form (what the
// effect process uses) keeps them inside the MeterInfo objects added to it.
//
// Hosts may poll from more than one thread, so every operation takes the cache's lock; the
// owner's ReadMeterLevels runs under it and may ask the cache for its meters, nothing more.
// The render thread never comes here.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "MeterInfo.h"
#include "host_abi.h"

class CProcess;

class MeterCache {
 public:
  // Plain form: count entries (0..32767, else CDAEError -7401) of level 0, tag 'a', no clip.
  MeterCache(CProcess* owner, std::int32_t count);
  // Object form: no meters until AddMeter.
  MeterCache();
  ~MeterCache();
  MeterCache(const MeterCache&) = delete;
  MeterCache& operator=(const MeterCache&) = delete;

  void SetOwner(CProcess* owner);
  // Takes ownership; a null meter throws CDAEError -7053 and changes nothing.
  void AddMeter(MeterInfo* meter);
  std::int32_t GetMeterCount() const;
  // The meter at a 1-based index; null outside 1..GetMeterCount().
  MeterInfo* GetMeter(std::int32_t index) const;
  std::int32_t CountMetersOfType(EMeterType type) const;
  // 1-based position of the n-th meter of the type; 0 when there are fewer than n.
  std::int32_t FindMeterOfType(EMeterType type, std::int32_t n) const;

  // levels and clips hold one element per meter and are the caller's. index is a 1-based
  // meter, or -1 for all, whose level goes to outLevel. An index outside the meters writes
  // 0 to outLevel and touches nothing else. A reset read asks the owner for levels and
  // clears what the cache holds (object form) or the caller's arrays (plain form).
  void ReadLevels(std::uint8_t readerTag, std::int32_t* levels, std::uint8_t* clips, std::int32_t index,
                  std::int32_t* outLevel, std::uint8_t reset);
  // A read of every meter, as ReadLevels with -1, that answers whether any clip element is
  // then set: both under one lock, so that another poller cannot rewrite the caller's
  // arrays between the read and the answer.
  bool ReadAnyClipped(std::uint8_t readerTag, std::int32_t* levels, std::uint8_t* clips);

 private:
  class Lock;

  std::int32_t HeldCount() const;
  MeterEntry& Held(std::int32_t position);
  void Refresh(std::uint8_t readerTag, std::int32_t* levels, std::uint8_t* clips, std::int32_t index,
               std::int32_t* outLevel);

  std::uint32_t m_lastRefresh = 0;
  std::int16_t m_entryCount = 0;
  CProcess* m_owner = nullptr;
  std::unique_ptr<MeterEntry[]> m_entries;
  std::uint8_t m_objectForm = 0;
  std::vector<std::unique_ptr<MeterInfo>> m_meters;
  mutable std::recursive_mutex m_mutex;
};
