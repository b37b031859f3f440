#pragma once
// Records and calls the RTAS host and this library exchange, shared with the testbed host.
// Words that carry pointers are pointer-sized; records with a fixed byte layout are checked.
#include <cstddef>
#include <cstdint>

// Routines: each takes its own number of pointer-sized slots and answers a pointer-sized
// result (a sign-extended 16-bit code, or a value for selectors 73 and 74). The descriptor
// hands them out type-erased; the caller casts to the routine's arity.
using PIRoutine = void (*)();
using PIRoutineDescriptorProc = std::int32_t (*)(std::uint32_t selector, PIRoutine* routine);

inline constexpr std::uint32_t FourCC(const char (&text)[5]) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

// Host view and event records: passed through, never interpreted by the library.
struct Rect {
  std::int16_t top;
  std::int16_t left;
  std::int16_t bottom;
  std::int16_t right;
};
static_assert(sizeof(Rect) == 8);

// Travels packed in one routine slot: v in the high 16 bits, h in the low 16 bits.
struct Point {
  std::int16_t v;
  std::int16_t h;
};
inline Point PointFromSlot(std::intptr_t slot) {
  auto bits = static_cast<std::uint32_t>(slot);
  return Point{static_cast<std::int16_t>(bits >> 16), static_cast<std::int16_t>(bits & 0xFFFF)};
}
inline std::intptr_t PointToSlot(Point p) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.v)) << 16) |
                                    static_cast<std::uint16_t>(p.h));
}

struct EventRecord {
  std::uint16_t what;
  std::uintptr_t message;
  std::uint32_t when;
  Point where;
  std::uint16_t modifiers;
};

// The host's graphics port, as far as a plug-in follows it to the window the port draws in:
// at byte 130 a pointer to a pointer to the window record, whose field at byte 16 is the
// window handle (a win::HWND). Pointer-sized here; the byte offsets are the host's.
struct SHostWindowRecord {
  std::uint8_t host[16];
  void* window;
};
static_assert(offsetof(SHostWindowRecord, window) == 16);
#pragma pack(push, 2)
struct OpaqueGrafPtr {
  std::uint8_t host[130];
  SHostWindowRecord** windowRecord;
};
#pragma pack(pop)
static_assert(offsetof(OpaqueGrafPtr, windowRecord) == 130);
struct ComponentRecord;
struct SFicTDMAutoElem;
struct SFicAutoTimeRampData;
struct SASPRegion;

using EMeterType = std::int32_t;
using EMeterOrientation = std::int32_t;

// The host's plug-in record: bytes 0-31 belong to the engine; ids at 32, 36, 40; the process
// index (or a marker before the engine call) at 48.
struct SFicPlugInSpec {
  std::uint8_t engine[32];
  std::uint32_t manufacturerID;
  std::uint32_t productID;
  std::uint32_t typeID;
  std::uint32_t reserved;
  std::int32_t processValue;
};
static_assert(sizeof(SFicPlugInSpec) == 52);
static_assert(offsetof(SFicPlugInSpec, manufacturerID) == 32);
static_assert(offsetof(SFicPlugInSpec, typeID) == 40);
static_assert(offsetof(SFicPlugInSpec, processValue) == 48);

// Chunk header; data follows at byte 56. Integers in native (little-endian) order.
struct SFicPlugInChunk {
  std::int32_t size;           // header included
  std::int32_t productNumber;  // the effect group's product number ("version" in some hosts)
  std::uint32_t manufacturerID;
  std::uint32_t productID;
  std::uint32_t typeID;
  std::uint32_t chunkID;
  std::uint8_t name[32];  // length-prefixed, at most 31 characters
  std::uint8_t data[1];
};
static_assert(offsetof(SFicPlugInChunk, name) == 24);
static_assert(offsetof(SFicPlugInChunk, data) == 56);
inline constexpr std::size_t kChunkHeaderSize = 56;

struct SFicPlugInStemFormats {
  std::int32_t input;
  std::int32_t output;
  std::int32_t third;
};
static_assert(sizeof(SFicPlugInStemFormats) == 12);

struct SFicPlugInStemInfo {
  std::int32_t idOrPresent;
  std::int32_t firstChannel;
  std::int32_t format;
  std::uint8_t name[256];
};
static_assert(sizeof(SFicPlugInStemInfo) == 268);

struct SFicTimeCodeInfo {
  std::int32_t format;
  std::int32_t offset;
};
static_assert(sizeof(SFicTimeCodeInfo) == 8);

