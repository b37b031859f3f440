#pragma once
// One process of a module's type, made as a host makes it: the engine's MIDI client it
// registers is taken note of, the structure service captures its render routine and every
// port is connected to a render host. Its controls by 1-based index with their names and
// value texts, and its settings chunks as one byte image: the chunks one after another,
// each as long as the size in its header says (a host's chunk buffer may be larger).
// Deleted as a host removes it. Main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ModuleHost.h"
#include "RenderHost.h"

namespace rtashost {

struct ControlListing {
  std::int32_t index = 0;
  std::string name;
  std::int32_t value = 0;
  std::string text;
};

class HostedProcess {
 public:
  HostedProcess(ModuleHost& host, std::uint32_t type) : m_host(host), m_type(type) {}
  ~HostedProcess();
  HostedProcess(const HostedProcess&) = delete;
  HostedProcess& operator=(const HostedProcess&) = delete;

  // False with a reason in `error`.
  bool Make(std::string& error);

  RenderHost& Render() { return *m_render; }
  // The engine's MIDI client of this process when it has an input node (an instrument or
  // a MIDI effect); 0 when the process takes no MIDI.
  std::intptr_t MidiClient() const { return m_midiClient; }
  // Puts node records in the client's input node for the next block.
  bool FillMidiInput(const std::vector<std::uint8_t>& records) const {
    return m_host.GetEngine().FillMidiInput(m_midiClient, records);
  }

  std::vector<ControlListing> Controls() const;
  // `position` runs from 0 to 1 over the control's range.
  bool SetControl(std::int32_t index, double position, std::string& error) const;

  bool SaveChunks(std::vector<std::uint8_t>& image, std::string& error) const;
  // Every chunk of the image is checked against the image's length before any is given.
  bool RestoreChunks(const std::vector<std::uint8_t>& image, std::string& error) const;

 private:
  ModuleHost& m_host;
  std::uint32_t m_type;
  std::int32_t m_index = 0;
  bool m_made = false;
  std::intptr_t m_midiClient = 0;
  std::unique_ptr<RenderHost> m_render;
};

}  // namespace rtashost
