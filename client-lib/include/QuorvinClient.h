#pragma once
// The streaming client's entry points, shared by every plug-in instance of a process.
// Each one reaches the process-wide client, creating it on first use, and does
// nothing, or answers 0 (ChannelAvailable: true), when the client could not be made
// or has been torn down at process exit. Once the client is made, an export costs
// one atomic load before its work: no lock, no thread-local storage, nothing that a
// host's new audio thread, or one in a process that loads modules meanwhile, would
// allocate for. Unit addresses are IPv4 values in host byte order.
#include <cstdint>
#include <functional>

#include "BlockStart.h"
#include "QuorvinExport.h"
#include "UnitBlocks.h"
#include "vst/vst24.h"

class QuorvinInstance;

namespace QuorvinClient {

// The instance registry: in registration order, duplicates allowed, not owned.
// AddInstance also clears the dropout flag, and browses for units again when the last
// instance before it stopped browsing (QuorvinServerList::StopRendezvous).
QUORVIN_EXPORT void AddInstance(QuorvinInstance* instance);
// Removes the first entry equal to instance, then has every remaining instance
// re-check its channel (updateChannelBusy). It returns once no call-out to instance
// runs on another thread, and the library never calls instance afterwards, so its
// owner may free it at once.
QUORVIN_EXPORT void RemoveInstance(QuorvinInstance* instance);
QUORVIN_EXPORT unsigned NumInstances();
// The instance's unit or block size changed: the client gets a socket ready for its
// unit, with room for a block of replies of every instance on it. Call it on the
// thread that made the change, never on the audio thread.
QUORVIN_EXPORT void InstanceChanged(QuorvinInstance* instance);

// Moves the shared block counter on by one when timeValue is greater than any seen
// before; answers the counter.
QUORVIN_EXPORT std::uint32_t BufferCount(double timeValue);
QUORVIN_EXPORT void SetBufferCount(std::uint32_t count);
// The block that the instance's next host block belongs to, with the host time of
// the instance's time mode; the instance keeps it as its own count. The shared
// counter moves on once per host block, whatever the host's clock does between
// instances: an instance that already took part in the current block starts the
// next one, and one a block behind joins it. An instance that was away (new, or not
// processed for a while) starts a block when its time differs from the last call's,
// once the host's clock has shown that it marks blocks (two calls in a row of one
// block with one time); with a clock fresh on every query it joins the current block
// while another active instance takes part in it, and starts one otherwise.
QUORVIN_EXPORT std::uint32_t NextBlock(QuorvinInstance* instance, double timeValue);
// NextBlock for a host block that travels as `span` unit blocks (UnitBlocks.h): the
// counter moves on by span when the block starts, and answers the last of its
// sequences. An instance one host block behind (span blocks) joins it. The block's
// requests go out for each of its sequences in turn.
QUORVIN_EXPORT std::uint32_t NextBlocks(QuorvinInstance* instance, double timeValue, std::uint32_t span);
// NextBlocks with what the instance's own stream shows where its block begins
// (BlockStart): an instance that did not take part in the block under way joins it when
// its cycle is that block's, and starts the next otherwise, whatever its place in the
// cycle, after a skip, a resume or a move of the playhead, at any play rate (BlockMembership.h
// in the library says how). Where its cycle tells nothing it is placed as NextBlocks does.
// guessedPast (if given) is set when the block is not the one after the instance's own last
// block and only the steady clock or the others' places chose it: the replies to its blocks
// before it may then belong to another stretch of its audio.
QUORVIN_EXPORT std::uint32_t JoinBlock(QuorvinInstance* instance, const BlockStart& start, bool* guessedPast = nullptr);
// The receive slot (getReceiveSlot's index) that the reply for `block` is filed in: the
// block mod 17 until the counter first wraps, and from there on such that consecutive
// blocks keep taking consecutive slots. For blocks near the counter; audio thread,
// inside StreamLock.
QUORVIN_EXPORT int ReceiveSlotOf(std::uint32_t block);

// The latency in blocks. Setting it stores half of it in the user's settings and
// tells every registered instance (setLatency), the caller included.
QUORVIN_EXPORT unsigned BufferLatency();
QUORVIN_EXPORT void SetBufferLatency(unsigned blocks);

// False when an instance other than asker streams to unitAddress and claims channel.
QUORVIN_EXPORT bool ChannelAvailable(std::uint32_t unitAddress, int channel, QuorvinInstance* asker);
// Has every instance but the given one re-check its channel (updateChannelBusy).
QUORVIN_EXPORT void UpdateChannelBusy(QuorvinInstance* instance);

// The processing lock: one block of one instance at a time in the whole process.
QUORVIN_EXPORT void ProcessLock();
QUORVIN_EXPORT void ProcessUnlock();
// The lock every streaming operation holds. An instance reads its receive ring inside
// it: another instance's ReceiveAudio may be filing into that ring at the same time
// (on another audio thread when the processing lock is switched off). Held only for
// the copy of one block; audio thread.
QUORVIN_EXPORT void StreamLock();
QUORVIN_EXPORT void StreamUnlock();

// Runs change while no streaming operation runs on any thread, whether or not the
// plug-ins take the processing lock. An instance replaces its receive slots and
// changes its block size (getReceiveSlot, getBufferFrames) only inside it, since any
// instance's ReceiveAudio may be filing into them. Short changes only, never on the
// audio thread; it may be called with the processing lock held, never the other way.
QUORVIN_EXPORT void RunBetweenStreamingOperations(const std::function<void()>& change);

// GUI side: the largest packet the way to the unit carries whole (the path MTU the
// system knows for the unit's stream socket); 0 where the unit has no socket yet.
QUORVIN_EXPORT int UnitPathMtu(std::uint32_t unitAddress);

// Set when received audio repeated a block, or by a plug-in that missed one.
QUORVIN_EXPORT bool AudioDropouts();
QUORVIN_EXPORT void SetAudioDropouts(bool dropouts);

// The streaming operations, once per block on the audio thread, between ProcessLock
// and ProcessUnlock, in this order. A null timeInfo sends zeroed time information.
//
// Sends the list's MIDI events (other event types are skipped) in datagrams of up to
// 256 events, all with the current block's sequence and time information. The
// host's records are only read.
QUORVIN_EXPORT void SendMidi(std::uint32_t unitAddress, const VstTimeInfo* timeInfo, const VstEvents* events);
// SendMidi for one unit block of a split host block: the datagrams carry `sequence`.
QUORVIN_EXPORT void SendMidiAt(std::uint32_t sequence, std::uint32_t unitAddress, const VstTimeInfo* timeInfo,
                               const VstEvents* events);
// Sends one block of two channels. A block too large for one datagram (more than
// kMaxDatagramFrames) is not sent; that is logged once. A plug-in splits such blocks
// (UnitBlocks.h) and sends each part with SendAudioAt.
QUORVIN_EXPORT void SendAudio(std::uint32_t unitAddress, std::uint32_t channel, const VstTimeInfo* timeInfo,
                              const float* first, const float* second, std::int32_t frames);
// SendAudio for one unit block of a split host block: the datagram carries `sequence`.
QUORVIN_EXPORT void SendAudioAt(std::uint32_t sequence, std::uint32_t unitAddress, std::uint32_t channel,
                                const VstTimeInfo* timeInfo, const float* first, const float* second,
                                std::int32_t frames);
// Reads every waiting datagram and files each returned block into the receive ring
// of the instances on the sender's unit and the block's channel.
QUORVIN_EXPORT void ReceiveAudio();
// ReceiveAudio, returning with the stream lock held for the caller to read its ring
// before anything else is filed into it; the caller leaves the lock with StreamUnlock.
QUORVIN_EXPORT void ReceiveAudioHoldingStream();
// ReceiveAudio leaves the filing to a drain another audio thread has under way; a block
// that found its reply missing after it waits here, a few hundred microseconds at most,
// for that drain to end, and looks again: replies that came just before the block are
// filed by the block's first drain.
QUORVIN_EXPORT void AwaitDrainUnderWay();
// Once every active instance has reached the current block, asks each unit for it:
// one request per unit, for the channels of its audio-enabled instances. A block is
// asked for once: later calls for it send nothing. A request held back for an
// instance that never comes goes out when the counter moves on.
QUORVIN_EXPORT void RequestAudio(const VstTimeInfo* timeInfo);
// Ends the instance's part of the block NextBlock gave it (its MIDI and audio are
// sent) and asks for the block as RequestAudio does, once, when every part that
// joined the block has ended too and no active instance is still to join it. A plug-in
// whose MIDI and audio of one block go out in separate calls (processEvents, then
// processReplacing), or whose instances run on several audio threads, calls this in
// place of RequestAudio, so that no request leaves before a part of its block.
QUORVIN_EXPORT void FinishBlock(QuorvinInstance* instance, const VstTimeInfo* timeInfo);
// FinishBlock, then ReceiveAudioHoldingStream, in one hold of the stream lock: for a
// block that plays its reply right after it is sent. Returns with the lock held.
QUORVIN_EXPORT void FinishBlockThenReceive(QuorvinInstance* instance, const VstTimeInfo* timeInfo);
// SendAudioAt, then FinishBlockThenReceive: the block's audio is its instance's last part of
// it. In the processing lock all three take one hold of the stream lock. Returns with the
// lock held.
QUORVIN_EXPORT void SendAudioFinishThenReceive(QuorvinInstance* instance, std::uint32_t sequence,
                                               std::uint32_t unitAddress, std::uint32_t channel,
                                               const VstTimeInfo* timeInfo, const float* first, const float* second,
                                               std::int32_t frames);

// What AwaitReply found.
enum class ReplyWait : std::uint8_t {
  Held,       // the instance's slot holds the block's reply
  NotAsked,   // the block's request never went out (or there is no client): nothing to wait for
  TimedOut,   // the reply was due and did not come: the unit lost it, or is gone
  OutOfTime,  // the caller's limit came first
};
// The one wait of the audio path, for a render ahead of real time only (a host's export
// runs faster than a unit can answer): until the reply to `block` is filed in the
// instance's receive slot, while a unit answering within the latency may still answer
// (until dueAfterMicroseconds after the block's request went out; past that, until a
// later block's reply says this one was lost, or at the longest a second or four times
// that), and never past `notAfterSeconds` (the steady clock in seconds; infinity: no
// limit of the caller's). It
// waits on the unit sockets (poll) without the stream mutex, and files what comes as
// ReceiveAudio does; a block whose request was never sent answers NotAsked at once. Call
// it without the processing lock.
QUORVIN_EXPORT ReplyWait AwaitReply(QuorvinInstance* instance, std::uint32_t block, std::uint32_t dueAfterMicroseconds,
                                    double notAfterSeconds);
// The steady seconds (as AwaitReply's limit) during which some block of the process waited
// in AwaitReply up to `now`, waits on several threads at once counted once: time a host
// spent on the plug-in's waits rather than its own.
QUORVIN_EXPORT double WaitedSeconds(double now);
// Whether the unit at `unitAddress` answered a block after `block`, its reply filed or come
// too late to play: a unit an offline render gave up waiting for still answers. Call it
// holding the stream lock (StreamLock).
QUORVIN_EXPORT bool UnitAnsweredAfterHoldingStream(std::uint32_t unitAddress, std::uint32_t block);

}  // namespace QuorvinClient
