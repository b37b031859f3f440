/*
 * Makes one process of an opened module, connects it to a render host, and reads and writes its
 * controls and settings chunks through the module's PluginCopy. Make comes first: it sets the
 * process index that the other calls pass along with the type, and builds the render host that
 * Render() dereferences. Failures come back as false with a reason in `error`, and the destructor
 * removes whatever Make got as far as making. SaveChunks and RestoreChunks share one layout, so an
 * image written by the first can be split again by the second from the sizes alone.
 */
#include "HostedProcess.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "ControlValues.h"
#include "StructureService.h"

namespace rtashost {

namespace {

using W = std::intptr_t;

constexpr std::int32_t kTextLength = 31;
// The chunk ID is read from raw bytes at this offset, since a chunk travels as a byte vector and
// not as a struct.
constexpr std::size_t kChunkIdOffset = offsetof(SFicPlugInChunk, chunkID);

std::int32_t Status(std::intptr_t result) { return static_cast<std::int32_t>(result); }

}  // namespace

HostedProcess::~HostedProcess() {
  // The render host was built from this process's captured routine and connections, so it goes
  // before the process does.
  m_render.reset();
  if (!m_made) return;
  const PluginCopy& copy = m_host.Copy();
  copy.Call(144, {static_cast<W>(m_type), m_index});
  copy.DeleteProcess(m_type, m_index);
}

bool HostedProcess::Make(std::string& error) {
  const PluginCopy& copy = m_host.Copy();
  Engine& engine = m_host.GetEngine();
  // The clients present before the process is made; comparing against them is how the new
  // process's own client is found.
  const std::vector<std::intptr_t> clientsBefore = engine.MidiClients();
  StructureService& service = StructureService::Instance();
  // Capture has to begin before NewProcess, because the routine is described while the process is
  // being made and read back afterwards.
  service.BeginCapture();
  const std::int32_t made = copy.NewProcess(m_type, &m_index);
  if (made != 0) {
    error = "the module made no process of type " + CodeText(m_type) + " (error " + std::to_string(made) + ")";
    return false;
  }
  // Set as soon as the process exists, so that a later failure in Make still leaves the destructor
  // to delete it.
  m_made = true;
  // Takes a client that is new since the snapshot and has an input node. Without one m_midiClient
  // stays 0, and if several qualify the last one is kept.
  for (std::intptr_t client : engine.MidiClients()) {
    DaeMidiNode input{};
    if (std::find(clientsBefore.begin(), clientsBefore.end(), client) == clientsBefore.end() &&
        engine.MidiNamedNode(client, false, &input))
      m_midiClient = client;
  }
  const WorkerCapture capture = service.Capture();
  if (!capture.routine) {
    error = "the process described no render routine to the host";
    return false;
  }
  m_render = std::make_unique<RenderHost>(capture);
  // Slots count from 0 here but ports from 1 in the module's calls: slot 0 is connected as port 1.
  for (std::int32_t slot = 0; slot < m_render->InputSlots(); ++slot) {
    const std::int32_t connected =
        Status(copy.Call(30, {static_cast<W>(m_type), m_index, slot + 1, m_render->InputConnection(slot)}));
    if (connected != 0) {
      error = "input " + std::to_string(slot + 1) + " did not connect (error " + std::to_string(connected) + ")";
      return false;
    }
  }
  for (std::int32_t slot = 0; slot < m_render->OutputSlots(); ++slot) {
    const std::int32_t connected =
        Status(copy.Call(31, {static_cast<W>(m_type), m_index, slot + 1, m_render->OutputConnection(slot)}));
    if (connected != 0) {
      error = "output " + std::to_string(slot + 1) + " did not connect (error " + std::to_string(connected) + ")";
      return false;
    }
  }
  return true;
}

std::vector<ControlListing> HostedProcess::Controls() const {
  const PluginCopy& copy = m_host.Copy();
  std::int16_t count = 0;
  copy.GetNumControls(m_type, m_index, &count);
  std::vector<ControlListing> controls;
  for (std::int32_t control = 1; control <= count; ++control) {
    ControlListing listing;
    listing.index = control;
    char name[256] = {};
    copy.Call(44, {static_cast<W>(m_type), m_index, control, reinterpret_cast<W>(name)});
    listing.name = name;
    copy.GetControlValue(m_type, m_index, control, &listing.value);
    // The text is asked for the value just read, so value and text in a listing belong together.
    copy.GetControlValueString(m_type, m_index, control, listing.value, kTextLength, &listing.text);
    controls.push_back(listing);
  }
  return controls;
}

bool HostedProcess::SetControl(std::int32_t index, double position, std::string& error) const {
  const PluginCopy& copy = m_host.Copy();
  std::int16_t count = 0;
  copy.GetNumControls(m_type, m_index, &count);
  // Control indices run from 1 to count inclusive: with 5 controls, 0 and 6 are refused before the
  // module is called.
  if (index < 1 || index > count) {
    error = "no control " + std::to_string(index) + ": the process has " + std::to_string(count);
    return false;
  }
  const std::int32_t set = copy.SetControlValue(m_type, m_index, index, ControlValueFromDouble(position, 0.0, 1.0));
  if (set != 0) {
    error = "control " + std::to_string(index) + " refused its value (error " + std::to_string(set) + ")";
    return false;
  }
  return true;
}

bool HostedProcess::SaveChunks(std::vector<std::uint8_t>& image, std::string& error) const {
  const PluginCopy& copy = m_host.Copy();
  std::int32_t count = 0;
  // `result` carries through the function: an error here skips the loop and is reported after it.
  std::int32_t result = copy.GetNumChunks(m_type, m_index, &count);
  if (result == 0 && count <= 0) {
    error = "the process has no settings chunk";
    return false;
  }
  image.clear();
  for (std::int32_t n = 1; result == 0 && n <= count; ++n) {
    std::uint32_t chunkID = 0;
    std::vector<std::uint8_t> chunk;
    result = copy.GetChunkID(m_type, m_index, n, &chunkID);
    if (result == 0) result = copy.GetChunk(m_type, m_index, chunkID, &chunk);
    if (result != 0) break;
    // Only the size in the header is copied, not the whole buffer: a 4096-byte buffer whose header
    // says 1000 adds 1000 bytes to the image.
    std::int32_t size = 0;
    std::memcpy(&size, chunk.data(), sizeof size);
    // The signed comparison comes first, so a negative size is refused before the cast to size_t
    // could turn it into a huge one.
    if (size < static_cast<std::int32_t>(kChunkHeaderSize) || static_cast<std::size_t>(size) > chunk.size()) {
      error = "the process gave chunk " + CodeText(chunkID) + " a size (" + std::to_string(size) +
              ") its buffer does not hold";
      return false;
    }
    image.insert(image.end(), chunk.begin(), chunk.begin() + size);
  }
  if (result != 0) {
    error = "the process gave no settings chunk (error " + std::to_string(result) + ")";
    return false;
  }
  return true;
}

bool HostedProcess::RestoreChunks(const std::vector<std::uint8_t>& image, std::string& error) const {
  std::vector<std::vector<std::uint8_t>> chunks;
  for (std::size_t at = 0; at < image.size();) {
    // Stays 0 when fewer than four bytes are left, which the minimum below refuses: 2 stray bytes
    // after a 200-byte chunk are reported at byte 200.
    std::int32_t size = 0;
    if (image.size() - at >= sizeof size) std::memcpy(&size, image.data() + at, sizeof size);
    // Compares with the bytes left instead of adding size to `at`, so no sum can overflow. The
    // header minimum also guarantees that `at` advances and the loop ends.
    if (size < static_cast<std::int32_t>(kChunkHeaderSize) || static_cast<std::size_t>(size) > image.size() - at) {
      error = "not a settings chunk file: the chunk at byte " + std::to_string(at) + " does not fit";
      return false;
    }
    chunks.emplace_back(image.begin() + static_cast<std::ptrdiff_t>(at),
                        image.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(size)));
    at += static_cast<std::size_t>(size);
  }
  if (chunks.empty()) {
    error = "the settings chunk file is empty";
    return false;
  }
  const PluginCopy& copy = m_host.Copy();
  for (std::vector<std::uint8_t>& chunk : chunks) {
    std::uint32_t chunkID = 0;
    std::memcpy(&chunkID, chunk.data() + kChunkIdOffset, sizeof chunkID);
    // Chunks are given in image order. A refusal stops here, and the chunks before it have already
    // been set.
    const std::int32_t set = copy.SetChunk(m_type, m_index, chunkID, &chunk);
    if (set != 0) {
      error = "the process refused chunk " + CodeText(chunkID) + " (error " + std::to_string(set) + ")";
      return false;
    }
  }
  return true;
}

}  // namespace rtashost
