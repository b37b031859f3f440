// Block processing on the host's audio thread: no allocation, no lock but the
// processing lock, and only atomics of the GUI side's state.
//
// Hosts call as they please: a cycle split at a loop wrap or an automation event, sizes
// that vary, fewer frames than announced. Every call is therefore collected into the
// instance's unit block (what the host processes per cycle, CycleFrames): the block
// joins the shared counter at its first frame, plays the reply fetched then, and goes
// to the unit with its MIDI once full. So the counter moves once per unit block, every
// datagram carries the block it belongs to, and every sample plays one fixed delay late.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "BlockPartTime.h"
#include "DebugMessage.h"
#include "ProcessLockGuard.h"
#include "ProcessTraces.h"
#include "Quorvin.h"
#include "QuorvinClient.h"
#include "Routing.h"
#include "StreamLockGuard.h"

namespace {

void Silence(float* channel, VstInt32 frames) {
  if (channel && frames > 0) std::memset(channel, 0, static_cast<std::size_t>(frames) * sizeof(float));
}

void SilenceOutputs(float** outputs, VstInt32 frames) {
  Silence(outputs[0], frames);
  Silence(outputs[1], frames);
}

// The frames a unit block's buffers hold: the block, or all its parts when it is split.
std::size_t CarriedFrames(int frames) {
  const QuorvinClient::UnitBlocks parts = QuorvinClient::UnitBlocksOf(frames);
  const int carried = parts.span > 1 ? parts.span * parts.frames : frames;
  return static_cast<std::size_t>(std::max(carried, 1));
}

}  // namespace

QUORVIN_AUDIO_PATH const VstTimeInfo* Quorvin::timeFor(VstTimeInfo& fallback) {
  if (const VstTimeInfo* time = getTimeInfo(kTimeInfoMask)) return time;
  // A host without time information: the counter then moves on by itself.
  fallback = VstTimeInfo{};
  fallback.sampleRate = sampleRate;
  return &fallback;
}

QUORVIN_AUDIO_PATH void Quorvin::processReplacing(float** inputs, float** outputs, VstInt32 frames) {
  if (!outputs || frames <= 0) return;
  const StreamSettingsValue settings = settings_.load();
  // A host block too large to stream is silent (setBlockSize said why).
  if (!settings.ready || unitBlocks().span == 0) {
    SilenceOutputs(outputs, frames);
    return;
  }
  // Asked before the lock: a host may take a lock of its own to answer, one its other
  // thread holds while it calls us for something that takes the processing lock.
  VstTimeInfo fallback;
  const VstTimeInfo* time = timeFor(fallback);
  // Asked before the lock as the time is: an offline render waits for every reply.
  processLevel_ = getCurrentProcessLevel();
  ProcessLockGuard guard;
  traces_->beforeProcessing(*this, *time, frames);
  collect(settings, inputs, outputs, frames, *time, guard);
  traces_->afterProcessing(*this, settings, inputs, outputs, frames);
}