// Port record of selectors 94 and 95.
struct SPortRecord {
  std::int16_t unknown;
  std::int16_t a;  // 1
  std::int16_t b;  // 2
  std::int16_t c;  // 1
  float sampleRate;
};
static_assert(sizeof(SPortRecord) == 12);
static_assert(offsetof(SPortRecord, sampleRate) == 8);

// Description of one DSP as the host's DSP query fills it (286 bytes, fields on 2-byte
// boundaries as the host lays them out). A native host has no DSP to describe.
#pragma pack(push, 2)
struct SDSPInfoRecord {
  std::int32_t id;
  std::int32_t chipKind;
  std::int32_t clockRate;
  std::int32_t memorySize;
  std::int32_t cycleBudget;  // cycles per sample period
  std::int32_t cardIndex;
  std::int32_t tdmSlot;
  std::int16_t chipOnCard;
  std::uint8_t name[256];  // length-prefixed
};
#pragma pack(pop)
static_assert(sizeof(SDSPInfoRecord) == 286);
static_assert(offsetof(SDSPInfoRecord, tdmSlot) == 24);
static_assert(offsetof(SDSPInfoRecord, name) == 30);

// Set-up record an RTAS type hands the adaptor of a new process: status 0, the type's product
// id and type id (taken from the type itself), the group context of selector 38 and the new
// process index. Five pointer-sized words, so that the group context travels whole.
struct SAdaptorSpecRecord {
  std::uintptr_t status;
  std::uintptr_t productID;
  std::uintptr_t typeID;
  std::uintptr_t groupContext;
  std::uintptr_t processIndex;
};
static_assert(sizeof(SAdaptorSpecRecord) == 5 * sizeof(std::uintptr_t));

// Component callback handed over with selector 14.
using HostComponentCallback = std::int16_t (*)(std::int16_t selector, ComponentRecord* component, void** out);

// The engine's precondition hook, answered by its gestalt 'prec'; called with the gestalt's
// status.
using HostPreconditionProc = std::int16_t (*)(std::int32_t status);

// Host-call lock service, answered by the engine's gestalt 'pisi'. Handles are pointer-sized.
struct HostLockService {
  std::int32_t (*version)();
  std::uintptr_t (*create)();
  void (*release)(std::uintptr_t handle);
  void (*enter)(std::uintptr_t handle);
  bool (*tryEnter)(std::uintptr_t handle);
  void (*leave)(std::uintptr_t handle);
};

// Host structure service of the older plug-in model, answered by the component callback
// for selector 18. Objects register with a kind, unregister, and describe themselves as a
// list of pointer-sized words: 1 describes one object, 2 and 3 open and close a batch.
struct SPlugInDescriptor {
  std::int32_t byteSize;  // sizeof(std::uintptr_t) per word
  std::uintptr_t* words;
};
struct HostStructureService {
  std::int32_t (*registerObject)(void* object, std::int32_t kind);
  std::int32_t (*unregisterObject)(void* object);
  std::int32_t (*describe)(void* object, SPlugInDescriptor* descriptor);
};
inline constexpr std::int16_t kStructureServiceSelector = 18;

// The older model's plug-in record: five words identifying a plug-in (20 bytes on the 32-bit
// host), pointer-sized since the fifth carries a plug-in pointer. Adaptor plug-ins fill it
// from their type: status 0, product id, type id, then the group's routine-38 value in the
// manufacturer word and the process index in the fifth.
struct SPlugInSpec {
  std::intptr_t status;
  std::uintptr_t productID;
  std::uintptr_t typeID;  // the identifier a group searches its types for
  std::uintptr_t manufacturerID;
  std::uintptr_t firstPlugIn;  // the type's first plug-in when made through its type, else 0
};

// A plug-in worker's render routine, called by the host on its audio thread.
struct SRenderContext;
using PlugInRenderRoutine = void (*)(std::uintptr_t* instanceBlock, SRenderContext* context);

// Host-owned record of one connected channel; an effect process keeps pointers to these as
// its connection values. The render binds the buffer and its sample count; the two
// settings are the range values an offline pass copies from its input to its outputs.
struct SConnectionRecord {
  float* buffer;
  std::int32_t sampleCount;
  std::int32_t settingA;
  std::int32_t settingB;
};

// What the host hands a render routine with every block.
struct SRenderContext {
  const float* silentBuffer;     // at least sampleCount zeros
  std::intptr_t renderArgument;  // handed on to the process's render request
  std::int32_t sampleCount;      // of this block, when the plug-in follows the host's size
  std::int32_t currentBufferSize;
  std::uint32_t sampleClock;
};

