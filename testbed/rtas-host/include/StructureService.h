#pragma once
// The testbed host's structure service for the older plug-in model, handed to a plug-in
// through the component callback (selector 18). It keeps the kind of every registered
// object, logs every description, hands each data structure a shared buffer of its
// described size during its description, and pairs a worker with its render routine, its
// render record (its first data structure's shared buffer) and its port numbers. Misuse
// (a description or unregistration of an unknown object, a second registration, a
// malformed description) is counted. Main thread only; one service per process, since the
// callback carries no context.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "host_abi.h"

namespace rtashost {

struct Description {
  void* object;
  std::int32_t kind;  // 0 when the object was not registered
  std::vector<std::uintptr_t> words;
};

struct WorkerCapture {
  void* worker = nullptr;
  PlugInRenderRoutine routine = nullptr;
  void* renderRecord = nullptr;
  std::int32_t renderRecordSize = 0;
  std::vector<std::int32_t> inputNumbers;
  std::vector<std::int32_t> outputNumbers;
};

class StructureService {
 public:
  enum class Answer { kServe, kRefuse, kNullService };

  static StructureService& Instance();

  // Forgets every object, description and buffer; serves again.
  void Reset();
  // The routine to hand over with selector 14.
  static HostComponentCallback Callback();
  void SetAnswer(Answer answer) { m_answer = answer; }
  std::int32_t CallbackCalls() const { return m_callbackCalls; }

  std::int32_t KindOf(void* object) const;
  std::int32_t RegisteredCount() const { return static_cast<std::int32_t>(m_objects.size()); }
  std::int32_t RegisterCalls() const { return m_registerCalls; }
  std::int32_t UnregisterCalls() const { return m_unregisterCalls; }
  std::int32_t Misuse() const { return m_misuse; }
  const std::vector<Description>& Descriptions() const { return m_descriptions; }
  // The shared buffer the service gave a data structure; null when none.
  void* SharedBuffer(void* object) const;

  // Descriptions from BeginCapture on belong to one instance; the capture is its last
  // described worker, resolved when asked.
  void BeginCapture() { m_captureStart = m_descriptions.size(); }
  WorkerCapture Capture() const;

 private:
  struct Object {
    std::int32_t kind;
    std::vector<std::uintptr_t> lastWords;
    std::vector<std::uint8_t> sharedBuffer;
  };

  static std::int16_t HostCallback(std::int16_t selector, ComponentRecord* component, void** out);
  static std::int32_t Register(void* object, std::int32_t kind);
  static std::int32_t Unregister(void* object);
  static std::int32_t Describe(void* object, SPlugInDescriptor* descriptor);
  void SupplySharedBuffer(Object& object, const std::vector<std::uintptr_t>& words);
  std::int32_t PortNumber(std::uintptr_t port) const;

  HostStructureService m_service{&Register, &Unregister, &Describe};
  Answer m_answer = Answer::kServe;
  std::int32_t m_callbackCalls = 0;
  std::int32_t m_registerCalls = 0;
  std::int32_t m_unregisterCalls = 0;
  std::int32_t m_misuse = 0;
  std::map<void*, Object> m_objects;
  std::vector<Description> m_descriptions;
  std::size_t m_captureStart = 0;
};

}  // namespace rtashost
