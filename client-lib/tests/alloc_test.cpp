// Nothing on the audio thread touches the heap: after a warm-up, whole blocks of MIDI,
// audio, draining and requests are counted for heap calls (malloc, calloc, realloc,
// free: the C library's own and the loader's included); so are the blocks whose sends
// the system refuses and a receive that fails, in every locale a host may have set
// (GUI hosts call setlocale(LC_ALL, "")): the C library translates error texts through
// its message catalogues, which takes locks and allocates.
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstddef>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "Client.h"
#include "QuorvinClientObject.h"
#include "codec/DatagramCodec.h"
#include "support/FakeInstance.h"
#include "support/FakeUnit.h"
#include "HeapCalls.h"
#include "support/PatchTestUnit.h"
#include "testing/QuorvinClientHooks.h"

namespace {

constexpr std::uint32_t kAllocTestUnit = (127u << 24) | (77u << 16) | (3u << 8) | 1u;
constexpr int kAllocTestFrames = 256;

class CountHeapCalls {
 public:
  CountHeapCalls() { HeapCallsCountThisThread(1); }
  ~CountHeapCalls() { HeapCallsCountThisThread(0); }
};

// One unit socket, or a unit's replies spread over several under a stock kernel's
// receive-buffer limit (net.core.rmem_max 212992): several requests a block and a
// drain through the readiness set.
struct SteadyCase {
  const char* name;
  int instances;
  int frames;
  int receiveBufferCap;  // 0: none
};

class SteadyStreaming : public testing::TestWithParam<SteadyCase> {};

TEST_P(SteadyStreaming, AllocatesNothingOnTheAudioThread) {
  const SteadyCase& c = GetParam();
  ASSERT_TRUE(HeapCallsStart());
  QuorvinClientTesting::SetReceiveBufferCap(c.receiveBufferCap);
  FakeUnit unit(kAllocTestUnit);
  QuorvinClient::QuorvinClient client;
  std::vector<std::unique_ptr<FakeInstance>> instances;
  for (int i = 0; i < c.instances; ++i) {
    instances.push_back(std::make_unique<FakeInstance>(kAllocTestUnit, 2 + i, c.frames));
    client.AddInstance(instances.back().get());
  }
  QuorvinClientTesting::SetReceiveBufferCap(0);

  const auto frames = static_cast<std::size_t>(c.frames);
  std::vector<float> left(frames, 0.5f), right(frames, -0.5f);
  VstMidiEvent note{};
  note.type = kVstMidiType;
  note.byteSize = sizeof note;
  std::vector<unsigned char> listBytes(sizeof(VstEvents), 0);
  auto* events = reinterpret_cast<VstEvents*>(listBytes.data());
  events->numEvents = 1;
  events->events[0] = reinterpret_cast<VstEvent*>(&note);
  VstTimeInfo time{};
  time.sampleRate = 48000.0;

  // One block as the plug-in runs it. The unit's replies are encoded beforehand and
  // sent outside the counted part.
  long counted = 0;
  HeapCallsTake();
  for (int block = 1; block <= 40; ++block) {
    const bool warm = block > 8;
    unitcodec::AudioDatagram reply;
    reply.head.sequence = static_cast<std::uint32_t>(block - 1);
    reply.channel = 2;
    reply.frames = static_cast<std::uint16_t>(c.frames);
    reply.samples.assign(2 * frames, 0.25f);
    const auto replyBytes = unitcodec::EncodeAudio(reply);
    if (unit.KnowsClient()) unit.Deliver({replyBytes});
    time.samplePos = c.frames * static_cast<double>(block);
    {
      CountHeapCalls scope;
      client.ProcessLock();
      for (auto& instance : instances) {
        instance->bufferCount = client.NextBlock(instance.get(), time.samplePos);
        client.SendMidi(kAllocTestUnit, &time, events);
        client.SendAudio(kAllocTestUnit, static_cast<std::uint32_t>(instance->audioChannel.load()), &time, left.data(),
                         right.data(), c.frames);
        client.ReceiveAudio();
        client.RequestAudio(&time);
      }
      client.ProcessUnlock();
    }
    const long made = HeapCallsTake();
    if (warm) counted += made;
    for (const auto& datagram : unit.ReceiveWaiting()) (void)datagram;
  }

  EXPECT_EQ(counted, 0);
  EXPECT_EQ(instances[0]->Slot(39 % 17)->header.sequence, 39u) << "the replies were filed";
  for (auto& instance : instances) client.RemoveInstance(instance.get());
}

INSTANTIATE_TEST_SUITE_P(Table, SteadyStreaming,
                         testing::Values(SteadyCase{"OneSocket", 1, kAllocTestFrames, 0},
                                         SteadyCase{"RepliesSpreadOverSockets", 16, 4096, 212992}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Failures on the audio thread, in the locales a host may have set ----------------

// Sets the process's locale for the life of the object, as a host does; the locale
// before comes back afterwards.
class HostLocale {
 public:
  explicit HostLocale(const char* name) : before_(std::setlocale(LC_ALL, nullptr)) {
    set_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~HostLocale() { std::setlocale(LC_ALL, before_.c_str()); }
  HostLocale(const HostLocale&) = delete;
  HostLocale& operator=(const HostLocale&) = delete;
  bool Set() const { return set_; }

 private:
  std::string before_;
  bool set_ = false;
};

// The system's text for error in the current locale, as the log should show it.
std::string TextOf(int error) {
  char buffer[256];
  return strerror_r(error, buffer, sizeof buffer);
}

enum class Failure { Send, Receive };

struct FailureCase {
  const char* locale;
  Failure failure;
  int error;
};

std::string CaseName(const testing::TestParamInfo<FailureCase>& info) {
  std::string name = info.param.locale;
  for (char& c : name) {
    if (c == '.' || c == '-') c = '_';
  }
  name += info.param.failure == Failure::Send ? "_SendRefused_" : "_ReceiveFails_";
  return name + strerrorname_np(info.param.error);
}

class AudioThreadFailures : public testing::TestWithParam<FailureCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(HeapCallsStart()); }
  void TearDown() override { QuorvinClientTesting::SetSendRefusal(0); }
};

// Sends the system refuses (a full send queue, no route, a firewall): every datagram
// of the blocks is dropped, from the first one on.
long HeapCallsOfRefusedBlocks(int error, std::string* log) {
  constexpr int kBlocks = 200;
  const std::uint32_t unit = SilentAddress();
  QuorvinClient::QuorvinClient client;
  FakeInstance instance(unit, 0, kAllocTestFrames);
  client.AddInstance(&instance);
  std::vector<float> samples(2 * kAllocTestFrames, 0.25f);
  VstTimeInfo time{};
  time.sampleRate = 48000.0;
  auto block = [&](int n) {
    time.samplePos = kAllocTestFrames * static_cast<double>(n);
    client.ProcessLock();
    instance.bufferCount = client.NextBlock(&instance, time.samplePos);
    client.SendAudio(unit, 0, &time, samples.data(), samples.data() + kAllocTestFrames, kAllocTestFrames);
    client.ReceiveAudio();
    client.RequestAudio(&time);
    client.ProcessUnlock();
  };
  for (int n = 1; n <= 8; ++n) block(n);
  long counted = 0;
  *log = LogOf([&] {
    QuorvinClientTesting::SetSendRefusal(error);
    HeapCallsTake();
    {
      CountHeapCalls scope;
      for (int n = 9; n < 9 + kBlocks; ++n) block(n);
    }
    counted = HeapCallsTake();
    QuorvinClientTesting::SetSendRefusal(0);
  });
  EXPECT_GE(client.DroppedSends(), static_cast<std::uint64_t>(2 * kBlocks));
  client.RemoveInstance(&instance);
  return counted;
}

// A receive the system fails: with IP_RECVERR a datagram to a closed port comes back
// as an error of the next receive, which takes it and finds nothing else.
long HeapCallsOfFailedReceive(std::string* log) {
  const std::uint32_t address = SilentAddress();
  Client client(50000, SOCK_DGRAM);
  int on = 1;
  EXPECT_EQ(setsockopt(client.Handle(), IPPROTO_IP, IP_RECVERR, &on, sizeof on), 0);
  EXPECT_EQ(client.Send("x", 1, address), 1);
  // The error is queued once the socket reports it; a safety net of ten seconds.
  pollfd entry{client.Handle(), POLLIN, 0};
  EXPECT_EQ(poll(&entry, 1, 10000), 1);
  EXPECT_NE(entry.revents & POLLERR, 0);
  long counted = 0;
  *log = LogOf([&] {
    mmsghdr messages[4]{};
    unsigned char bytes[4][64];
    iovec vectors[4];
    for (int i = 0; i < 4; ++i) {
      vectors[i] = {bytes[i], sizeof bytes[i]};
      messages[i].msg_hdr.msg_iov = &vectors[i];
      messages[i].msg_hdr.msg_iovlen = 1;
    }
    HeapCallsTake();
    int received = -1;
    {
      CountHeapCalls scope;
      received = client.ReceiveWaiting(messages, 4);
    }
    counted = HeapCallsTake();
    EXPECT_EQ(received, 0);
  });
  return counted;
}

TEST_P(AudioThreadFailures, MakeNoHeapCallsAndTheLogSaysWhyWhenWritten) {
  const FailureCase& c = GetParam();
  const HostLocale locale(c.locale);
  if (!locale.Set()) GTEST_SKIP() << "the locale " << c.locale << " is not installed here";
  std::string log;
  const long counted =
      c.failure == Failure::Send ? HeapCallsOfRefusedBlocks(c.error, &log) : HeapCallsOfFailedReceive(&log);
  EXPECT_EQ(counted, 0) << "heap calls on the audio thread";
  if (c.failure == Failure::Receive) {
    // A refusal is the peer's answer to a datagram, taken quietly: nothing failed.
    EXPECT_EQ(log.find("recvmmsg failed"), std::string::npos) << log;
    return;
  }
  const std::string expected = "could not be queued at once (1 dropped so far): " + TextOf(c.error) + "\n";
  EXPECT_NE(log.find(expected), std::string::npos) << "expected \"" << expected << "\" in:\n" << log;
}

std::vector<FailureCase> FailureCases() {
  std::vector<FailureCase> cases;
  for (const char* locale : {"C", "C.UTF-8", "en_US.UTF-8"}) {
    for (const int error : {EAGAIN, ENETUNREACH, EPERM}) cases.push_back({locale, Failure::Send, error});
    cases.push_back({locale, Failure::Receive, ECONNREFUSED});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, AudioThreadFailures, testing::ValuesIn(FailureCases()), CaseName);

}  // namespace
