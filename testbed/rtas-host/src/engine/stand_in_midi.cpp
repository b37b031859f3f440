// The engine stand-in's direct MIDI clients: every operation of the client table, logged,
// version-checked (a call below its version counts as misuse) and kept as node state that
// tests read through the test surface.
#include "stand_in_midi.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dae_test_surface.h"

namespace {

// State of one channel or all-channel node. A default-constructed Node means an empty place, which
// is why Unplace clears a place by assigning Node{}.
struct Node {
  bool present = false;
  std::string name;
  std::int32_t flags = 0;
  bool enabled = true;
  std::intptr_t first = 0;   // buffer value or reference value
  std::intptr_t second = 0;  // second value of the other engines' buffered nodes
};

// Node places: 0..15 per channel, 16 the all-channel node.
constexpr std::int32_t kAllChannelPlace = 16;

// A named node and its event buffer (the event count, then the records).
struct NamedNode {
  // Presence is tracked apart from the buffer, so the buffer getters can answer nullptr for a node
  // that was never registered or has been released.
  bool present = false;
  std::string name;
  std::int32_t flags = 0;
  std::int32_t channelMask = 0;
  // Counted in records, not bytes. It fixes the buffer size at registration and later bounds what
  // the test surface copies in and out.
  std::int32_t capacity = 0;
  std::vector<std::uint8_t> buffer;
};

// The function table is the base class, so the pointer handed to the caller is also the handle to
// this state. Each operation gets the table pointer back as its first argument and Of() turns it
// into the Client.
struct Client : SMidiEngineClient {
  std::int32_t version = 0;
  std::intptr_t clientValue = 0;
  void* record = nullptr;
  // Seventeen places: the channel nodes by index, with the all-channel node at index 16. Buffered
  // and direct nodes are kept apart, so the same channel can hold one of each.
  Node buffered[17];
  Node direct[17];
  // One callback for the whole client, not one per node; the direct registrations set it and
  // DaeTestMidiDeliver calls it.
  MidiDeliveryCallback delivery = nullptr;
  NamedNode input;
  NamedNode output;
};

// State shared by the table operations and the test surface. The mutex is not recursive, so a
// function that holds it must not call another that locks it, such as Allowed, Place or Transport.
struct MidiState {
  std::mutex mutex;
  // Keyed by the same address the unique_ptr owns, so a handle can be looked up by comparing
  // pointers, without dereferencing it first.
  std::map<Client*, std::unique_ptr<Client>> clients;
  std::int32_t misuse = 0;
  // MidiResetClients repeats these starting values; change both together.
  DaeMidiTransport transport{120.0, 0, 960000, 4, 4, 0};
};

// The function-local static is built on first use, and C++ makes that first construction
// thread-safe.
MidiState& M() {
  // Freed when the engine is unloaded.
  static MidiState state;
  return state;
}

// The downcast holds because MidiAcceptClient builds each table as the base part of a Client. A
// table made any other way must not be passed here.
Client* Of(SMidiEngineClient* client) { return static_cast<Client*>(client); }

// Logs the call; false (and misuse counted) when the client's version is below `version`.
bool Allowed(SMidiEngineClient* client, std::int32_t version, const char* name, std::intptr_t a = 0,
             std::intptr_t b = 0, std::intptr_t c = 0) {
  // Logging comes before the version check, so refused calls show up in the log too.
  StandInLog(name, a, b, c);
  std::lock_guard<std::mutex> lock(M().mutex);
  // The lock ends with this function, which lets callers go on to Place, Unplace and the like,
  // which lock again. Example: a version 1 client calling RenameBuffered, which needs 2, raises
  // misuse by one and gets -1.
  if (Of(client)->version >= version) return true;
  ++M().misuse;
  return false;
}

bool ValidChannel(std::int32_t channel) { return channel >= 0 && channel < kMidiChannelSlots; }

// Fills one empty place and returns 0, or returns -1 and leaves the existing node untouched if the
// place is taken. It does no range check itself: callers validate the channel or pass
// kAllChannelPlace.
std::int16_t Place(Node* places, std::int32_t place, const char* name, std::int32_t flags, std::intptr_t first,
                   std::intptr_t second) {
  std::lock_guard<std::mutex> lock(M().mutex);
  Node& node = places[place];
  if (node.present) return -1;
  node = Node{true, name ? name : "", flags, true, first, second};
  return 0;
}

std::int16_t RegisterRtasBuffered(SMidiEngineClient* c, std::int32_t channel, const char* name, std::int32_t flags,
                                  std::intptr_t buffer) {
  // Allowed stands first in the condition so the call is logged and version-checked even when the
  // channel is bad. A bad channel alone returns -1 without counting as misuse.
  if (!Allowed(c, 1, "MidiRegisterRtasBufferedNode", channel, flags, buffer) || !ValidChannel(channel)) return -1;
  return Place(Of(c)->buffered, channel, name, flags, buffer, 0);
}

// The second value comes before the buffer here, while Place takes the buffer first, so the
// arguments swap order on the way through. The log has three value slots, and the buffer is the
// one left out.
std::int16_t RegisterOtherBuffered(SMidiEngineClient* c, std::int32_t channel, const char* name, std::int32_t flags,
                                   std::intptr_t second, std::intptr_t buffer) {
  if (!Allowed(c, 1, "MidiRegisterOtherBufferedNode", channel, flags, second) || !ValidChannel(channel)) return -1;
  return Place(Of(c)->buffered, channel, name, flags, buffer, second);
}

std::int16_t RegisterDirect(SMidiEngineClient* c, std::int32_t channel, const char* name, std::int32_t flags,
                            std::intptr_t reference, MidiDeliveryCallback delivery) {
  if (!Allowed(c, 1, "MidiRegisterDirectNode", channel, flags, reference) || !ValidChannel(channel)) return -1;
  Of(c)->delivery = delivery;
  return Place(Of(c)->direct, channel, name, flags, reference, 0);
}

// The caller passes no name and no buffer, so the node is stored with an empty name and zero for
// both values.
std::int16_t RegisterRtasBufferedAll(SMidiEngineClient* c, std::int32_t flags) {
  if (!Allowed(c, 1, "MidiRegisterRtasBufferedAllNode", flags)) return -1;
  return Place(Of(c)->buffered, kAllChannelPlace, "", flags, 0, 0);
}

std::int16_t RegisterOtherBufferedAll(SMidiEngineClient* c, std::int32_t flags, std::intptr_t second,
                                      std::intptr_t buffer) {
  if (!Allowed(c, 1, "MidiRegisterOtherBufferedAllNode", flags, second, buffer)) return -1;
  return Place(Of(c)->buffered, kAllChannelPlace, "", flags, buffer, second);
}

std::int16_t RegisterDirectAll(SMidiEngineClient* c, std::int32_t flags, std::intptr_t reference,
                               MidiDeliveryCallback delivery) {
  if (!Allowed(c, 1, "MidiRegisterDirectAllNode", flags, reference)) return -1;
  Of(c)->delivery = delivery;
  return Place(Of(c)->direct, kAllChannelPlace, "", flags, reference, 0);
}

// Empties a place so that it can be registered again. An out-of-range channel or an already empty
// place gives -1; the range test must come first because it guards the array index.
std::int16_t Unplace(Node* places, std::int32_t channel) {
  std::lock_guard<std::mutex> lock(M().mutex);
  if (!ValidChannel(channel) || !places[channel].present) return -1;
  places[channel] = Node{};
  return 0;
}

std::int16_t UnregisterBuffered(SMidiEngineClient* c, std::int32_t channel) {
  if (!Allowed(c, 1, "MidiUnregisterBufferedNode", channel)) return -1;
  return Unplace(Of(c)->buffered, channel);
}

std::int16_t UnregisterDirect(SMidiEngineClient* c, std::int32_t channel) {
  if (!Allowed(c, 1, "MidiUnregisterDirectNode", channel)) return -1;
  return Unplace(Of(c)->direct, channel);
}

// Needs a registered node. A null name is stored as an empty string, since building a std::string
// from null is undefined.
std::int16_t Rename(Node* places, std::int32_t channel, const char* name) {
  std::lock_guard<std::mutex> lock(M().mutex);
  if (!ValidChannel(channel) || !places[channel].present) return -1;
  places[channel].name = name ? name : "";
  return 0;
}

std::int16_t RenameBuffered(SMidiEngineClient* c, std::int32_t channel, const char* name) {
  if (!Allowed(c, 2, "MidiRenameBufferedNode", channel)) return -1;
  return Rename(Of(c)->buffered, channel, name);
}

std::int16_t RenameDirect(SMidiEngineClient* c, std::int32_t channel, const char* name) {
  if (!Allowed(c, 6, "MidiRenameDirectNode", channel)) return -1;
  return Rename(Of(c)->direct, channel, name);
}

// Any nonzero byte switches the node on. The flag is just recorded for tests to read; delivery
// through DaeTestMidiDeliver does not consult it.
std::int16_t Enable(Node* places, std::int32_t channel, std::uint8_t on) {
  std::lock_guard<std::mutex> lock(M().mutex);
  if (!ValidChannel(channel) || !places[channel].present) return -1;
  places[channel].enabled = on != 0;
  return 0;
}

std::int16_t EnableBuffered(SMidiEngineClient* c, std::int32_t channel, std::uint8_t on) {
  if (!Allowed(c, 3, "MidiEnableBufferedNode", channel, on)) return -1;
  return Enable(Of(c)->buffered, channel, on);
}

std::int16_t EnableDirect(SMidiEngineClient* c, std::int32_t channel, std::uint8_t on) {
  if (!Allowed(c, 3, "MidiEnableDirectNode", channel, on)) return -1;
  return Enable(Of(c)->direct, channel, on);
}

// Applies to buffered nodes alone, and overwrites the second value that registration stored.
std::int16_t SetSecond(SMidiEngineClient* c, std::int32_t channel, std::intptr_t value) {
  if (!Allowed(c, 2, "MidiSetSecondValue", channel, value)) return -1;
  std::lock_guard<std::mutex> lock(M().mutex);
  if (!ValidChannel(channel) || !Of(c)->buffered[channel].present) return -1;
  Of(c)->buffered[channel].second = value;
  return 0;
}

// The numbered operations keep no node state: they log their arguments, check the version and
// return 0, or -1 when the client's version is too low.
std::int16_t Operation9(SMidiEngineClient* c, std::intptr_t a, std::intptr_t b) {
  return Allowed(c, 1, "MidiOperation9", a, b) ? 0 : -1;
}
std::int16_t Operation11(SMidiEngineClient* c, std::intptr_t a) { return Allowed(c, 2, "MidiOperation11", a) ? 0 : -1; }
std::int16_t Operation12(SMidiEngineClient* c, std::intptr_t a, std::intptr_t b) {
  return Allowed(c, 2, "MidiOperation12", a, b) ? 0 : -1;
}
std::int16_t Operation13(SMidiEngineClient* c, std::intptr_t a) { return Allowed(c, 2, "MidiOperation13", a) ? 0 : -1; }
std::int16_t Operation17(SMidiEngineClient* c, std::intptr_t a) { return Allowed(c, 4, "MidiOperation17", a) ? 0 : -1; }
std::int16_t Operation18(SMidiEngineClient* c, std::intptr_t a, std::intptr_t b, std::intptr_t d) {
  return Allowed(c, 4, "MidiOperation18", a, b, d) ? 0 : -1;
}

// Shared by the input and output nodes. A node already present or a capacity of zero or less gives
// -1, which also keeps a negative capacity from being cast to a huge size below.
std::int16_t PlaceNamed(NamedNode& node, const char* name, std::int32_t flags, std::int32_t mask,
                        std::int32_t capacity) {
  std::lock_guard<std::mutex> lock(M().mutex);
  if (node.present || capacity <= 0) return -1;
  node = NamedNode{true, name ? name : "", flags, mask, capacity, {}};
  // Room for the header plus one slot per record, all zeroed, so the event count starts at 0. The
  // vector is not resized afterwards, so the address from the buffer getters holds until the node
  // is released or the client destroyed.
  node.buffer.assign(kMidiNodeBufferHeader + kMidiNodeRecordSize * static_cast<std::size_t>(capacity), 0);
  return 0;
}

// Logged without a version check, so it never adds to misuse. The caller gives no capacity;
// kMidiNodeCapacity is used.
std::int16_t RegisterInputNode(SMidiEngineClient* c, std::int32_t flags, const char* name, std::int32_t mask,
                               std::int32_t reserved) {
  StandInLog("MidiRegisterInputNode", flags, mask, reserved);
  return PlaceNamed(Of(c)->input, name, flags, mask, kMidiNodeCapacity);
}

// The mask arrives as 16 bits and is widened with its sign, so a mask with all 16 bits set is
// logged and stored as -1.
std::int16_t RegisterOutputNode(SMidiEngineClient* c, std::int32_t flags, const char* name, std::int16_t mask,
                                std::int32_t capacity) {
  if (!Allowed(c, 7, "MidiRegisterOutputNode", flags, mask, capacity)) return -1;
  return PlaceNamed(Of(c)->output, name, flags, mask, capacity);
}

// Drops both named nodes and frees their buffers, so pointers obtained earlier from the buffer
// getters become invalid. Succeeds even if neither node was registered, and both can be registered
// again afterwards.
std::int16_t ReleaseNodes(SMidiEngineClient* c, std::int32_t reserved) {
  StandInLog("MidiReleaseNodes", reserved);
  std::lock_guard<std::mutex> lock(M().mutex);
  Of(c)->input = NamedNode{};
  Of(c)->output = NamedNode{};
  return 0;
}

// The render reads and writes the buffers while the engine owns them for the block.
std::uint8_t* InputNodeBuffer(SMidiEngineClient* c) {
  // Takes no lock, so the node must not be registered or released while this runs or while the
  // returned pointer is in use.
  NamedNode& node = Of(c)->input;
  return node.present ? node.buffer.data() : nullptr;
}

std::uint8_t* OutputNodeBuffer(SMidiEngineClient* c) {
  NamedNode& node = Of(c)->output;
  return node.present ? node.buffer.data() : nullptr;
}

// Returns a copy taken under the lock, so a caller sees one consistent transport even if a test
// replaces it meanwhile.
DaeMidiTransport Transport() {
  std::lock_guard<std::mutex> lock(M().mutex);
  return M().transport;
}

double Tempo(SMidiEngineClient*) { return Transport().tempo; }
std::uint8_t TransportRunning(SMidiEngineClient*) { return Transport().running != 0 ? 1 : 0; }
std::uint32_t TicksPerQuarter(SMidiEngineClient*) { return Transport().ticksPerQuarter; }
void Meter(SMidiEngineClient*, std::int32_t* numerator, std::int32_t* denominator) {
  // One snapshot serves both values, so numerator and denominator belong together. Either output
  // pointer may be null.
  const DaeMidiTransport transport = Transport();
  if (numerator) *numerator = transport.numerator;
  if (denominator) *denominator = transport.denominator;
}
std::int64_t TickPosition(SMidiEngineClient*) { return Transport().tickPosition; }

// Reads the count from the start of the buffer with memcpy, which avoids alignment and aliasing
// trouble on a byte array. The node must be present, since an empty buffer has no bytes to read.
std::int32_t StoredCount(const NamedNode& node) {
  std::int32_t count = 0;
  std::memcpy(&count, node.buffer.data(), sizeof count);
  return count;
}

// The caller must hold the mutex, for the lookup and for as long as it uses the result. An unknown
// or released handle gives nullptr, because the value is compared as a key and not dereferenced.
Client* FindClient(std::intptr_t client) {
  auto found = M().clients.find(reinterpret_cast<Client*>(client));
  return found == M().clients.end() ? nullptr : found->second.get();
}

const Node* FindNode(std::intptr_t client, std::int32_t direct, std::int32_t channel) {
  Client* c = FindClient(client);
  if (!c || channel < -1 || channel >= kMidiChannelSlots) return nullptr;
  // Channel -1 selects the all-channel node at place 16; other accepted channels index directly.
  // The caller must hold the mutex while using the returned pointer.
  const Node& node = (direct ? c->direct : c->buffered)[channel < 0 ? kAllChannelPlace : channel];
  return node.present ? &node : nullptr;
}

}  // namespace

