// pelorin-sim-unit as a person runs it: started, streamed to, stopped by a signal.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "codec/DatagramCodec.h"
#include "sim/AnswerBoard.h"
#include "support/StreamPeer.h"
#include "ProgramProcess.h"
#include "test_support.h"
#include "testing/AllocateUnitAddress.h"

using namespace simunit;
using namespace simunit::testing;

namespace {

// pelorin-sim-unit, its output going to `outputPath`.
struct Program : testsupport::ProgramProcess {
  Program(const std::vector<std::string>& arguments, const std::string& outputPath)
      : ProgramProcess("pelorin-sim-unit", arguments, outputPath) {}
};

// The tests here all write to this one path, so each must read the file before another program is
// started.
std::string OutputPath() { return testsupport::WinRoot() + "/sim-unit.out"; }

}  // namespace

TEST(SimUnitProgram, AnswersARequestAndStopsOnSigterm) {
  const std::string address = AllocateUnitAddress();
  Program program({"--address", address, "--verbose"}, OutputPath());
  ASSERT_TRUE(program.Started());

  // The unit is ready once it answers; ask again until then.
  StreamPeer peer;
  std::optional<unitcodec::AudioDatagram> reply;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Datagrams sent before the program has bound its socket are lost, so each try sends a fresh
  // input and request under a new sequence number. Receive's 100 ms wait paces the tries.
  for (std::uint32_t sequence = 1; !reply && std::chrono::steady_clock::now() < deadline; ++sequence) {
    // The input goes first, because the reply is made from the input the unit already holds for
    // that block.
    peer.Send(address, unitcodec::EncodeAudio(MakeInput(sequence, 0, 16, 2.0f)));
    peer.Send(address, unitcodec::EncodeAudioRequest(MakeRequest(sequence, 16, {0})));
    if (auto datagram = peer.Receive(100ms)) {
      EXPECT_EQ(datagram->sourceAddress, address);
      reply = unitcodec::DecodeAudio(datagram->bytes);
    }
  }
  ASSERT_TRUE(reply);
  // Side 0 of the input is 2 + frame, so frame 1 holds 3, and the unit's default processing
  // negates it.
  EXPECT_FLOAT_EQ(reply->Sample(0, 1), -3.0f);

  program.Signal(SIGTERM);
  // 128 + the signal, after the summary, as the testbed's hosts end when stopped.
  EXPECT_EQ(program.Wait(10s), 128 + SIGTERM);
  // Read after Wait, so the summary written on the way out is in the file.
  const std::string output = testsupport::ReadFile(OutputPath());
  EXPECT_NE(output.find("listening on " + address + ":50000"), std::string::npos) << output;
  EXPECT_NE(output.find("AREQ seq"), std::string::npos) << output;
  EXPECT_NE(output.find("send " + std::string("127.0.0.1:")), std::string::npos) << output;
  EXPECT_NE(output.find("stopped by SIGTERM"), std::string::npos) << output;
}

