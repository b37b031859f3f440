#pragma once
// The shared-services object that every template copy of a process reaches through the
// one export of libZanShared.so, and the listener and list-member tables it calls.
#include <cstdint>

namespace ZanShared {

// Capacity of a name text filled by a receiver or sender, terminator included.
inline constexpr int kNameCapacity = 256;

// Told about block-size changes in three passes (begin, size, end) across all listeners.
class IBufferNotify {
 public:
  virtual ~IBufferNotify() = default;
  virtual void BeginBufferChange() = 0;
  virtual void BufferSizeChanged(std::int32_t oldSize, std::int32_t newSize) = 0;
  virtual void EndBufferChange() = 0;
};

// Table of a receiver: the first entry (the destructor's place) is never called.
class IZanReceiver {
 public:
  virtual ~IZanReceiver() = default;
  virtual void ListChanged() = 0;
  virtual void Receive(std::intptr_t value) = 0;
  virtual void GetName(char* name) = 0;
};

// Table of a sender: the first entry (the destructor's place) is never called.
class IZanSender {
 public:
  virtual ~IZanSender() = default;
  virtual void ListChanged() = 0;
  virtual void GetName(char* name) = 0;
};

class IZanSharedDLL {
 public:
  virtual ~IZanSharedDLL() = default;
  virtual void AddBufferNotify(IBufferNotify* listener) = 0;
  virtual void RemoveBufferNotify(IBufferNotify* listener) = 0;
  virtual void NotifyBufferChange(std::int32_t oldSize, std::int32_t newSize) = 0;
  virtual void AddReceiver(IZanReceiver* receiver) = 0;
  virtual void RemoveReceiver(IZanReceiver* receiver) = 0;
  virtual void SendToReceiver(IZanReceiver* receiver, std::intptr_t value) = 0;
  virtual void GetReceiverAt(int index, IZanReceiver** receiver, char* name) = 0;
  virtual void GetSenderAt(int index, IZanSender** sender, char* name) = 0;
  virtual void AddSender(IZanSender* sender) = 0;
  virtual void RemoveSender(IZanSender* sender) = 0;
  virtual void GetBufferSize(std::int32_t* size) = 0;
};

}  // namespace ZanShared

// The library's file: every template copy loads it from its own folder, where the wrapper
// maker puts it beside the wrappers.
inline constexpr const char* kZanSharedFileName = "libZanShared.so";

// The library's only export.
using GetZanSharedDLLProc = ZanShared::IZanSharedDLL* (*)();
