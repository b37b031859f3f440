#pragma once
// What the client library calls on every registered plug-in instance. The plug-in
// class derives from its VST base and from this interface; the operations keep this
// order, so both sides must be built from this one declaration.
//
// The library holds registered instances by pointer and never deletes one; an
// instance unregisters (QuorvinClient::RemoveInstance) before it is destroyed, and
// is never called after that returns.
//
// The library calls, inside a streaming operation on a host's audio thread (for any
// instance, not only the one processing): getUnitAddress, getAudioChannel,
// getBufferFrames, getReceiveSlot, getBufferCount, getLatency, isSuspended,
// getAudioEnabled and the two mismatch setters. The slots and their frame count change
// together, only inside QuorvinClient::RunBetweenStreamingOperations. On the thread
// that made the library call: setLatency, isChannelFree, updateChannelBusy, and, with
// the library's mutex held, setReceiveBufferShortfall and setSendBufferShortfall. On the
// discovery thread:
// serverListChanged. Every other operation is for the plug-in and its editor.
#include <cstdint>

struct AudioPacket;
struct ProgramRecord;

class QuorvinInstance {
 public:
  // Installs a program record as the working state.
  virtual void applyProgram(const ProgramRecord* record) = 0;
  // The one-second tick of the plug-in.
  virtual void onIdleTimer() = 0;
  // The list of units found on the network changed; only marks it for the next tick.
  virtual void serverListChanged() = 0;
  // The chosen unit's name, or null.
  virtual const char* getUnitName() const = 0;
  // IPv4 address of the chosen unit in host byte order; 0 for none.
  virtual std::uint32_t getUnitAddress() const = 0;
  virtual std::uint32_t getNumUnits() const = 0;
  virtual int getConnectionState() const = 0;
  virtual int getRouting() const = 0;
  virtual void setRouting(int routing) = 0;
  virtual int getMidiTarget() const = 0;
  virtual void setMidiTarget(int target) = 0;
  // True when the instance wants audio back; only then is its channel requested.
  virtual bool getAudioEnabled() const = 0;
  virtual void setAudioEnabled(bool enabled) = 0;
  virtual int getUnitIndex() const = 0;
  virtual void selectUnit(int index) = 0;
  // Suspended instances take no part in audio requests.
  virtual bool isSuspended() const = 0;
  virtual bool getBufferSizeMismatch() const = 0;
  virtual void setBufferSizeMismatch(bool mismatch) = 0;
  virtual bool getSampleRateMismatch() const = 0;
  virtual void setSampleRateMismatch(bool mismatch) = 0;
  virtual void resolveUnit() = 0;
  // The instance's own block counter, compared with the shared one.
  virtual std::uint32_t getBufferCount() const = 0;
  // 0-15 unit channels, 16 and 17 the effect buses, 18 the master.
  virtual int getAudioChannel() const = 0;
  // Frames per block of each slot of the receive ring.
  virtual int getBufferFrames() const = 0;
  // Slot index (0-16) of the 17-slot receive ring, or null when there is no ring.
  // A slot holds an AUDI head in host order and 2 x getBufferFrames() samples.
  virtual AudioPacket* getReceiveSlot(int index) = 0;
  virtual std::uint32_t getLatency() const = 0;
  // The latency in blocks changed (QuorvinClient::SetBufferLatency).
  virtual void setLatency(std::uint32_t blocks) = 0;
  // Asks the library to change the latency of every instance.
  virtual void setBufferLatency(std::uint32_t blocks) = 0;
  virtual void resetDropoutState() = 0;
  // False when this instance claims that channel (0-15) of its unit.
  virtual bool isChannelFree(int channel) const = 0;
  // Re-check whether another instance has taken this instance's channel.
  virtual void updateChannelBusy() = 0;
  // The system lets no socket for the replies of this instance's unit have a receive
  // buffer that holds them: some replies will be lost until net.core.rmem_max is at
  // least `needed` bytes; 0 when they fit. Told whenever an instance registers or
  // changes; only sets what the editor shows.
  virtual void setReceiveBufferShortfall(std::uint32_t needed) = 0;
  // The same for the send side: no socket of this instance's unit may queue its share
  // of a block of the unit's datagrams; some will be dropped until net.core.wmem_max is
  // at least `needed` bytes; 0 when they fit.
  virtual void setSendBufferShortfall(std::uint32_t needed) = 0;

 protected:
  // The host owns instances; the library never deletes one through this interface.
  ~QuorvinInstance() = default;
};