SMidiEngineClient* MidiAcceptClient(std::int32_t version, std::intptr_t clientValue, void* clientRecord) {
  auto client = std::make_unique<Client>();
  SMidiEngineClient& table = *client;
  // Assigning through the base reference replaces the table part and leaves the Client fields
  // alone. The entries are positional and must follow the declaration order of SMidiEngineClient;
  // several share a signature, so the compiler would not notice two of them swapped.
  table = SMidiEngineClient{&RegisterRtasBuffered,
                            &RegisterOtherBuffered,
                            &RegisterDirect,
                            &RegisterRtasBufferedAll,
                            &RegisterOtherBufferedAll,
                            &RegisterDirectAll,
                            &UnregisterBuffered,
                            &UnregisterDirect,
                            &Operation9,
                            &RenameBuffered,
                            &Operation11,
                            &Operation12,
                            &Operation13,
                            &SetSecond,
                            &EnableBuffered,
                            &EnableDirect,
                            &Operation17,
                            &Operation18,
                            &RenameDirect,
                            {},
                            &RegisterInputNode,
                            &RegisterOutputNode,
                            &ReleaseNodes,
                            &InputNodeBuffer,
                            &OutputNodeBuffer,
                            &Tempo,
                            &TransportRunning,
                            &TicksPerQuarter,
                            &Meter,
                            &TickPosition};
  // The bound is inclusive, so the all-channel descriptor is filled too. Each entry gets its own
  // pair of numbers: entry 0 holds base and base + 1, entry 2 holds base + 32 and base + 33.
  for (std::uintptr_t entry = 0; entry <= static_cast<std::uintptr_t>(kMidiAllChannelDescriptor); ++entry) {
    table.bufferDescriptors[entry][0] = kDaeMidiBufferBase + entry * 16;
    table.bufferDescriptors[entry][1] = kDaeMidiBufferBase + entry * 16 + 1;
  }
  client->version = version;
  client->clientValue = clientValue;
  client->record = clientRecord;
  // Taken before the move below empties the unique_ptr. The object itself stays where it is, so
  // the pointer remains valid as map key and return value.
  Client* raw = client.get();
  std::lock_guard<std::mutex> lock(M().mutex);
  M().clients[raw] = std::move(client);
  return raw;
}

