/*
 * Declares the object behind the shared interface, which links senders with receivers and
 * remembers the last block size relayed. Public calls change the lists, and the two private
 * methods then inform the opposite side.
 */
#pragma once
// The process-wide shared-services object: listener lists and the block-size relay.
#include <vector>

#include "ZanShared/ZanSharedInterface.h"

class CZanShared : public ZanShared::IZanSharedDLL {
 public:
  void AddBufferNotify(ZanShared::IBufferNotify* listener) override;
  void RemoveBufferNotify(ZanShared::IBufferNotify* listener) override;
  void NotifyBufferChange(std::int32_t oldSize, std::int32_t newSize) override;
  void AddReceiver(ZanShared::IZanReceiver* receiver) override;
  void RemoveReceiver(ZanShared::IZanReceiver* receiver) override;
  void SendToReceiver(ZanShared::IZanReceiver* receiver, std::intptr_t value) override;
  void GetReceiverAt(int index, ZanShared::IZanReceiver** receiver, char* name) override;
  void GetSenderAt(int index, ZanShared::IZanSender** sender, char* name) override;
  void AddSender(ZanShared::IZanSender* sender) override;
  void RemoveSender(ZanShared::IZanSender* sender) override;
  void GetBufferSize(std::int32_t* size) override;

 private:
  void NotifySenders();
  void NotifyReceivers();

  // The lists borrow their members: each must be removed before it is destroyed.
  std::vector<ZanShared::IBufferNotify*> listeners_;
  std::vector<ZanShared::IZanSender*> senders_;
  std::vector<ZanShared::IZanReceiver*> receivers_;
  // Zero until the first NotifyBufferChange, then the new size from the latest one.
  std::int32_t bufferSize_ = 0;
};