// The render record an adaptor plug-in describes as its custom data; the host passes its
// shared copy in word 2 of the instance block. Word 3 on holds one slot per input port
// (the side chain last), then one per output port; each slot points to the place that
// holds the port's buffer pointer (a connection record's first word).
struct SRenderRecord {
  void* process;  // the effect process's CProcess part
  std::intptr_t* inputs;
  std::intptr_t* outputs;
  std::int32_t inputCount;  // main inputs, aux stem channels included, side chain not
  std::int32_t outputCount;
  std::int32_t sideChain;    // 1-based connection index of the side chain, 0 for none
  std::int32_t hostQuantum;  // non-zero: the block's sample count comes from the context
};
static_assert(offsetof(SRenderRecord, inputCount) == 3 * sizeof(void*));
static_assert(offsetof(SRenderRecord, hostQuantum) == 3 * sizeof(void*) + 12);
inline constexpr std::size_t kInstanceBlockRenderRecord = 2;
inline constexpr std::size_t kInstanceBlockFirstSlot = 3;
// Connection places per direction of an RTAS or AudioSuite effect process.
inline constexpr std::int32_t kMaxConnections = 48;
// Samples per block when the plug-in does not follow the host's block size.
inline constexpr std::int32_t kFixedRenderQuantum = 32;

// The engine's direct MIDI client, written by the engine into the first field of the client
// record it accepts. Operations take the client first; each answers a 16-bit status (0 for
// done). Channel slots are 0..15 for per-channel nodes. Operations 9 to 19 exist from the
// client version noted beside them; the adapter's node, buffer and transport operations
// follow the buffer descriptors.
using MidiDeliveryCallback = void (*)(std::int32_t mode, const void* message, void* clientRecord,
                                      std::int32_t channelSlot);
struct SMidiEngineClient {
  std::int16_t (*registerRtasBufferedNode)(SMidiEngineClient*, std::int32_t channel, const char* name,
                                           std::int32_t flags, std::intptr_t bufferValue);
  std::int16_t (*registerOtherBufferedNode)(SMidiEngineClient*, std::int32_t channel, const char* name,
                                            std::int32_t flags, std::intptr_t secondValue, std::intptr_t bufferValue);
  std::int16_t (*registerDirectNode)(SMidiEngineClient*, std::int32_t channel, const char* name, std::int32_t flags,
                                     std::intptr_t referenceValue, MidiDeliveryCallback delivery);
  std::int16_t (*registerRtasBufferedAllNode)(SMidiEngineClient*, std::int32_t flags);
  std::int16_t (*registerOtherBufferedAllNode)(SMidiEngineClient*, std::int32_t flags, std::intptr_t secondValue,
                                               std::intptr_t bufferValue);
  std::int16_t (*registerDirectAllNode)(SMidiEngineClient*, std::int32_t flags, std::intptr_t referenceValue,
                                        MidiDeliveryCallback delivery);
  std::int16_t (*unregisterBufferedNode)(SMidiEngineClient*, std::int32_t channel);
  std::int16_t (*unregisterDirectNode)(SMidiEngineClient*, std::int32_t channel);
  std::int16_t (*operation9)(SMidiEngineClient*, std::intptr_t, std::intptr_t);                    // version 1
  std::int16_t (*renameBufferedNode)(SMidiEngineClient*, std::int32_t channel, const char* name);  // version 2
  std::int16_t (*operation11)(SMidiEngineClient*, std::intptr_t);                                  // version 2
  std::int16_t (*operation12)(SMidiEngineClient*, std::intptr_t, std::intptr_t);                   // version 2
  std::int16_t (*operation13)(SMidiEngineClient*, std::intptr_t);                                  // version 2
  std::int16_t (*setSecondValue)(SMidiEngineClient*, std::int32_t channel, std::intptr_t value);   // version 2
  std::int16_t (*enableBufferedNode)(SMidiEngineClient*, std::int32_t channel, std::uint8_t on);   // version 3
  std::int16_t (*enableDirectNode)(SMidiEngineClient*, std::int32_t channel, std::uint8_t on);     // version 3
  std::int16_t (*operation17)(SMidiEngineClient*, std::intptr_t);                                  // version 4
  std::int16_t (*operation18)(SMidiEngineClient*, std::intptr_t, std::intptr_t, std::intptr_t);    // version 4
  std::int16_t (*renameDirectNode)(SMidiEngineClient*, std::int32_t channel, const char* name);    // version 6
  // The buffer descriptor the engine publishes per buffered node: entry channel slot + 1,
  // entry 17 for the all-channel node; two words each.
  std::uintptr_t bufferDescriptors[18][2];
  // A named input node (flags, name, channel mask, 0) and, from version 7, a named output
  // node (flags, name, channel mask, event capacity); both released at once (0).
  std::int16_t (*registerInputNode)(SMidiEngineClient*, std::int32_t flags, const char* name, std::int32_t channelMask,
                                    std::int32_t reserved);
  std::int16_t (*registerOutputNode)(SMidiEngineClient*, std::int32_t flags, const char* name, std::int16_t channelMask,
                                     std::int32_t capacity);
  std::int16_t (*releaseNodes)(SMidiEngineClient*, std::int32_t reserved);
  // The named nodes' event buffers (layout below); null without the node.
  std::uint8_t* (*inputNodeBuffer)(SMidiEngineClient*);
  std::uint8_t* (*outputNodeBuffer)(SMidiEngineClient*);
  // The engine's transport for the block being rendered.
  double (*tempo)(SMidiEngineClient*);
  std::uint8_t (*transportRunning)(SMidiEngineClient*);
  std::uint32_t (*ticksPerQuarter)(SMidiEngineClient*);
  void (*meter)(SMidiEngineClient*, std::int32_t* numerator, std::int32_t* denominator);
  std::int64_t (*tickPosition)(SMidiEngineClient*);
};
// A named node's event buffer: a 32-bit event count, then the events back to back, each a
// 32-bit sample offset in the block, 4 unused bytes, the 4 message bytes, a 0 byte (written
// for output events) and 1 unused byte.
inline constexpr std::size_t kMidiNodeBufferHeader = 4;
inline constexpr std::size_t kMidiNodeRecordSize = 14;
inline constexpr std::size_t kMidiNodeRecordMessage = 8;
inline constexpr std::size_t kMidiNodeRecordZero = 12;
inline constexpr std::int32_t kMidiNodeCapacity = 1024;
inline constexpr std::int32_t kMidiChannelSlots = 16;
inline constexpr std::int32_t kMidiAllChannelDescriptor = 17;

