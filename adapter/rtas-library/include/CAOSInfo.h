#pragma once
// One aux output stem of an effect process: the record the host's stem description follows
// (id, first channel, stem format, name) and a flag byte per channel.
#include <cstdint>
#include <memory>

#include "host_abi.h"

class CAOSInfo {
 public:
  // Id -1, first channel -1, stem format -100, empty name; no channels.
  CAOSInfo();
  // The name is cut to 255 characters. A stem format outside 0..10 throws CDAEError -7401.
  CAOSInfo(std::int32_t format, std::int32_t firstChannel, const char* name, std::int32_t id);
  virtual ~CAOSInfo();
  CAOSInfo(const CAOSInfo&) = delete;
  CAOSInfo& operator=(const CAOSInfo&) = delete;

  const SFicPlugInStemInfo* GetRecord() const { return m_record.get(); }
  std::int32_t GetNumChannels() const { return m_numChannels; }
  // 1 for a position outside the stem's channels.
  std::uint8_t GetChannelFlag(std::int32_t position) const;
  // Ignored outside the stem's channels.
  void SetChannelFlag(std::int32_t position, std::uint8_t flag);

 private:
  bool IsChannel(std::int32_t position) const { return position >= 0 && position < m_numChannels; }

  std::unique_ptr<SFicPlugInStemInfo> m_record;
  std::int32_t m_numChannels = 0;
  std::unique_ptr<std::uint8_t[]> m_channelFlags;
};
