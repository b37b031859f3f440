#include "UnitRefusal.h"

#include "Quorvin.h"
#include "QuorvinBuild.h"
#include "UnitBlocks.h"
#include "UnitChoice.h"

namespace vsthost {

namespace {

// The plug-in's instance as its client library sees it, when it is Quorvin FX or Quorvin
// Instrument (by its unique ID) and its preset is their program record: the object behind
// AEffect is then a Quorvin. A chunk alone could come from any plug-in, whose object the
// casts would misread. The host was built from the same headers, so the casts agree with
// the module's layout.
__attribute__((no_sanitize("vptr"))) const QuorvinInstance* StreamingInstance(VstHost& host) {
  AEffect* effect = host.effect();
  if (!effect || !effect->object) return nullptr;
  if (effect->uniqueID != kEffectBuild.uniqueId && effect->uniqueID != kInstrumentBuild.uniqueId) return nullptr;
  if (!CurrentProgram(host)) return nullptr;
  return static_cast<Quorvin*>(static_cast<AudioEffect*>(effect->object));
}

// What to change so that the unit takes the blocks.
std::string Advice(bool blockSize, bool sampleRate, const std::string& rate, const std::string& block,
                   const std::string& inputFile) {
  std::string advice;
  if (sampleRate)
    advice = inputFile.empty()
                 ? "set the unit to " + rate + ", or the host to the unit's rate (--rate)"
                 : "set the unit to " + rate + ", or convert " + inputFile + " to the unit's rate (sox " + inputFile +
                       " -r RATE converted.wav, say) and "
                       "give that file";
  if (blockSize)
    advice += (advice.empty() ? "" : "; ") + std::string("set the unit to ") + block +
              ", or the host to the unit's block size (--block)";
  return advice;
}

}  // namespace

__attribute__((no_sanitize("vptr"))) std::optional<std::string> UnitRefusal(VstHost& host, std::uint32_t unit,
                                                                            const std::string& inputFile) {
  const QuorvinInstance* instance = StreamingInstance(host);
  if (!instance) return std::nullopt;
  const VstInt32 hostBlock = host.settings().blockSize;
  if (hostBlock > QuorvinClient::kMaxStreamedHostFrames)
    return host.fetchText(effGetEffectName) + " streams blocks of at most " +
           std::to_string(QuorvinClient::kMaxStreamedHostFrames) + " frames, not the host's " +
           std::to_string(hostBlock) + ": it played silence; give --block " +
           std::to_string(QuorvinClient::kMaxStreamedHostFrames) + " or less";
  if (unit == 0) return std::nullopt;
  const bool blockSize = instance->getBufferSizeMismatch();
  const bool sampleRate = instance->getSampleRateMismatch();
  if (!blockSize && !sampleRate) return std::nullopt;
  const std::string rate = std::to_string(static_cast<long>(host.settings().sampleRate)) + " Hz";
  const std::string block = std::to_string(instance->getBufferFrames()) + " frames";
  const std::string ofFile = inputFile.empty() ? "" : " (the rate of " + inputFile + ")";
  std::string what = blockSize && sampleRate
                         ? "the host's sample rate of " + rate + ofFile + " and block size of " + block
                     : sampleRate ? "the host's sample rate of " + rate + ofFile
                                  : "the host's block size of " + block;
  return "the unit at " + AddressText(unit) + " refused " + what + ": it answered with its error (" +
         (blockSize && sampleRate ? "both differ"
          : sampleRate            ? "the sample rate differs"
                                  : "the block size differs") +
         "), not audio, and does not say its own; " + Advice(blockSize, sampleRate, rate, block, inputFile);
}

}  // namespace vsthost
