/*
 * Chooses the values for the template's fields, writes them over the placeholder texts, and reads
 * such fields back. Readers look only at what follows the first ':', except IsLayoutAllowed, which
 * compares the whole text.
 */
#include "PlaceholderConfig.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

namespace placeholder {

const char* TypeValue(std::int32_t pluginCategory, std::int32_t isMidiFx) {
  if (pluginCategory == 1) return kTypeSynthesizer;
  if (isMidiFx != 0) return kTypeMidiEffect;
  return kTypeEffect;
}

const char* OutputConfigValue(std::int32_t numOutputs, std::int32_t canMono) {
  if (numOutputs < 2) return kOutputMono;
  if (canMono != 0) return kOutputAny;
  return kOutputStereo;
}

std::size_t Patch(std::string& bytes, std::string_view field, std::string_view value) {
  // An empty field would match everywhere and the search below would never advance.
  if (field.empty() || bytes.size() < field.size()) return 0;
  std::size_t count = 0;
  std::size_t written = value.size() < field.size() ? value.size() : field.size();
  for (std::size_t at = bytes.find(field); at != std::string::npos; at = bytes.find(field, at + field.size())) {
    std::memcpy(&bytes[at], value.data(), written);
    // The zeros clear what is left of the placeholder: "NUM_OUTPUTS:2" fills 13 of that field's 32
    // bytes, and 19 become NUL.
    std::memset(&bytes[at + written], 0, field.size() - written);
    ++count;
  }
  return count;
}

bool IsInstrumentKind(const char* typeField) {
  // The comparison runs to the end of the text, so anything after the kind's name makes it fail.
  const char* colon = typeField ? std::strchr(typeField, ':') : nullptr;
  return colon && (strcasecmp(colon, ":Synthesizer") == 0 || strcasecmp(colon, ":MidiEffect") == 0);
}

bool IsSynthesizerCategory(const char* typeField) {
  const char* colon = typeField ? std::strchr(typeField, ':') : nullptr;
  return colon && strcasecmp(colon, ":Synthesizer") == 0;
}

int OutputCount(const char* outputsField, bool* hadColon) {
  const char* colon = outputsField ? std::strchr(outputsField, ':') : nullptr;
  if (hadColon) *hadColon = colon != nullptr;
  if (!colon) return 2;
  // Wide, so that a damaged field cannot overflow the conversion.
  long count = std::strtol(colon + 1, nullptr, 10);
  // "NUM_OUTPUTS:8" gives 8; an unpatched field has no digits after its colon, converts to 0 and
  // gives 2.
  return count > 0 && count <= 0x7fffffffL ? static_cast<int>(count) : 2;
}

std::int32_t PluginId(const char* idField) {
  const char* colon = idField ? std::strchr(idField, ':') : nullptr;
  if (!colon) return 0;
  // Read wide and narrowed, so the full signed 32-bit range round-trips.
  return static_cast<std::int32_t>(std::strtol(colon + 1, nullptr, 10));
}

// Mono allows 1 in and 1 out, Stereo 2 and 2, and Any both of these and 1 in with 2 out.
bool IsLayoutAllowed(const char* configField, int inputs, int outputs) {
  if (!configField) return false;
  bool any = std::strcmp(configField, kOutputAny) == 0;
  if (inputs == 1 && outputs == 1) return any || std::strcmp(configField, kOutputMono) == 0;
  if (inputs == 2 && outputs == 2) return any || std::strcmp(configField, kOutputStereo) == 0;
  if (inputs == 1 && outputs == 2) return any;
  return false;
}

}  // namespace placeholder
