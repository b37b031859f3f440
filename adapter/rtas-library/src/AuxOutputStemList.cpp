/*
 * Owns the aux output stems in the order they were added and maps a channel number to a stem and a
 * place inside it. The flag calls go through that search first, then to the stem found.
 */
#include "AuxOutputStemList.h"

#include <cstring>

#include "CDAEError.h"

AuxOutputStemList::~AuxOutputStemList() {
  // Frees the stems first to last, an order the vector's own destructor does not promise.
  for (auto& stem : m_stems) stem.reset();
}

std::int32_t AuxOutputStemList::Add(CAOSInfo* stem) {
  if (!stem) throw CDAEError(host_error::kNullObject);
  // Ownership is taken before the vector grows, so a failed push_back frees the stem and leaves
  // the total alone.
  std::unique_ptr<CAOSInfo> owned(stem);
  m_stems.push_back(std::move(owned));
  m_totalChannels += stem->GetNumChannels();
  return m_totalChannels;
}

CAOSInfo* AuxOutputStemList::Get(std::int32_t position) const {
  if (position < 0 || position >= Count()) throw CDAEError(host_error::kNoSuchStem);
  return m_stems[static_cast<std::size_t>(position)].get();
}

void AuxOutputStemList::GetStemInfo(std::int32_t position, SFicPlugInStemInfo* info) const {
  if (!info || position < 0 || position >= Count()) return;
  const SFicPlugInStemInfo* record = m_stems[static_cast<std::size_t>(position)]->GetRecord();
  // Any non-zero id, -1 included, becomes 1; for 0 the remaining fields stay as the caller left
  // them.
  info->idOrPresent = record->idOrPresent == 0 ? 0 : 1;
  if (!info->idOrPresent) return;
  info->firstChannel = record->firstChannel;
  info->format = record->format;
  std::memcpy(info->name, record->name, sizeof info->name - 1);
  info->name[sizeof info->name - 1] = 0;
}

bool AuxOutputStemList::FindChannel(std::int32_t channel, std::int32_t* position, std::int32_t* channelInStem) const {
  for (std::int32_t s = 0; s < Count(); ++s) {
    const CAOSInfo& stem = *m_stems[static_cast<std::size_t>(s)];
    // Held in 64 bits so that first + k cannot overflow. With first 3 and two channels, channel 4
    // gives place 1; where stems overlap, the earlier one wins.
    const std::int64_t first = stem.GetRecord()->firstChannel;
    for (std::int32_t k = 0; k < stem.GetNumChannels(); ++k) {
      if (first + k != channel) continue;
      if (position) *position = s;
      if (channelInStem) *channelInStem = k;
      return true;
    }
  }
  if (position) *position = -1;
  if (channelInStem) *channelInStem = -1;
  return false;
}

bool AuxOutputStemList::IsAuxOutputChannel(std::int32_t channel) const {
  return FindChannel(channel, nullptr, nullptr);
}

std::uint8_t AuxOutputStemList::GetChannelFlagOf(std::int32_t channel) const {
  std::int32_t position = -1;
  std::int32_t channelInStem = -1;
  // A channel outside every stem reads as 1, while setting its flag does nothing and still answers
  // 0.
  if (!FindChannel(channel, &position, &channelInStem)) return 1;
  return m_stems[static_cast<std::size_t>(position)]->GetChannelFlag(channelInStem);
}

std::int32_t AuxOutputStemList::SetChannelFlagOf(std::int32_t channel, std::uint8_t flag) {
  std::int32_t position = -1;
  std::int32_t channelInStem = -1;
  if (FindChannel(channel, &position, &channelInStem)) {
    m_stems[static_cast<std::size_t>(position)]->SetChannelFlag(channelInStem, flag);
  }
  return 0;
}
