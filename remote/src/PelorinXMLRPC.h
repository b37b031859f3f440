#pragma once
// The client of a unit's control service (TCP 52000): one XML-RPC call per
// connection, each document ended by a NUL byte. Calls block the GUI thread while the
// socket layer keeps dispatching events. A call holds one process-wide busy flag that
// refuses another call started from inside its wait. The unit list's background polls are
// made apart (VersionCalls, with this class's request and reading of the reply): they
// neither take nor heed that flag, wait briefly and can be given up, so a silent unit
// never stands between a person and another unit, nor holds up a close.
#include <wx/socket.h>
#include <wx/string.h>

#include <chrono>
#include <cstddef>

#include "XmlRpcParam.h"

class wxXmlNode;

namespace pelremote {

class PelorinDescription;

class PelorinXMLRPC {
 public:
  // Waits of the call; tests may shorten them. A call therefore ends after at most
  // connectWaits seconds, the write's time-out, responseWaitSeconds and replyLimit.
  struct Timing {
    int connectWaits = 10;      // one-second waits for the connection
    long ioTimeoutSeconds = 5;  // the socket time-out for the write and each read
    long responseWaitSeconds = 120;
    // The whole reply, from its first byte: a peer that drips bytes must not hold the
    // call (and the GUI thread's nested waits) for ever.
    std::chrono::milliseconds replyLimit{60'000};
    // A version poll's whole call, from its connection to the reply's end: a poll is
    // repeated anyway, so a unit is not waited for long.
    std::chrono::milliseconds pollWait{3'000};
  };
  static Timing& Timeouts();
  // A reply longer than this is refused: a peer must not make memory grow without end.
  static constexpr std::size_t kMaxReplyBytes = 1 << 20;
  // Replies nested deeper are refused before a tree is built: the toolkit frees its
  // tree by recursion. The protocol's documents need seven levels.
  static constexpr int kMaxReplyDepth = 64;
  static constexpr unsigned short kControlPort = 52000;

  bool Execute(const wxString& host, const wxString& method, const XmlRpcParams& params, wxString* result1,
               wxString* result2);

  bool IsUtilityMode(const wxString& host, bool& flag);
  bool GetVersionInfo(const wxString& host, wxString& version, wxString& model);
  bool RunUtility(const wxString& host, const wxString& command, const wxString& status);
  bool MountShare(const PelorinDescription& unit, const wxString& sharePath, const wxString& options,
                  const wxString& volumeLabel, wxString& drive);
  bool UnmountShare(const wxString& host, const wxString& share, bool& flag);
  bool ShareInUse(const wxString& host, const wxString& share, bool& flag);

  const wxString& GetLastError() const { return lastError_; }
  // The last error as a person reads it: what happened between this computer and the
  // unit, without the client's own name.
  wxString GetLastErrorForPerson() const;
  wxIPV4address GetLocalAddress() const { return local_; }
  // True while a call is in progress (the unit list's polls do not count).
  static bool Busy();
  // Ends the call in progress at its next wait (it fails as unanswered). Called from inside
  // the call's wait, e.g. by a close.
  static void AbandonCalls();

  // The request's bytes without the NUL, as they go on the wire.
  static wxCharBuffer BuildRequest(const wxString& method, const XmlRpcParams& params);
  // Reads a reply's bytes (without the NUL) as a call does: parsed when they are a
  // method response the call understands, fault when the unit answered with a fault
  // (its text then in GetLastError), the first two values into the results given.
  void Interpret(const std::string& reply, bool& parsed, bool& fault, wxString* result1, wxString* result2);

 private:
  bool Connect(wxSocketClient& socket, const wxString& host);
  bool WaitForReply(wxSocketClient& socket);
  bool Abandoned() const;
  bool Fail(const wxString& text);
  bool ReadReply(wxSocketClient& socket, std::string& reply);
  bool ParseFault(wxXmlNode* fault);

  wxString lastError_;
  wxIPV4address local_;
};

}  // namespace pelremote