// Erasing destroys the client with its nodes and buffers, and its table pointer must not be used
// again. An unknown or already released handle gives -1.
std::intptr_t MidiReleaseClient(std::intptr_t client) {
  std::lock_guard<std::mutex> lock(M().mutex);
  return M().clients.erase(reinterpret_cast<Client*>(client)) ? 0 : -1;
}

// Returns the state to its starting point between uses. Every client is destroyed, so table
// pointers handed out earlier become invalid.
void MidiResetClients() {
  std::lock_guard<std::mutex> lock(M().mutex);
  M().clients.clear();
  M().misuse = 0;
  M().transport = DaeMidiTransport{120.0, 0, 960000, 4, 4, 0};
}

// C linkage keeps the names unmangled and default visibility keeps them exported, so the test
// functions can be looked up by name in the built library.
#define DAE_EXPORT extern "C" __attribute__((visibility("default")))

// Returns the total number of clients, even when the array is smaller or null. With three clients
// and a maximum of 2, it writes two handles and returns 3. The order follows the map's pointer
// keys, not the order of acceptance.
DAE_EXPORT std::int32_t DaeTestMidiClients(std::intptr_t* clients, std::int32_t maximum) {
  std::lock_guard<std::mutex> lock(M().mutex);
  std::int32_t n = 0;
  for (const auto& entry : M().clients) {
    if (clients && n < maximum) clients[n] = reinterpret_cast<std::intptr_t>(entry.first);
    ++n;
  }
  return n;
}