// A process that paces itself on the unit follows its answers in a file it made; the
// unit busy-polls on the core it is given.
TEST(SimUnitProgram, BusyPollingUnitCountsItsAnswersInTheBoard) {
  const std::string address = AllocateUnitAddress();
  const std::string boardPath = testsupport::WinRoot() + "/answers";
  // The board is created here before the program starts, which is then given the same path and
  // writes its counts there for this process to see.
  AnswerBoard board(boardPath, true);
  ASSERT_TRUE(board.Valid());
  Program program({"--address", address, "--busy-poll", "--core", "0", "--answers-file", boardPath}, OutputPath());
  ASSERT_TRUE(program.Started());
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Once the listening word is set the unit can be reached, so unlike the test above, the loop
  // below sends each request just once and can expect the count to match its sequence exactly.
  while (board.Words().listening.load() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  ASSERT_EQ(board.Words().listening.load(), 1u);
  EXPECT_EQ(board.Words().answered.load(), 0u);

  StreamPeer peer;
  for (std::uint32_t sequence = 1; sequence <= 3; ++sequence) {
    peer.Send(address, unitcodec::EncodeAudio(MakeInput(sequence, 0, 16, 2.0f)));
    peer.Send(address, unitcodec::EncodeAudioRequest(MakeRequest(sequence, 16, {0})));
    const std::optional<PeerDatagram> reply = peer.Receive(10s);
    ASSERT_TRUE(reply) << sequence;
    // The board counts a request once its replies are out, a moment after they arrive.
    const auto counted = std::chrono::steady_clock::now() + 10s;
    while (board.Words().answered.load() < sequence && std::chrono::steady_clock::now() < counted)
      std::this_thread::sleep_for(1ms);
    EXPECT_EQ(board.Words().answered.load(), sequence);
  }

  // Ctrl-C ends it as SIGTERM does, with its own status.
  program.Signal(SIGINT);
  // SIGINT is 2, so the status is 130. The unit handles the signal and ends by itself, which is
  // how the lines checked below come to be printed.
  EXPECT_EQ(program.Wait(10s), 128 + SIGINT);
  const std::string output = testsupport::ReadFile(OutputPath());
  EXPECT_NE(output.find("stopped by SIGINT; received"), std::string::npos) << output;
  EXPECT_NE(output.find("busy polling"), std::string::npos) << output;
  EXPECT_NE(output.find("answered 3 requests"), std::string::npos) << output;
}

// The exit status tells the outcomes apart: 0 for help, 2 for arguments that are refused, 1 for a
// well-formed argument that fails when used, here an answers file that cannot be mapped. Some
// options are refused only for want of another: --name without --advertise, --core without
// --busy-poll.
TEST(SimUnitProgram, HelpAndBadArguments) {
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string says;
  };
  for (const Case& c :
       {Case{{"--help"}, 0, "--drop-every N"}, Case{{"--help"}, 0, "--advertise"},
        Case{{"--help"}, 0, "error (ERRR 1) and no audio"},
        Case{{"--gain", "loud"}, 2, "bad value for --gain: \"loud\" (a finite number)"},
        Case{{"--address", "127.0.0"}, 2, "bad value for --address"},
        Case{{"--address", "255.255.255.255"}, 2, "bad value for --address: \"255.255.255.255\""},
        Case{{"--address", "0.0.0.0"}, 2, "bad value for --address"},
        Case{{"--address", "224.0.0.251"}, 2, "bad value for --address"},
        Case{{"--delay", "17"}, 2, "bad value for --delay: \"17\" (a whole number of blocks from 0 to 16)"},
        Case{{"--answer-after", "-1"},
             2,
             "bad value for --answer-after: \"-1\" (a number of milliseconds from 0 to 1000)"},
        Case{{"--drop-every", "0"}, 2, "bad value for --drop-every"},
        Case{{"--name", "Studio"}, 2, "needs --advertise"}, Case{{"--core", "1"}, 2, "needs --busy-poll"},
        Case{{"--busy-poll", "--core", "-1"}, 2, "bad value for --core: \"-1\""},
        Case{{"--answers-file", "/nonexistent/answers"}, 1, "cannot map the answers file"}}) {
    Program program(c.arguments, OutputPath());
    ASSERT_TRUE(program.Started());
    // No signal is sent, so the program must end by itself. An argument accepted by mistake would
    // leave a unit running, and the 10 s bound keeps that from hanging the test.
    EXPECT_EQ(program.Wait(10s), c.exitCode) << c.arguments[0] << " " << c.says;
    const std::string output = testsupport::ReadFile(OutputPath());
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
  }
}

// The older spellings still work; a unit at one block size and rate answers another
// with the error alone, so a host never hears audio it could take for the unit's.
TEST(SimUnitProgram, OlderSpellingsWorkAndAMismatchIsAnsweredWithTheErrorAlone) {
  const std::string address = AllocateUnitAddress();
  Program program({"--address", address, "--block-size", "256", "--sample-rate", "48000"}, OutputPath());
  ASSERT_TRUE(program.Started());
  StreamPeer peer;
  std::optional<unitcodec::ErrorDatagram> error;
  std::size_t audio = 0;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  for (std::uint32_t sequence = 1; !error && std::chrono::steady_clock::now() < deadline; ++sequence) {
    peer.Send(address, unitcodec::EncodeAudio(MakeInput(sequence, 0, 16, 2.0f)));
    peer.Send(address, unitcodec::EncodeAudioRequest(MakeRequest(sequence, 16, {0})));
    // Reads on until 100 ms pass in silence instead of stopping at the first error, so audio sent
    // beside the error would be counted too.
    while (auto datagram = peer.Receive(100ms)) {
      if (unitcodec::DecodeAudio(datagram->bytes)) ++audio;
      if (auto decoded = unitcodec::DecodeError(datagram->bytes)) error = decoded;
    }
  }
  ASSERT_TRUE(error);
  // Requests of 16 frames meet a unit set to 256, which is code 1; a rate mismatch alone would
  // give 2, and both together 3.
  EXPECT_EQ(error->code, 1);
  EXPECT_EQ(audio, 0u);
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Wait(10s), 128 + SIGTERM);
}
