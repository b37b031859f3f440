#pragma once
// A process the host engine can attach to one of its DSP objects: a COM-style identity with
// the IProcess and IProcess2 interfaces, the attached object, which its connections are
// forwarded to, and the engine's connection preparation around attaching and detaching. No
// host path attaches a process on this platform; the type owns the process's one reference.
#include <cstdint>

#include "CProcess.h"
#include "DSPInterfaces.h"

class CDSPProcessType;
struct SFicConnectionsAPI;

class CDSPProcess : public DOA::CUnknown, public IProcess2, public CProcess {
 public:
  CDSPProcess();
  ~CDSPProcess() override;

  // IProcess2, forwarded to this object's own identity.
  std::int32_t QueryInterface(const DOA::GUID& id, void** out) override;
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  std::int32_t NondelegatingQueryInterface(const DOA::GUID& id, void** out) override;

  virtual std::int32_t GetUsage() { return 100; }
  virtual double GetUsageValue() { return GetUsage(); }
  virtual IDSPObject* GetDSPObject() { return m_dspObject; }
  // Takes the object's DSP number and flags, prepares the engine's connections when the
  // engine offers 'cmvc' and runs the attachment checks; answers the error code of a step
  // that failed (anything but CDAEError: -7401), with the attachment undone.
  std::int32_t AttachDSP(IDSPObject* object) override;
  virtual void SetDSPSlot(std::int16_t slot) { m_dspSlot = slot; }
  virtual std::int16_t GetDSPSlot() { return m_dspSlot; }
  virtual void SetDSP(std::int32_t number, IDSPObject* object);
  // The attachment checks; each answers an error code, 0 here.
  virtual std::int32_t Check1() { return 0; }
  virtual std::int32_t Check2() { return 0; }
  virtual std::int32_t Check3() { return 0; }
  virtual std::int32_t Check4() { return 0; }
  virtual std::int32_t GetOutputChannelCount() { return 1; }
  virtual std::int32_t GetInputChannelCount() { return 1; }

  // IProcess and IProcess2.
  CDSPProcessType* GetDSPType() override { return m_dspType; }
  IDSPObject* GetDSPObjectValue() override { return GetDSPObject(); }
  std::int32_t DetachDSP() override;
  bool IsAttached() override { return m_attached != 0; }
  std::int32_t Spare() override { return 0; }
  std::int32_t TypeQueryA(std::int32_t value) override;
  std::int32_t TypeQueryB() override;
  void ClearDSPId() override { m_dspID = 0; }
  std::int32_t SetDSPId(std::int32_t id) override;
  std::int32_t GetDSPNumber() override { return m_dspNumber; }
  std::int32_t GetDSPId() override { return m_dspID; }
  std::int16_t CallPreconditionHook() override;

  // Given by the DSP process type that creates the process.
  void SetDSPProcessType(CDSPProcessType* type) { m_dspType = type; }
  // The position among the type's DSP processes on one DSP.
  void SetDSPPosition(std::int32_t position) { m_dspPosition = position; }
  std::int32_t GetDSPPosition() const { return m_dspPosition; }

  std::int32_t ConnectInput(std::int32_t input, std::intptr_t connection) override;    // 30
  std::int32_t ConnectOutput(std::int32_t output, std::intptr_t connection) override;  // 31
  std::int32_t DisconnectInput(std::int32_t input) override;                           // 32
  std::int32_t DisconnectOutput(std::int32_t output) override;                         // 33
  std::int32_t Uninitialize() override;
  // Drops the type's reference: the process goes when nobody else holds one.
  void Destroy() override;

 private:
  // Back to detached: flags, attributes and the DSP cleared, the type told.
  void ClearAttachment();
  // Detached: the DSP cleared, then flags and attributes, the type told.
  void ForgetDSP();

  IDSPObject* m_dspObject = nullptr;
  CDSPProcessType* m_dspType = nullptr;
  std::int32_t m_dspNumber = 0;
  std::int32_t m_dspID = 0;
  std::int16_t m_dspSlot = -1;
  std::uint8_t m_attached = 0;
  std::int32_t m_dspPosition = 0;
};

// A DSP process described to the host's connection service.
struct SConversantInfo {
  virtual ~SConversantInfo() = default;
  virtual bool IsInputConnected(std::int32_t input) = 0;
};

struct SConversantInfoFromCDSPProcess : SConversantInfo {
  explicit SConversantInfoFromCDSPProcess(CDSPProcess* dspProcess);
  bool IsInputConnected(std::int32_t input) override;

  SFicPlugInSpec spec{};
  std::int16_t inputStemFormat = 0;
  std::int32_t inputChannelCount = 0;
  std::int16_t outputStemFormat = 0;
  std::int32_t outputChannelCount = 0;
  std::uint8_t hasSideInput = 0;
  std::int32_t sideInputValue = 0;
  // The library's connections service; joined where that service is built.
  SFicConnectionsAPI* connectionsService = nullptr;
  CDSPProcess* process;
};

// Builds the record on the stack and hands it to `function`.
template <class Function>
auto WithConversantInfo(CDSPProcess* process, Function function) {
  SConversantInfoFromCDSPProcess info(process);
  return function(info);
}