DAE_EXPORT std::int32_t DaeTestMidiClientVersion(std::intptr_t client) {
  std::lock_guard<std::mutex> lock(M().mutex);
  Client* c = FindClient(client);
  return c ? c->version : -1;
}

DAE_EXPORT std::intptr_t DaeTestMidiClientValue(std::intptr_t client) {
  std::lock_guard<std::mutex> lock(M().mutex);
  Client* c = FindClient(client);
  return c ? c->clientValue : -1;
}

DAE_EXPORT std::int32_t DaeTestMidiNode(std::intptr_t client, std::int32_t direct, std::int32_t channel,
                                        DaeMidiNode* out) {
  std::lock_guard<std::mutex> lock(M().mutex);
  const Node* node = FindNode(client, direct, channel);
  if (!node) return -1;
  // A null output is allowed and turns the call into a plain test for presence.
  if (out) {
    std::memset(out, 0, sizeof *out);
    // Longer names are cut. Copying at most size - 1 bytes into the zeroed struct keeps the final
    // terminator.
    std::strncpy(out->name, node->name.c_str(), sizeof out->name - 1);
    out->flags = node->flags;
    out->enabled = node->enabled ? 1 : 0;
    out->first = node->first;
    out->second = node->second;
  }
  return 0;
}

DAE_EXPORT std::int32_t DaeTestMidiMisuse() {
  std::lock_guard<std::mutex> lock(M().mutex);
  return M().misuse;
}