// Engine entry points, bound by name in the loaded engine module. Every integer the library
// passes through travels pointer-sized; statuses are sign-extended 16-bit values.
namespace engine_abi {
using FicGestaltProc = std::int16_t (*)(std::uint32_t selector, void* answer);
using Proc0 = std::intptr_t (*)();
using Proc1 = std::intptr_t (*)(std::intptr_t);
using Proc2 = std::intptr_t (*)(std::intptr_t, std::intptr_t);
using Proc3 = std::intptr_t (*)(std::intptr_t, std::intptr_t, std::intptr_t);
using Proc4 = std::intptr_t (*)(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t);
using OpenCloseProc = std::int32_t (*)();
using SetOpenCloseProcs = void (*)(OpenCloseProc open, OpenCloseProc close);
}  // namespace engine_abi

// Host error codes this library answers.
namespace host_error {
inline constexpr std::int32_t kNotAnEffectType = -77;
inline constexpr std::int32_t kChunkWriteFailed = -333;
inline constexpr std::int32_t kNotSupported = -7000;
inline constexpr std::int32_t kGroupNotCreated = -7003;
inline constexpr std::int32_t kNoGroup = -7026;
inline constexpr std::int32_t kNullObject = -7053;
inline constexpr std::int32_t kNoDSPList = -7027;
inline constexpr std::int32_t kNoDSPResource = -7077;
inline constexpr std::int32_t kNoProcessManager = -7080;
inline constexpr std::int32_t kNoMidiInstance = -7082;
inline constexpr std::int32_t kNotHandled = -7055;
inline constexpr std::int32_t kLockServiceUnusable = -7060;
inline constexpr std::int32_t kNoHostLock = -7075;
inline constexpr std::int32_t kInputTaken = -7100;
inline constexpr std::int32_t kOutputTaken = -7101;
inline constexpr std::int32_t kSpareQuery = -7102;
inline constexpr std::int32_t kNoSuchStem = -7103;
inline constexpr std::int32_t kBadPortInfo = -7104;
inline constexpr std::int32_t kBadConnection = -7106;
inline constexpr std::int32_t kNotConnected = -7107;
inline constexpr std::int32_t kNoStemFormats = -7110;
inline constexpr std::int32_t kUnknownType = -7125;
inline constexpr std::int32_t kUnknownProcess = -7126;
inline constexpr std::int32_t kNoChunk = -7157;
inline constexpr std::int32_t kBadControlIndex = -7300;
inline constexpr std::int32_t kRoutine156 = -7304;
inline constexpr std::int32_t kFalse = -7400;
inline constexpr std::int32_t kGeneric = -7401;
inline constexpr std::int32_t kOutOfMemory = -9006;
inline constexpr std::int32_t kUnknownRoutine = -9007;
inline constexpr std::int32_t kNullArgument = -9013;
inline constexpr std::int32_t kMidiRefused = -9145;
}  // namespace host_error
