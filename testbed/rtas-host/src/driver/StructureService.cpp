/*
 * Plays the host's side of a component callback and keeps account of what a plug-in does with it.
 * The callback hands out a service whose functions register, describe and unregister objects, all
 * acting on the single Instance. Describe checks the word layout for the object's kind, stores
 * every description, and gives data structures a shared buffer. Capture later combines those
 * descriptions, port numbers and buffers into what is needed to call a worker's render routine.
 * Calls that break the rules raise the misuse count and get -1.
 */
#include "StructureService.h"

#include "HostStructureService.h"

namespace rtashost {

namespace {

using Words = std::vector<std::uintptr_t>;

// Walks `sets` count-prefixed sets from `at`; false when one runs past the end.
bool SkipSets(const Words& words, std::size_t& at, int sets) {
  for (int i = 0; i < sets; ++i) {
    if (at >= words.size()) return false;
    std::uintptr_t count = words[at++];
    // Comparing with the words that remain avoids the overflow that at + count could have with a
    // huge count.
    if (count > words.size() - at) return false;
    at += count;
  }
  return true;
}

// The elements of the set that starts at `at`, which moves past it.
Words ReadSet(const Words& words, std::size_t& at) {
  Words elements;
  if (at >= words.size()) return elements;
  std::uintptr_t count = words[at++];
  if (count > words.size() - at) return elements;
  elements.assign(words.begin() + static_cast<std::ptrdiff_t>(at),
                  words.begin() + static_cast<std::ptrdiff_t>(at + count));
  at += count;
  return elements;
}

// The first word selects the form: 2 and 3 stand alone, while 1 is followed by a layout that
// depends on the kind. Kinds without a case here pass with any length.
bool WellFormed(std::int32_t kind, const Words& words) {
  if (words.empty()) return false;
  if (words[0] == 2 || words[0] == 3) return words.size() == 1;
  if (words[0] != 1) return false;
  std::size_t at = 0;
  switch (kind) {
    case plugin_kind::kPlugIn:
      // Six fixed words and then three sets that must end exactly at the last word, so the
      // shortest form has 9 words, with three zero counts.
      at = 6;
      return SkipSets(words, at, 3) && at == words.size();
    case plugin_kind::kInput:
    case plugin_kind::kOutput:
      return words.size() == 3;
    case plugin_kind::kWorker:
      // Three fixed words, four sets and one closing word. With four empty sets, SkipSets moves
      // from 3 to 7, and 7 + 1 matches a size of 8.
      at = 3;
      return words.size() > 3 && words[2] == 4 && SkipSets(words, at, 4) && at + 1 == words.size();
    case plugin_kind::kData:
      return words.size() == 4;
    default:
      return true;
  }
}

// A data structure larger than this is a description gone wrong, not a record.
constexpr std::uintptr_t kLargestSharedBuffer = 1 << 20;

}  // namespace

StructureService& StructureService::Instance() {
  static StructureService service;
  return service;
}

void StructureService::Reset() {
  m_answer = Answer::kServe;
  m_callbackCalls = m_registerCalls = m_unregisterCalls = m_misuse = 0;
  m_objects.clear();
  m_descriptions.clear();
  m_captureStart = 0;
}

HostComponentCallback StructureService::Callback() { return &HostCallback; }

// Calls are counted before the selector is checked, so refused ones count too. A null service is
// still answered with 0, which lets a caller's own null check be exercised apart from a refusal.
std::int16_t StructureService::HostCallback(std::int16_t selector, ComponentRecord*, void** out) {
  StructureService& self = Instance();
  ++self.m_callbackCalls;
  if (selector != kStructureServiceSelector || !out) return -1;
  switch (self.m_answer) {
    case Answer::kServe:
      *out = &self.m_service;
      return 0;
    case Answer::kNullService:
      *out = nullptr;
      return 0;
    case Answer::kRefuse:
      break;
  }
  return -1;
}

std::int32_t StructureService::Register(void* object, std::int32_t kind) {
  StructureService& self = Instance();
  ++self.m_registerCalls;
  // Registering an object again without unregistering it first is misuse and leaves the earlier
  // entry as it was.
  if (!object || kind < plugin_kind::kGroup || kind > plugin_kind::kData || self.m_objects.count(object)) {
    ++self.m_misuse;
    return -1;
  }
  self.m_objects[object] = Object{kind, {}, {}};
  return 0;
}

std::int32_t StructureService::Unregister(void* object) {
  StructureService& self = Instance();
  ++self.m_unregisterCalls;
  // The shared buffer belongs to the erased entry, so a pointer handed out for it ends here.
  if (!self.m_objects.erase(object)) {
    ++self.m_misuse;
    return -1;
  }
  return 0;
}

std::int32_t StructureService::Describe(void* object, SPlugInDescriptor* descriptor) {
  StructureService& self = Instance();
  Words words;
  // A size that is not a whole number of words leaves the list empty, which WellFormed then
  // rejects.
  if (descriptor && descriptor->byteSize > 0 && descriptor->words &&
      descriptor->byteSize % static_cast<std::int32_t>(sizeof(std::uintptr_t)) == 0) {
    words.assign(descriptor->words, descriptor->words + descriptor->byteSize / sizeof(std::uintptr_t));
  }
  auto found = self.m_objects.find(object);
  std::int32_t kind = found == self.m_objects.end() ? 0 : found->second.kind;
  // Stored before it is judged, so malformed descriptions and those of unregistered objects, with
  // kind 0, are kept as well.
  self.m_descriptions.push_back(Description{object, kind, words});
  if (kind == 0 || !WellFormed(kind, words)) {
    ++self.m_misuse;
    return -1;
  }
  // Only form 1 carries a layout. The others leave lastWords as they were, so a port keeps its
  // number.
  if (words[0] != 1) return 0;
  found->second.lastWords = words;
  if (kind == plugin_kind::kData) self.SupplySharedBuffer(found->second, words);
  return 0;
}

// WellFormed has already made sure of four words: the third is the size and the fourth the address
// that receives the buffer pointer. A size of 0 asks for nothing and is no misuse.
void StructureService::SupplySharedBuffer(Object& object, const Words& words) {
  std::uintptr_t size = words[2];
  auto* place = reinterpret_cast<void**>(words[3]);
  if (size == 0) return;
  if (!place || size > kLargestSharedBuffer) {
    ++m_misuse;
    return;
  }
  // A structure that keeps its size keeps its buffer.
  if (object.sharedBuffer.size() != size) object.sharedBuffer.assign(size, 0);
  *place = object.sharedBuffer.data();
}

std::int32_t StructureService::KindOf(void* object) const {
  auto found = m_objects.find(object);
  return found == m_objects.end() ? 0 : found->second.kind;
}

void* StructureService::SharedBuffer(void* object) const {
  auto found = m_objects.find(object);
  if (found == m_objects.end() || found->second.sharedBuffer.empty()) return nullptr;
  return const_cast<std::uint8_t*>(found->second.sharedBuffer.data());
}

// Reads the third word of the port's latest three-word description, and answers 0 for an unknown
// or undescribed port.
std::int32_t StructureService::PortNumber(std::uintptr_t port) const {
  auto found = m_objects.find(reinterpret_cast<void*>(port));
  if (found == m_objects.end() || found->second.lastWords.size() != 3) return 0;
  return static_cast<std::int32_t>(found->second.lastWords[2]);
}

// Each later worker description replaces the capture, so the last one from m_captureStart on wins.
// Port numbers and the buffer are looked up in the present state of the objects, not as they stood
// when the worker was described.
WorkerCapture StructureService::Capture() const {
  WorkerCapture capture;
  for (std::size_t i = m_captureStart; i < m_descriptions.size(); ++i) {
    const Description& d = m_descriptions[i];
    if (d.kind == plugin_kind::kWorker && WellFormed(d.kind, d.words) && d.words[0] == 1) {
      capture = WorkerCapture{};
      capture.worker = d.object;
      capture.routine = reinterpret_cast<PlugInRenderRoutine>(d.words[1]);
      std::size_t at = 3;
      // ReadSet moves `at` along, so the order of these calls decides which set is which: data,
      // inputs, outputs. The fourth set is not read.
      Words data = ReadSet(d.words, at);
      for (std::uintptr_t port : ReadSet(d.words, at)) capture.inputNumbers.push_back(PortNumber(port));
      for (std::uintptr_t port : ReadSet(d.words, at)) capture.outputNumbers.push_back(PortNumber(port));
      // The first data element names the structure whose shared buffer becomes the render record.
      // If it has no buffer, the record fields keep their initial values.
      if (!data.empty()) {
        auto found = m_objects.find(reinterpret_cast<void*>(data[0]));
        if (found != m_objects.end() && !found->second.sharedBuffer.empty()) {
          capture.renderRecord = const_cast<std::uint8_t*>(found->second.sharedBuffer.data());
          capture.renderRecordSize = static_cast<std::int32_t>(found->second.sharedBuffer.size());
        }
      }
    }
  }
  return capture;
}

}  // namespace rtashost
