/*
 * Keeps ordered lists of listeners, receivers and senders and passes calls between their members.
 * A change to the receivers is announced to the senders and the other way round, after the list is
 * updated, so a member that queries from ListChanged finds the new state. The loops walk the live
 * lists, so a callback must not change the list that is calling it.
 */
#include "CZanShared.h"

#include <algorithm>

namespace {

template <typename T>
void RemoveAll(std::vector<T*>& list, T* item) {
  // Closes the gaps in order and then cuts off the tail; an item that is not listed changes
  // nothing.
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Each object stands in its list once, at the place of its latest registration.
template <typename T>
void Append(std::vector<T*>& list, T* item) {
  RemoveAll(list, item);
  list.push_back(item);
}

}  // namespace

void CZanShared::AddBufferNotify(ZanShared::IBufferNotify* listener) { Append(listeners_, listener); }

void CZanShared::RemoveBufferNotify(ZanShared::IBufferNotify* listener) { RemoveAll(listeners_, listener); }

void CZanShared::NotifyBufferChange(std::int32_t oldSize, std::int32_t newSize) {
  // The caller's oldSize is relayed as given, without comparing it with the size replaced here.
  bufferSize_ = newSize;
  // No listener may see the new size before every listener has stopped processing.
  for (auto* listener : listeners_) listener->BeginBufferChange();
  for (auto* listener : listeners_) listener->BufferSizeChanged(oldSize, newSize);
  for (auto* listener : listeners_) listener->EndBufferChange();
}

void CZanShared::AddReceiver(ZanShared::IZanReceiver* receiver) {
  Append(receivers_, receiver);
  NotifySenders();
}

void CZanShared::RemoveReceiver(ZanShared::IZanReceiver* receiver) {
  RemoveAll(receivers_, receiver);
  NotifySenders();
}

void CZanShared::SendToReceiver(ZanShared::IZanReceiver* receiver, std::intptr_t value) {
  // Only the pointer's value is compared, so a receiver that has left the list is ignored without
  // being touched.
  auto found = std::find(receivers_.begin(), receivers_.end(), receiver);
  if (found != receivers_.end()) (*found)->Receive(value);
}

void CZanShared::GetReceiverAt(int index, ZanShared::IZanReceiver** receiver, char* name) {
  // Any index outside the list gives null and an empty name, so a caller can count up from 0 until
  // null.
  bool present = index >= 0 && static_cast<std::size_t>(index) < receivers_.size();
  ZanShared::IZanReceiver* entry = present ? receivers_[static_cast<std::size_t>(index)] : nullptr;
  if (receiver) *receiver = entry;
  if (!name) return;
  name[0] = 0;
  if (entry) entry->GetName(name);
}

void CZanShared::GetSenderAt(int index, ZanShared::IZanSender** sender, char* name) {
  bool present = index >= 0 && static_cast<std::size_t>(index) < senders_.size();
  ZanShared::IZanSender* entry = present ? senders_[static_cast<std::size_t>(index)] : nullptr;
  if (sender) *sender = entry;
  if (!name) return;
  name[0] = 0;
  if (entry) entry->GetName(name);
}

void CZanShared::AddSender(ZanShared::IZanSender* sender) {
  Append(senders_, sender);
  NotifyReceivers();
}

void CZanShared::RemoveSender(ZanShared::IZanSender* sender) {
  RemoveAll(senders_, sender);
  NotifyReceivers();
}

void CZanShared::GetBufferSize(std::int32_t* size) {
  if (size) *size = bufferSize_;
}

void CZanShared::NotifySenders() {
  for (auto* sender : senders_) sender->ListChanged();
}

void CZanShared::NotifyReceivers() {
  for (auto* receiver : receivers_) receiver->ListChanged();
}
