/*
 * Holds one stem's record together with a flag byte for each channel of its format.
 */
#include "CAOSInfo.h"

#include <cstring>

#include "LibraryUtilities.h"

namespace {

constexpr std::int32_t kNoStemFormat = -100;

void CopyName(const char* name, std::uint8_t (&destination)[256]) {
  std::memset(destination, 0, sizeof destination);
  // At most 255 bytes are copied over the zeroed field, so the name always ends in 0; a null name
  // leaves it empty.
  if (name) std::memcpy(destination, name, strnlen(name, sizeof destination - 1));
}

}  // namespace

CAOSInfo::CAOSInfo() : m_record(std::make_unique<SFicPlugInStemInfo>()) {
  m_record->idOrPresent = -1;
  m_record->firstChannel = -1;
  m_record->format = kNoStemFormat;
  CopyName(nullptr, m_record->name);
}

CAOSInfo::CAOSInfo(std::int32_t format, std::int32_t firstChannel, const char* name, std::int32_t id)
    : m_record(std::make_unique<SFicPlugInStemInfo>()), m_numChannels(StemFormatChannels(format)) {
  m_record->idOrPresent = id;
  m_record->firstChannel = firstChannel;
  m_record->format = format;
  CopyName(name, m_record->name);
  // The flags start at 0, since make_unique zeroes the array, whereas GetChannelFlag answers 1 for
  // a position that is no channel.
  m_channelFlags = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(m_numChannels));
}

CAOSInfo::~CAOSInfo() = default;

std::uint8_t CAOSInfo::GetChannelFlag(std::int32_t position) const {
  return IsChannel(position) ? m_channelFlags[static_cast<std::size_t>(position)] : 1;
}

void CAOSInfo::SetChannelFlag(std::int32_t position, std::uint8_t flag) {
  if (IsChannel(position)) m_channelFlags[static_cast<std::size_t>(position)] = flag;
}
