#pragma once
// The aux output stems of an effect process in the order they were added, addressed by
// 0-based position, with the running total of their channels. The host reads them through
// GetNumAuxOutputStems and GetAuxOutputStemInfo.
#include <cstdint>
#include <memory>
#include <vector>

#include "CAOSInfo.h"
#include "host_abi.h"

class AuxOutputStemList {
 public:
  AuxOutputStemList() = default;
  ~AuxOutputStemList();
  AuxOutputStemList(const AuxOutputStemList&) = delete;
  AuxOutputStemList& operator=(const AuxOutputStemList&) = delete;

  // Takes ownership and answers the new channel total; a null stem throws CDAEError -7053.
  std::int32_t Add(CAOSInfo* stem);
  // Throws CDAEError -7103 outside 0..Count() - 1.
  CAOSInfo* Get(std::int32_t position) const;
  std::int32_t Count() const { return static_cast<std::int32_t>(m_stems.size()); }
  std::int32_t GetTotalChannels() const { return m_totalChannels; }

  // Writes the host's stem description: present flag 1 (0 for a stem with id 0), then, when
  // present, first channel, stem format and name. Nothing is written outside the stems.
  void GetStemInfo(std::int32_t position, SFicPlugInStemInfo* info) const;

  // The first stem holding the host channel, and the channel's place in it; -1, -1 and
  // false when no stem holds it.
  bool FindChannel(std::int32_t channel, std::int32_t* position, std::int32_t* channelInStem) const;
  bool IsAuxOutputChannel(std::int32_t channel) const;
  // 1 for a channel no stem holds.
  std::uint8_t GetChannelFlagOf(std::int32_t channel) const;
  std::int32_t SetChannelFlagOf(std::int32_t channel, std::uint8_t flag);

 private:
  std::vector<std::unique_ptr<CAOSInfo>> m_stems;
  std::int32_t m_totalChannels = 0;
};
