// The shared-services object: lists, the three-pass relay, queries, and the export.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CZanShared.h"
#include "test_support.h"
#include "win/module.h"

namespace {

using testing::ElementsAre;

// Writes each call with its own name into a log shared by the listeners, which makes the order
// across them visible.
struct Listener : ZanShared::IBufferNotify {
  Listener(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
  void BeginBufferChange() override { log.push_back("begin " + name); }
  void BufferSizeChanged(std::int32_t from, std::int32_t to) override {
    log.push_back("size " + name + " " + std::to_string(from) + ">" + std::to_string(to));
  }
  void EndBufferChange() override { log.push_back("end " + name); }
  std::string name;
  // Held by reference, so the log must outlive the listener.
  std::vector<std::string>& log;
};

struct Receiver : ZanShared::IZanReceiver {
  void ListChanged() override { ++changes; }
  void Receive(std::intptr_t value) override { received.push_back(value); }
  // Relies on the caller's buffer having kNameCapacity bytes.
  void GetName(char* name) override { std::snprintf(name, ZanShared::kNameCapacity, "receiver"); }
  int changes = 0;
  std::vector<std::intptr_t> received;
};

struct Sender : ZanShared::IZanSender {
  void ListChanged() override { ++changes; }
  void GetName(char* name) override { std::snprintf(name, ZanShared::kNameCapacity, "sender"); }
  int changes = 0;
};

TEST(ZanShared, RelaysABufferChangeInThreePassesToEachListenerOnce) {
  CZanShared shared;
  std::vector<std::string> log;
  Listener first("1", log), second("2", log);
  shared.AddBufferNotify(&first);
  shared.AddBufferNotify(&second);
  shared.AddBufferNotify(&first);  // again: once, now at the end
  shared.NotifyBufferChange(512, 1024);
  EXPECT_THAT(log, ElementsAre("begin 2", "begin 1", "size 2 512>1024", "size 1 512>1024", "end 2", "end 1"));
  std::int32_t size = 0;
  shared.GetBufferSize(&size);
  EXPECT_EQ(size, 1024);
  // A null target must be accepted and ignored.
  shared.GetBufferSize(nullptr);
  // Emptied so that the next check sees only the second change.
  log.clear();
  shared.RemoveBufferNotify(&second);
  shared.NotifyBufferChange(1024, 64);
  EXPECT_THAT(log, ElementsAre("begin 1", "size 1 1024>64", "end 1"));
}

TEST(ZanShared, ReceiversAndSendersTellEachOtherAboutListChanges) {
  CZanShared shared;
  Receiver receiver, stranger;
  Sender sender;
  shared.AddSender(&sender);
  shared.AddReceiver(&receiver);
  // The sender was listed first and hears of the receiver; the receiver was not yet listed when
  // the sender came, so it has heard nothing.
  EXPECT_EQ(sender.changes, 1);
  EXPECT_EQ(receiver.changes, 0);
  // Registering the same sender again still informs the receivers, though the list keeps one
  // entry.
  shared.AddSender(&sender);
  EXPECT_EQ(receiver.changes, 1);
  shared.SendToReceiver(&receiver, 7);
  // This receiver was never added, so the value must be dropped.
  shared.SendToReceiver(&stranger, 8);
  EXPECT_THAT(receiver.received, ElementsAre(7));
  EXPECT_TRUE(stranger.received.empty());

  ZanShared::IZanReceiver* found = nullptr;
  char name[ZanShared::kNameCapacity] = "junk";
  shared.GetReceiverAt(0, &found, name);
  EXPECT_EQ(found, &receiver);
  EXPECT_STREQ(name, "receiver");
  // Both outputs still hold the answer for index 0, so the checks show that a missing entry clears
  // them.
  shared.GetReceiverAt(1, &found, name);
  EXPECT_EQ(found, nullptr);
  EXPECT_STREQ(name, "");
  ZanShared::IZanSender* sent = nullptr;
  shared.GetSenderAt(0, &sent, name);
  EXPECT_EQ(sent, &sender);
  EXPECT_STREQ(name, "sender");
  shared.RemoveReceiver(&receiver);
  // One for adding the receiver and one for removing it; the sender's own registrations do not
  // count.
  EXPECT_EQ(sender.changes, 2);
  shared.GetReceiverAt(0, &found, name);
  EXPECT_EQ(found, nullptr);
}

TEST(ZanSharedLibrary, ExportsOneObjectForTheProcess) {
  // Loaded at run time, so the object comes from the library and not from the class built into
  // this test.
  win::HMODULE library = win::LoadLibrary((testsupport::BinDir() + "/libZanShared.so").c_str());
  ASSERT_NE(library, nullptr);
  auto entry = reinterpret_cast<GetZanSharedDLLProc>(win::GetProcAddress(library, "GetZanSharedDLL"));
  ASSERT_NE(entry, nullptr);
  ZanShared::IZanSharedDLL* object = entry();
  ASSERT_NE(object, nullptr);
  // A second call must give the same object, as its lists are useful only when shared.
  EXPECT_EQ(entry(), object);
  // The mangled name of CZanShared::GetBufferSize must not be found, which shows that this method
  // is not exported.
  EXPECT_EQ(win::GetProcAddress(library, "_ZN10CZanShared13GetBufferSizeEPi"), nullptr);
}

}  // namespace
