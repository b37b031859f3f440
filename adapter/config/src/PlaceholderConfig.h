#pragma once
// The placeholder fields of the adapter template and its resource companion: their
// texts, the values written into them, the patch rule, and the rules by which the
// template reads a field back. The read rules are pure functions over a text, so the
// template and the tests share them without needing a patched file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace placeholder {

// Plug-in file fields; each array is one byte longer than its text.
inline constexpr std::string_view kVendor = "PLUGIN_VENDOR_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED";
inline constexpr std::string_view kName = "PLUGIN_NAME_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED";
inline constexpr std::string_view kPath =
    "PLUGIN_PATH_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_"
    "PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED";
inline constexpr std::string_view kType = "PLUGIN_TYPE_PADDED_PADDED_PADDED_PADDED_PADDED_PADDED";
inline constexpr std::string_view kNumOutputs = "NUM_OUTPUTS:PADDED_PADDED_PADDED";
inline constexpr std::string_view kPluginId = "PLUGIN_ID:PADDED_PADDED_PADDED";
inline constexpr std::string_view kOutputConfig = "OUTPUT_CONFIG:PADDED_PADDED_PADDED";
// The companion's name field; searched for in the companion only.
inline constexpr std::string_view kCompanionName = "PLUGIN_NAME_PADDED_PADDED_PADDED";

static_assert(kVendor.size() == 55 && kName.size() == 53 && kPath.size() == 179 && kType.size() == 53);
static_assert(kNumOutputs.size() == 32 && kPluginId.size() == 30 && kOutputConfig.size() == 34);
static_assert(kCompanionName.size() == 32);

inline constexpr const char* kTypeSynthesizer = "PLUGIN_TYPE:Synthesizer";
inline constexpr const char* kTypeMidiEffect = "PLUGIN_TYPE:MidiEffect";
inline constexpr const char* kTypeEffect = "PLUGIN_TYPE:Effect";
inline constexpr const char* kOutputMono = "OUTPUT_CONFIG:Mono";
inline constexpr const char* kOutputAny = "OUTPUT_CONFIG:Any";
inline constexpr const char* kOutputStereo = "OUTPUT_CONFIG:Stereo";

// Category 1 wins over the MIDI flag.
const char* TypeValue(std::int32_t pluginCategory, std::int32_t isMidiFx);
// Fewer than 2 outputs is mono whatever canMono says.
const char* OutputConfigValue(std::int32_t numOutputs, std::int32_t canMono);

// Overwrites every byte-exact occurrence of `field` in `bytes` with `value` cut to the
// field's length and NUL-filled to it; the byte after the field is left alone.
// Returns the number of occurrences.
std::size_t Patch(std::string& bytes, std::string_view field, std::string_view value);

// Reading a field back, as the template does.
// Instrument kind: the text from the first ':' is ":Synthesizer" or ":MidiEffect", ignoring case.
bool IsInstrumentKind(const char* typeField);
// The instrument category: ":Synthesizer" alone, ignoring case.
bool IsSynthesizerCategory(const char* typeField);
// The number after the first ':'; a result <= 0, or no colon, gives 2. `hadColon` tells
// which (the template reports a field without one).
int OutputCount(const char* outputsField, bool* hadColon = nullptr);
// The signed number after the first ':'; 0 without a colon.
std::int32_t PluginId(const char* idField);
// Whether the layout (inputs, outputs) is allowed; compared with regard to case.
bool IsLayoutAllowed(const char* configField, int inputs, int outputs);

}  // namespace placeholder
