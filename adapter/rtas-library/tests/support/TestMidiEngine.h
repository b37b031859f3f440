/*
 * The constructor fills the client's table of function pointers, and each function finds its test
 * object through the client pointer and passes its arguments to Note. A test hands the object over
 * as an ordinary client, sets answers by operation name and then compares the recorded lines.
 */
#pragma once
// An engine MIDI client for library tests: every operation recorded as a line of text, each
// answering the status a test sets for it (0 by default).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host_abi.h"

struct TestMidiEngine : SMidiEngineClient {
  std::vector<std::string> calls;
  std::map<std::string, std::int16_t> answers;

  // Value-initialising the base keeps any member that the body does not assign from holding an
  // indeterminate value.
  TestMidiEngine() : SMidiEngineClient{} {
    // The functions capture nothing, which lets them convert to plain function pointers; their
    // only way to the test's state is the client argument.
    registerRtasBufferedNode = [](SMidiEngineClient* c, std::int32_t ch, const char* name, std::int32_t flags,
                                  std::intptr_t buffer) {
      return Of(c)->Note("rtasBuffered", ch, name, flags, buffer);
    };
    // Of the two trailing values only the first is recorded; the last has no name and is dropped.
    registerOtherBufferedNode = [](SMidiEngineClient* c, std::int32_t ch, const char* name, std::int32_t flags,
                                   std::intptr_t second,
                                   std::intptr_t) { return Of(c)->Note("otherBuffered", ch, name, flags, second); };
    // The delivery callback is not recorded, so a test cannot tell from the line which one was
    // passed.
    registerDirectNode = [](SMidiEngineClient* c, std::int32_t ch, const char* name, std::int32_t flags,
                            std::intptr_t reference,
                            MidiDeliveryCallback) { return Of(c)->Note("direct", ch, name, flags, reference); };
    // Operations without a channel record -1 and an empty name, so every line has the same five
    // parts: flags of 3 give "rtasBufferedAll -1 '' 3 0".
    registerRtasBufferedAllNode = [](SMidiEngineClient* c, std::int32_t flags) {
      return Of(c)->Note("rtasBufferedAll", -1, "", flags, 0);
    };
    registerOtherBufferedAllNode = [](SMidiEngineClient* c, std::int32_t flags, std::intptr_t second, std::intptr_t) {
      return Of(c)->Note("otherBufferedAll", -1, "", flags, second);
    };
    registerDirectAllNode = [](SMidiEngineClient* c, std::int32_t flags, std::intptr_t reference,
                               MidiDeliveryCallback) { return Of(c)->Note("directAll", -1, "", flags, reference); };
    unregisterBufferedNode = [](SMidiEngineClient* c, std::int32_t ch) {
      return Of(c)->Note("unregisterBuffered", ch, "", 0, 0);
    };
    unregisterDirectNode = [](SMidiEngineClient* c, std::int32_t ch) {
      return Of(c)->Note("unregisterDirect", ch, "", 0, 0);
    };
    operation9 = [](SMidiEngineClient* c, std::intptr_t a, std::intptr_t b) {
      return Of(c)->Note("op9", -1, "", a, b);
    };
    renameBufferedNode = [](SMidiEngineClient* c, std::int32_t ch, const char* name) {
      return Of(c)->Note("renameBuffered", ch, name, 0, 0);
    };
    operation11 = [](SMidiEngineClient* c, std::intptr_t a) { return Of(c)->Note("op11", -1, "", a, 0); };
    operation12 = [](SMidiEngineClient* c, std::intptr_t a, std::intptr_t b) {
      return Of(c)->Note("op12", -1, "", a, b);
    };
    operation13 = [](SMidiEngineClient* c, std::intptr_t a) { return Of(c)->Note("op13", -1, "", a, 0); };
    // The recorded word, not the member name, is the key for answers: a status for this operation
    // is set under "second".
    setSecondValue = [](SMidiEngineClient* c, std::int32_t ch, std::intptr_t v) {
      return Of(c)->Note("second", ch, "", v, 0);
    };
    enableBufferedNode = [](SMidiEngineClient* c, std::int32_t ch, std::uint8_t on) {
      return Of(c)->Note("enableBuffered", ch, "", on, 0);
    };
    enableDirectNode = [](SMidiEngineClient* c, std::int32_t ch, std::uint8_t on) {
      return Of(c)->Note("enableDirect", ch, "", on, 0);
    };
    operation17 = [](SMidiEngineClient* c, std::intptr_t a) { return Of(c)->Note("op17", -1, "", a, 0); };
    operation18 = [](SMidiEngineClient* c, std::intptr_t a, std::intptr_t b, std::intptr_t) {
      return Of(c)->Note("op18", -1, "", a, b);
    };
    renameDirectNode = [](SMidiEngineClient* c, std::int32_t ch, const char* name) {
      return Of(c)->Note("renameDirect", ch, name, 0, 0);
    };
    // Every descriptor word gets its own value: entry 3 holds 103 and 203, so a test can tell both
    // the entry and the word it was given.
    for (std::uintptr_t e = 0; e < 18; ++e) {
      bufferDescriptors[e][0] = 100 + e;
      bufferDescriptors[e][1] = 200 + e;
    }
  }

  // The cast holds only for clients that really are TestMidiEngine objects, as the base pointer
  // carries no check.
  static TestMidiEngine* Of(SMidiEngineClient* c) { return static_cast<TestMidiEngine*>(c); }
  // A call of "direct" on channel 2 named In with values 1 and 0 is recorded as "direct 2 'In' 1
  // 0"; a null name is written as an empty one. The line is added whatever the answer, so refused
  // operations appear as well.
  std::int16_t Note(const char* op, std::int32_t channel, const char* name, std::intptr_t a, std::intptr_t b) {
    calls.push_back(std::string(op) + " " + std::to_string(channel) + " '" + (name ? name : "") + "' " +
                    std::to_string(a) + " " + std::to_string(b));
    // Using find leaves the map as the test filled it, where indexing would add an entry for each
    // operation called.
    auto found = answers.find(op);
    return found == answers.end() ? 0 : found->second;
  }
};