DAE_EXPORT std::int32_t DaeTestMidiDeliver(std::intptr_t client, std::int32_t mode, const void* message,
                                           std::int32_t channelSlot) {
  MidiDeliveryCallback delivery = nullptr;
  void* record = nullptr;
  {
    // The lock covers just the copying of the callback and record. The callback runs after it is
    // released, because it may call table operations that lock the same mutex and would otherwise
    // deadlock.
    std::lock_guard<std::mutex> lock(M().mutex);
    Client* c = FindClient(client);
    if (!c || !c->delivery) return -1;
    delivery = c->delivery;
    record = c->record;
  }
  delivery(mode, message, record, channelSlot);
  return 0;
}

// Reuses DaeMidiNode for a named node: first carries the channel mask and second the capacity.
// Named nodes have no enabled state, so that field is fixed at 1.
DAE_EXPORT std::int32_t DaeTestMidiNamedNode(std::intptr_t client, std::int32_t output, DaeMidiNode* out) {
  std::lock_guard<std::mutex> lock(M().mutex);
  Client* c = FindClient(client);
  const NamedNode* node = c ? (output ? &c->output : &c->input) : nullptr;
  if (!node || !node->present) return -1;
  if (out) {
    std::memset(out, 0, sizeof *out);
    std::strncpy(out->name, node->name.c_str(), sizeof out->name - 1);
    out->flags = node->flags;
    out->enabled = 1;
    out->first = node->channelMask;
    out->second = node->capacity;
  }
  return 0;
}