QUORVIN_AUDIO_PATH void Quorvin::collect(const StreamSettingsValue& settings, float** inputs, float** outputs,
                                         VstInt32 frames, const VstTimeInfo& time, ProcessLockGuard& lock) {
  applyCollectRestart();
  followCycle(frames, time);
  int blockFrames = unitFrames_.load(std::memory_order_relaxed);
  if (blockFrames <= 0) {
    SilenceOutputs(outputs, frames);
    return;
  }
  const std::size_t needed = CarriedFrames(blockFrames);
  if (kBuild.sendsAudio && (coalesceIn_[0].size() < needed || coalesceIn_[1].size() < needed)) {
    DebugMessagePrint("%s::%s(%d) - Bad m_coalesceIn buffer size\n", "Quorvin", "Quorvin::processReplacing", __LINE__);
    return;
  }
  if (coalesceOut_[0].size() < needed || coalesceOut_[1].size() < needed) {
    DebugMessagePrint("%s::%s(%d) - Bad m_coalesceOut buffer size\n", "Quorvin", "Quorvin::processReplacing", __LINE__);
    return;
  }
  const float* in[2] = {inputs && kBuild.numInputs > 0 ? inputs[0] : nullptr,
                        inputs && kBuild.numInputs > 1 ? inputs[1] : nullptr};

  // A call may end inside a block or run past its end: it is cut into pieces that each
  // lie within one block.
  VstInt32 done = 0;
  bool startedInCall = false;
  while (done < frames) {
    const bool starts = coalescePos_ == 0;
    if (starts) {
      // Every instance changes its unit block at the start of the same block.
      if (followUnitBlock(blockFrames)) unitBlockResized_ = true;
      startBlock(time, done, startedInCall);
      startedInCall = true;
      if (unitBlockResized_) {
        unitBlockResized_ = false;
        silenceRepliesBeforeThisBlock();
      }
    }
    const VstInt32 piece = std::min(frames - done, blockFrames - coalescePos_);
    // A whole block in one piece, as most calls are, goes out from the host's buffers
    // and plays straight into them.
    if (starts && piece == blockFrames && unitBlocks().span == 1) {
      // The reply it plays comes from memory while its audio is sent (fetchParts takes
      // the one the latency back).
      ring_.prefetch(bufferCount_.load(std::memory_order_relaxed) -
                         static_cast<std::uint32_t>(latency_.load(std::memory_order_relaxed)),
                     blockFrames);
      const float* source[2] = {in[0] ? in[0] + done : nullptr, in[1] ? in[1] + done : nullptr};
      // Its reply plays right after it is sent: one hold of the stream lock ends the block,
      // drains and reads the ring, unless an offline render waits between.
      const bool thenReceive = !HostPace::Module().offline(processLevel_);
      sendBlock(settings, blockFrames, source, thenReceive);
      float* target[2] = {outputs[0] ? outputs[0] + done : nullptr, outputs[1] ? outputs[1] + done : nullptr};
      fetchBlock(settings, target, lock, thenReceive);
      done += piece;
      continue;
    }
    const std::size_t bytes = static_cast<std::size_t>(piece) * sizeof(float);
    const std::size_t at = static_cast<std::size_t>(coalescePos_);
    if constexpr (kBuild.sendsAudio) {
      for (int channel = 0; channel < 2; ++channel) {
        float* collected = coalesceIn_[static_cast<std::size_t>(channel)].data() + at;
        if (settings.audioEnabled && in[channel]) {
          std::memcpy(collected, in[channel] + done, bytes);
        } else {
          std::memset(collected, 0, bytes);
        }
      }
    }
    coalescePos_ += piece;
    const bool full = coalescePos_ >= blockFrames;
    if (full) sendBlock(settings, blockFrames, nullptr);
    if (starts) fetchBlock(settings, nullptr, lock);
    for (int channel = 0; channel < 2; ++channel) {
      float* out = outputs[channel];
      if (!out) continue;
      if (settings.audioEnabled) {
        std::memcpy(out + done, coalesceOut_[static_cast<std::size_t>(channel)].data() + at, bytes);
      } else {
        Silence(out + done, piece);
      }
    }
    if (full) coalescePos_ = 0;
    done += piece;
  }
}

QUORVIN_AUDIO_PATH void Quorvin::applyCollectRestart() {
  // A load on every call, the locked exchange only when a restart was asked for.
  if (!collectRestart_.load(std::memory_order_relaxed)) return;
  if (!collectRestart_.exchange(false, std::memory_order_acquire)) return;
  // The block in progress never goes out; its part of the shared block ends here.
  if (coalescePos_ > 0) QuorvinClient::FinishBlock(this, &savedTimeInfo_);
  for (auto& buffer : coalesceIn_) std::fill(buffer.begin(), buffer.end(), 0.0f);
  for (auto& buffer : coalesceOut_) std::fill(buffer.begin(), buffer.end(), 0.0f);
  coalescePos_ = 0;
}

QUORVIN_AUDIO_PATH void Quorvin::followCycle(VstInt32 frames, const VstTimeInfo& time) {
  cycle_.observe(frames, CycleFrames::TouchesLoopWrap(time, frames), bufferCount_.load(std::memory_order_relaxed));
}

