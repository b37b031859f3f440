#pragma once
// The COM-style interfaces a host process manager reaches the group, the DSP process types
// and the DSP processes through, and the host DSP object a process is attached to. This
// platform has no process manager: the interfaces are answered, and only tests call them.
#include <cstdint>

#include "DOAUnknown.h"

class CDSPProcessType;

inline constexpr DOA::GUID IID_IProcessGroup = {
    0xE01FF6A0, 0x3865, 0x11D2, {0xB4, 0xBE, 0xB8, 0x7E, 0x91, 0x8E, 0x1B, 0x5A}};
inline constexpr DOA::GUID IID_IProcessType = {
    0x297F5762, 0x2366, 0x11D2, {0x81, 0x7A, 0x00, 0x60, 0x08, 0x9A, 0x89, 0x16}};
inline constexpr DOA::GUID IID_IProcessType2 = {
    0x51811C94, 0x80D1, 0x11D3, {0xA4, 0xB0, 0x00, 0x60, 0x94, 0xEB, 0x6D, 0x0A}};
inline constexpr DOA::GUID IID_IProcess = {
    0x297F5760, 0x2366, 0x11D2, {0x81, 0x7A, 0x00, 0x60, 0x08, 0x9A, 0x89, 0x16}};
inline constexpr DOA::GUID IID_IProcess2 = {
    0x297F5761, 0x2366, 0x11D2, {0x81, 0x7A, 0x00, 0x60, 0x08, 0x9A, 0x89, 0x16}};

// A DSP object of the host: the one a process is attached to, or one the group made for a
// DSP process type. Its owner releases it and then deletes it.
class IDSPObject {
 public:
  virtual ~IDSPObject() = default;
  virtual std::int32_t GetDSPNumber() = 0;
  virtual std::int32_t GetFlags() = 0;
  virtual std::int32_t ConnectInput(std::int16_t typeIndex, std::int16_t slot, std::int16_t port,
                                    std::int16_t connection) = 0;
  virtual std::int32_t ConnectOutput(std::int16_t typeIndex, std::int16_t slot, std::int16_t port,
                                     std::int16_t connection) = 0;
  virtual std::int32_t DisconnectInput(std::int16_t typeIndex, std::int16_t slot, std::int16_t port) = 0;
  virtual std::int32_t DisconnectOutput(std::int16_t typeIndex, std::int16_t slot, std::int16_t port) = 0;
  virtual void Release() = 0;
  virtual void SetDSPNumber(std::int32_t number) = 0;
  virtual void SetValue(std::int32_t value) = 0;
  virtual void SetSlot(std::int16_t slot, std::int32_t globalSetting) = 0;
  virtual void SetFixedSettings(std::int16_t first, std::int16_t second) = 0;
  virtual void SetSetting(std::int16_t setting) = 0;
};

class IProcessGroup : public DOA::IUnknown {
 public:
  virtual std::int32_t GetGroupInfo(std::int32_t* value, char** text) = 0;
  virtual std::int32_t QueryGroupFeature(std::int16_t feature, std::int32_t* answer, std::int32_t argument,
                                         std::uint32_t* value) = 0;
};

class IProcessType : public DOA::IUnknown {
 public:
  virtual std::int32_t InstanceReleased(std::intptr_t instance) = 0;
  virtual std::int32_t AcquireDSPObject(IDSPObject** object, std::int32_t value) = 0;
  virtual std::int32_t GetTypeNameGuarded(std::int32_t maximum, std::uint8_t* name) = 0;
  virtual std::int32_t ReleaseDSPInstance(std::intptr_t instance) = 0;
  virtual std::int32_t AcquireDSPAssignment(std::int32_t* id, std::int32_t value) = 0;
  virtual IProcessGroup* GetGroupInterface() = 0;
  virtual std::int32_t GetDSPTypeID(std::uint32_t* id) = 0;
};

class IProcessType2 : public IProcessType {
 public:
  virtual std::int32_t GetGroupInfo(std::int32_t* value, char** text) = 0;
  virtual std::int32_t QueryGroupFeature(std::int16_t feature, std::int32_t* answer, std::int32_t argument,
                                         std::uint32_t* value) = 0;
};

class IProcess : public DOA::IUnknown {
 public:
  virtual CDSPProcessType* GetDSPType() = 0;
  virtual IDSPObject* GetDSPObjectValue() = 0;
  virtual std::int32_t DetachDSP() = 0;
  virtual std::int32_t AttachDSP(IDSPObject* object) = 0;
  virtual bool IsAttached() = 0;
  virtual std::int32_t Spare() = 0;
  virtual std::int32_t TypeQueryA(std::int32_t value) = 0;
  virtual std::int32_t TypeQueryB() = 0;
};

class IProcess2 : public IProcess {
 public:
  virtual void ClearDSPId() = 0;
  virtual std::int32_t SetDSPId(std::int32_t id) = 0;
  virtual std::int32_t GetDSPNumber() = 0;
  virtual std::int32_t GetDSPId() = 0;
  virtual std::int16_t CallPreconditionHook() = 0;
};