DAE_EXPORT std::int32_t DaeTestMidiFillInput(std::intptr_t client, const std::uint8_t* records, std::int32_t count) {
  std::lock_guard<std::mutex> lock(M().mutex);
  Client* c = FindClient(client);
  // A count above the capacity is refused whole, not cut down, and the buffer stays as it was. A
  // count of 0 is valid with null records and simply marks the input empty.
  if (!c || !c->input.present || count < 0 || count > c->input.capacity || (count > 0 && !records)) return -1;
  // The new count replaces the old one, so each fill starts a fresh set of events. Records from a
  // longer earlier fill may remain behind the count.
  std::memcpy(c->input.buffer.data(), &count, sizeof count);
  if (count > 0)
    std::memcpy(c->input.buffer.data() + kMidiNodeBufferHeader, records,
                kMidiNodeRecordSize * static_cast<std::size_t>(count));
  return 0;
}

DAE_EXPORT std::int32_t DaeTestMidiOutputEvents(std::intptr_t client, std::uint8_t* records, std::int32_t maximum) {
  std::lock_guard<std::mutex> lock(M().mutex);
  Client* c = FindClient(client);
  if (!c || !c->output.present) return -1;
  const std::int32_t count = StoredCount(c->output);
  // The client writes the count through a raw pointer, so it is limited by the capacity as well as
  // by the caller's maximum. A stored count of 10 with maximum 20 and capacity 8 copies 8 records,
  // yet the function returns 10. Negative values copy nothing.
  const std::int32_t copied = std::max(0, std::min({count, maximum, c->output.capacity}));
  if (records && copied > 0)
    std::memcpy(records, c->output.buffer.data() + kMidiNodeBufferHeader,
                kMidiNodeRecordSize * static_cast<std::size_t>(copied));
  return count;
}

// Replaces the whole transport by copy, so the caller's struct need not outlive the call. The
// change applies to all clients, as the transport is shared; null leaves it unchanged.
DAE_EXPORT void DaeTestMidiSetTransport(const DaeMidiTransport* transport) {
  if (!transport) return;
  std::lock_guard<std::mutex> lock(M().mutex);
  M().transport = *transport;
}