QUORVIN_AUDIO_PATH bool Quorvin::followUnitBlock(int& frames) {
  const int now = cycle_.unitBlockAfter(bufferCount_.load(std::memory_order_relaxed), frames);
  if (now == frames || now <= 0) return false;
  {
    // The client files replies by the unit block size.
    const StreamLockGuard filing;
    unitFrames_.store(now, std::memory_order_relaxed);
  }
  frames = now;
  blockStartKnown_ = false;
  // The GUI side tells the host: a host call from here would wait on the host. Until it
  // has, the blocks play the silence of the replies asked for at the old size.
  pendingDelay_.store(delayOf(latency_.load(std::memory_order_relaxed), now));
  pendingRefreshes_.fetch_or(kRebuildLatencyMenu);
  return true;
}

QUORVIN_AUDIO_PATH void Quorvin::startBlock(const VstTimeInfo& time, VstInt32 offset, bool withinCall) {
  savedTimeInfo_ = TimeInfoAt(time, offset);
  QuorvinClient::BlockStart start;
  start.withinCall = withinCall;
  start.timeValue = timeMode_ == 1   ? savedTimeInfo_.samplePos
                    : timeMode_ == 2 ? savedTimeInfo_.ppqPos
                                     : savedTimeInfo_.nanoSeconds;
  const int span = unitBlocks().span;
  start.span = static_cast<std::uint32_t>(span > 1 ? span : 1);
  // What this instance's cycle shows: how far its transport moved since its last block
  // began (a restart keeps that: the host's cycles went on), and when it begins.
  const double position = savedTimeInfo_.samplePos;
  start.clock = RenderPace::Now;
  if (blockStartKnown_ && std::isfinite(position)) start.advance = position - blockStartPosition_;
  const double rate = savedTimeInfo_.sampleRate > 0.0 ? savedTimeInfo_.sampleRate : sampleRate;
  if (rate > 0.0) start.seconds = unitFrames_.load(std::memory_order_relaxed) / rate;
  blockStartPosition_ = position;
  blockStartKnown_ = std::isfinite(position);
  bool guessedPast = false;
  const std::uint32_t block = QuorvinClient::JoinBlock(this, start, &guessedPast);
  bufferCount_.store(block, std::memory_order_relaxed);
  // The host's cycle: the instance that begins it tells the pace.
  HostPace::Module().cycleBegins(block, RenderPace::Now, start.seconds, position, rate);
  // Placed past its own last block by a guess that may be a block off: the replies to its
  // blocks before this one could play a block early or late.
  if (guessedPast) silenceRepliesBeforeThisBlock();
}

QUORVIN_AUDIO_PATH void Quorvin::silenceRepliesBeforeThisBlock() {
  olderRepliesSilent_ = true;
  firstPlayableBlock_ =
      bufferCount_.load(std::memory_order_relaxed) - static_cast<std::uint32_t>(std::max(unitBlocks().span, 1) - 1);
}

QUORVIN_AUDIO_PATH void Quorvin::sendBlock(const StreamSettingsValue& settings, int frames, const float* const* source,
                                           bool thenReceive) {
  const QuorvinClient::UnitBlocks parts = unitBlocks();
  const std::uint32_t last = bufferCount_.load(std::memory_order_relaxed);
  const std::uint32_t unit = settings.address();
  if (savedEvents_ > 0 && saveList_) {
    // Events of a call that ran past this block wait for the block they fall in.
    saveList_->sendBefore(frames, [&](const VstEvents* due) {
      if (!unit) return;
      if (parts.span > 1) {
        sendEventParts(*due, unit, parts, last - static_cast<std::uint32_t>(parts.span - 1));
      } else {
        QuorvinClient::SendMidiAt(last, unit, &savedTimeInfo_, due);
      }
    });
    savedEvents_ = saveList_->size();
  }
  if (unit && settings.audioEnabled) noteAsked(parts, last);
  if constexpr (kBuild.sendsAudio) {
    if (unit && settings.audioEnabled && !settings.channelBusy) {
      const float* first = source ? source[0] : coalesceIn_[0].data();
      const float* second = source ? source[1] : coalesceIn_[1].data();
      const auto channel = static_cast<std::uint32_t>(settings.audioChannel());
      if (parts.span > 1) {
        sendAudioParts(settings, parts, last - static_cast<std::uint32_t>(parts.span - 1));
      } else if (first && second && thenReceive) {
        // The audio is this part's last: it, the block's end and the drain in one call.
        QuorvinClient::SendAudioFinishThenReceive(this, last, unit, channel, &savedTimeInfo_, first, second,
                                                  parts.frames);
        return;
      } else if (first && second) {
        QuorvinClient::SendAudioAt(last, unit, channel, &savedTimeInfo_, first, second, parts.frames);
      }
    }
  }
  // The block's request waits for this part and every other of the block.
  if (thenReceive) {
    QuorvinClient::FinishBlockThenReceive(this, &savedTimeInfo_);
  } else {
    QuorvinClient::FinishBlock(this, &savedTimeInfo_);
  }
}

QUORVIN_AUDIO_PATH void Quorvin::fetchBlock(const StreamSettingsValue& settings, float* const* target,
                                            ProcessLockGuard& lock, bool received) {
  const QuorvinClient::UnitBlocks parts = unitBlocks();
  const std::uint32_t last = bufferCount_.load(std::memory_order_relaxed);
  const std::uint32_t first = last - static_cast<std::uint32_t>(parts.span - 1);
  float* const collected[2] = {coalesceOut_[0].data(), coalesceOut_[1].data()};
  float* const* into = target ? target : collected;
  bool played = false;
  if (!received && HostPace::Module().offline(processLevel_)) {
    QuorvinClient::ReceiveAudio();
    awaitReplies(settings, parts, first, lock);
    const StreamLockGuard filing;
    played = fetchParts(settings, parts, first, into);
  } else {
    // The ring is read under the lock the drain ends with.
    if (!received) QuorvinClient::ReceiveAudioHoldingStream();
    const StreamLockGuard filing{StreamLockGuard::kHeld};
    played = fetchParts(settings, parts, first, into);
  }
  if (!played && settings.audioEnabled) {
    // Its reply may have come just before the block, into a drain another thread has under way.
    QuorvinClient::AwaitDrainUnderWay();
    const StreamLockGuard filing;
    played = fetchParts(settings, parts, first, into);
  }
  countBlock(played, settings.audioEnabled);
}

QUORVIN_AUDIO_PATH void Quorvin::countBlock(bool played, bool audioEnabled) {
  lastBlockPlayed_ = played;
  if (hysteresis_.update(played) && audioEnabled) QuorvinClient::SetAudioDropouts(true);
}

QUORVIN_AUDIO_PATH VstInt32 Quorvin::processEvents(VstEvents* events) {
  const StreamSettingsValue settings = settings_.load();
  if (!settings.ready) return 0;
  VstTimeInfo fallback;
  const VstTimeInfo* time = timeFor(fallback);
  if (events) traces_->midi(*this, *events, *time);
  // Kept, timed within the block being collected, until the block goes out.
  if (events && saveList_) saveEvents(*events, settings);
  return 1;
}

QUORVIN_AUDIO_PATH void Quorvin::saveEvents(const VstEvents& events, const StreamSettingsValue& settings) {
  // A restart the GUI side asked for puts the next call at the start of a block.
  const int position = collectRestart_.load(std::memory_order_acquire) ? 0 : coalescePos_;
  VstEvent* const* list = events.events;
  for (VstInt32 i = 0; i < events.numEvents; ++i) {
    const VstEvent* event = list[i];
    if (!event || event->type != kVstMidiType) continue;
    if (saveList_->full()) {
      DebugMessagePrint("%s::%s(%d) - exceeded kSaveMidiEventLimit, skipping\n", "Quorvin", "Quorvin::processEvents",
                        __LINE__);
      return;
    }
    VstMidiEvent& copy = saveList_->append(*reinterpret_cast<const VstMidiEvent*>(event));
    copy.deltaFrames += position;
    copy.midiData[3] = static_cast<char>(RoutingByte(kBuild, settings.routing, settings.midiTarget));
    savedEvents_ = saveList_->size();
  }
}
