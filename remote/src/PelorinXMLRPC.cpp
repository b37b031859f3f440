/*
 * Carries out one XML-RPC call to a unit per TCP connection, with no HTTP around it: the XML text
 * and a closing NUL are the whole message. The unit commands at the end all go through Execute,
 * which connects, writes the request, waits for an answer, collects it and has Interpret tell
 * results from faults. Waits may dispatch events, so a process-wide flag admits one call at a
 * time. AbandonCalls marks that call and interrupts its wait; the steps then see the mark and
 * return through Execute. The reason for a failure stays in lastError_, which a later success does
 * not clear.
 */
#include "PelorinXMLRPC.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "PelorinDescription.h"
#include "ReplyNesting.h"
#include "TransferWait.h"
#include "VersionNumber.h"

namespace pelremote {

namespace {

// Process-wide, not per client object: Execute refuses a second call while it is set, and the
// version poll skips its tick.
bool busy = false;
// The call in progress (calls never nest), and whether it was abandoned.
struct CallInProgress {
  wxSocketClient* socket = nullptr;
  bool abandoned = false;
};
CallInProgress personCall;

// Marks a call in progress with the busy flag, and clears both on every way out of it.
class CallScope {
 public:
  explicit CallScope(wxSocketClient* socket) {
    personCall = CallInProgress{socket, false};
    busy = true;
  }
  ~CallScope() {
    // Only the socket is forgotten here. The abandoned mark stays readable after the call has
    // returned, until the next call's constructor resets it.
    personCall.socket = nullptr;
    busy = false;
  }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;
};

// Looks at the first element child only, past text and comments; another name there gives null,
// not a search further on. Null in gives null out, so lookups can be chained without checks
// between them.
wxXmlNode* FirstChildNamed(wxXmlNode* node, const char* name = nullptr) {
  if (!node) return nullptr;
  wxXmlNode* child = node->GetChildren();
  while (child && child->GetType() != wxXML_ELEMENT_NODE) child = child->GetNext();
  if (!child || (name && child->GetName() != name)) return nullptr;
  return child;
}

wxXmlNode* NextSiblingNamed(wxXmlNode* node, const char* name = nullptr) {
  if (!node) return nullptr;
  wxXmlNode* next = node->GetNext();
  while (next && next->GetType() != wxXML_ELEMENT_NODE) next = next->GetNext();
  if (!next || (name && next->GetName() != name)) return nullptr;
  return next;
}

// An empty element such as <string/> has no child node and gives an empty string, as a null
// element does.
wxString ElementText(wxXmlNode* element) {
  wxXmlNode* child = element ? element->GetChildren() : nullptr;
  if (child && (child->GetType() == wxXML_TEXT_NODE || child->GetType() == wxXML_CDATA_SECTION_NODE))
    return child->GetContent();
  return wxString();
}

// The node belongs to nobody until AddChild or SetRoot hands it to a tree, which then deletes it.
wxXmlNode* Element(const char* name) { return new wxXmlNode(wxXML_ELEMENT_NODE, name); }

wxXmlNode* ElementWithText(const char* name, const wxString& text) {
  wxXmlNode* node = Element(name);
  node->AddChild(new wxXmlNode(wxXML_TEXT_NODE, wxString(), text));
  return node;
}

// Reads the values that stand side by side in the first param. A value without a known type
// element still adds an empty string, so later values keep their index, but makes the answer
// false: <value><int>5</int></value><value>x</value> gives "5", "" and false.
bool ParseParams(wxXmlNode* params, wxArrayString& values) {
  wxXmlNode* value = FirstChildNamed(FirstChildNamed(params, "param"), "value");
  if (!value) return false;
  bool typed = true;
  for (; value; value = NextSiblingNamed(value, "value")) {
    wxXmlNode* inner = FirstChildNamed(value);
    if (inner && (inner->GetName() == "string" || inner->GetName() == "int" || inner->GetName() == "boolean")) {
      values.Add(ElementText(inner));
    } else {
      values.Add(wxString());
      typed = false;
    }
  }
  return typed;
}

}  // namespace

PelorinXMLRPC::Timing& PelorinXMLRPC::Timeouts() {
  static Timing timing;
  return timing;
}

bool PelorinXMLRPC::Busy() { return busy; }

void PelorinXMLRPC::AbandonCalls() {
  if (!personCall.socket) return;
  // Marked before the wait is interrupted, so that the step that wakes up finds the mark and does
  // not take the wait for an ordinary one.
  personCall.abandoned = true;
  personCall.socket->InterruptWait();
}

bool PelorinXMLRPC::Abandoned() const { return personCall.abandoned; }

wxString PelorinXMLRPC::GetLastErrorForPerson() const {
  static const struct {
    const char* error;
    const char* words;
  } known[] = {
      {"PelorinXMLRPC: Open failed",
       "Pelorin could not be reached. Check that it is switched on and on the same network as this computer."},
      {"PelorinXMLRPC: XMLRPC already running", "Another request to Pelorin is still running. Try again when it ends."},
      {"PelorinXMLRPC: failed to send command", "The request could not be sent to Pelorin."},
      {"no response", "Pelorin did not answer."},
      {"PelorinXMLRPC: error reading response", "Pelorin's answer was cut off."},
      {"PelorinXMLRPC: unrecognizable response", "Pelorin's answer could not be understood."},
      {"PelorinXMLRPC: could not parse response", "Pelorin's answer could not be understood."},
  };
  for (const auto& k : known)
    if (lastError_ == k.error) return wxGetTranslation(k.words);
  // Socket errors and the unit's own fault texts are said as they are.
  return lastError_;
}

// The constant false lets a caller record the reason and leave in one statement.
bool PelorinXMLRPC::Fail(const wxString& text) {
  lastError_ = wxGetTranslation(text);
  return false;
}

wxCharBuffer PelorinXMLRPC::BuildRequest(const wxString& method, const XmlRpcParams& params) {
  wxXmlDocument document;
  document.SetVersion("1.0");
  document.SetFileEncoding("utf-8");
  wxXmlNode* root = Element("methodCall");
  document.SetRoot(root);
  // Built in document order: the wire order is what the unit reads.
  root->AddChild(ElementWithText("methodName", method));
  // A method without arguments is sent with no params element at all.
  if (!params.empty()) {
    wxXmlNode* paramsNode = Element("params");
    root->AddChild(paramsNode);
    for (const XmlRpcParam& p : params) {
      wxXmlNode* param = Element("param");
      wxXmlNode* value = Element("value");
      paramsNode->AddChild(param);
      param->AddChild(value);
      if (p.isString)
        value->AddChild(ElementWithText("string", p.text));
      else
        value->AddChild(ElementWithText("int", wxString::Format("%d", static_cast<int>(p.number))));
    }
  }
  wxMemoryOutputStream out;
  if (!document.Save(out, 1)) return wxCharBuffer();
  const std::size_t size = out.GetSize();
  // The buffer holds one byte more than size, a closing NUL, which Execute sends along. An empty
  // buffer, returned above when saving fails, is what Execute takes as failure.
  wxCharBuffer bytes(size);
  out.CopyTo(bytes.data(), size);
  return bytes;
}

bool PelorinXMLRPC::Connect(wxSocketClient& socket, const wxString& host) {
  wxIPV4address address;
  // No unit selected: nothing to connect to (the toolkit treats an empty name as a fault).
  if (host.empty() || !address.Hostname(host)) return false;
  address.Service(kControlPort);
  // A connection refused at once (no route, a multicast or broadcast address) leaves no
  // socket to wait on: the toolkit would stop at its check.
  if (!socket.Connect(address, false) && socket.LastError() != wxSOCKET_WOULDBLOCK) return false;
  // Waits in steps of one second, so connectWaits is the limit in seconds and an abandoned call is
  // noticed between steps. A step also ends early when the connection fails, hence the IsConnected
  // test below.
  for (int i = 0; i < Timeouts().connectWaits && !Abandoned(); ++i) {
    if (socket.WaitOnConnect(1, 0)) break;
  }
  if (Abandoned() || !socket.IsConnected()) return false;
  // This computer's own address on the connection that reached the unit; a failed connect leaves
  // the former one.
  socket.GetLocal(local_);
  return true;
}

// Collects blocks until one ends in a NUL, which closes the reply and is not kept: the five bytes
// "<a/>" and NUL add four. A connection that ends before the NUL makes the reply a failure,
// however much has arrived.
bool PelorinXMLRPC::ReadReply(wxSocketClient& socket, std::string& reply) {
  const TransferWait wait(Timeouts().replyLimit);
  const std::chrono::milliseconds silence = std::chrono::seconds(Timeouts().ioTimeoutSeconds);
  char block[1024];
  for (;;) {
    // Each wait is the socket's time-out, cut short by what is left of the reply's limit.
    if (wait.ForRead(socket, silence) != TransferWait::Outcome::kReady || Abandoned()) return false;
    socket.Read(block, sizeof block);
    const std::size_t count = socket.LastCount();
    if (socket.Error() || count == 0) return false;
    if (block[count - 1] == '\0') {
      reply.append(block, std::strlen(block));
      return reply.size() <= kMaxReplyBytes;
    }
    // The size is tested after each block, so the text never grows more than one block beyond the
    // limit before it is refused.
    reply.append(block, count);
    if (reply.size() > kMaxReplyBytes) return false;
  }
}

// Kept apart from ReadReply so that the time the unit spends on the command counts against
// responseWaitSeconds and not against the reply's own limit.
bool PelorinXMLRPC::WaitForReply(wxSocketClient& socket) {
  return socket.WaitForRead(Timeouts().responseWaitSeconds, 0) && !Abandoned();
}

bool PelorinXMLRPC::Execute(const wxString& host, const wxString& method, const XmlRpcParams& params, wxString* result1,
                            wxString* result2) {
  // Must come before the scope below, which would overwrite the running call's socket and clear
  // its busy flag on the way out.
  if (busy) return Fail("PelorinXMLRPC: XMLRPC already running");
  // Destroyed on every way out, which closes the connection.
  std::unique_ptr<wxSocketClient, void (*)(wxSocketClient*)> socket(new wxSocketClient(wxSOCKET_NONE),
                                                                    [](wxSocketClient* s) { s->Destroy(); });
  // Declared after the socket and so destroyed before it: AbandonCalls can never reach a socket
  // already given up.
  CallScope scope(socket.get());
  if (!Connect(*socket, host)) return Fail("PelorinXMLRPC: Open failed");

  const wxCharBuffer request = BuildRequest(method, params);
  if (request.length() == 0) return Fail("PelorinXMLRPC: failed to send command");

  socket->SetTimeout(Timeouts().ioTimeoutSeconds);
  // The write must go out whole, and without dispatching events meanwhile.
  socket->SetFlags(wxSOCKET_BLOCK | wxSOCKET_WAITALL);
  // One more than the text, for the closing NUL.
  const std::size_t total = request.length() + 1;
  socket->Write(request.data(), total);
  if (socket->Error()) {
    const int code = static_cast<int>(socket->LastError());
    return Fail(wxString::Format(wxGetTranslation("Socket error: %d (0x%x)"), code, code));
  }
  if (socket->LastCount() < total) {
    lastError_ = "write failed";
    return false;
  }

  // With WAITALL still set, a read would hold out for a full block, and a short reply would sit
  // there until the time-out.
  socket->SetFlags(wxSOCKET_NONE);
  if (!WaitForReply(*socket)) return Fail("no response");

  std::string reply;
  if (!ReadReply(*socket, reply)) return Fail("PelorinXMLRPC: error reading response");

  bool parsed = false;
  bool fault = false;
  // Each early return in Interpret leaves parsed false, which becomes the general message below. A
  // fault that was understood keeps the unit's own text in lastError_ and still makes the call
  // fail.
  Interpret(reply, parsed, fault, result1, result2);
  if (!parsed) Fail("PelorinXMLRPC: could not parse response");
  return parsed && !fault;
}

void PelorinXMLRPC::Interpret(const std::string& reply, bool& parsed, bool& fault, wxString* result1,
                              wxString* result2) {
  // Checked on the raw text, before the parser builds a tree from it.
  if (!ReplyNestingWithin(reply, kMaxReplyDepth)) return;
  wxXmlDocument document;
  wxMemoryInputStream in(reply.data(), reply.size());
  {
    wxLogNull quiet;  // a broken reply is reported as ours, not as the parser's
    if (!document.Load(in, "UTF-8")) return;
  }
  wxXmlNode* root = document.GetRoot();
  if (!root || root->GetName() != "methodResponse") return;
  wxXmlNode* first = FirstChildNamed(root);
  // An empty methodResponse is a success that carries no values; the results stay as the caller
  // set them.
  if (!first) {
    parsed = true;
    return;
  }
  if (first->GetName() == "fault") {
    fault = true;
    parsed = ParseFault(first);
    return;
  }
  if (first->GetName() == "params") {
    wxArrayString values;
    const bool typed = ParseParams(first, values);
    // Types matter only to a caller that wants a result; without result1 any params will do. A
    // second value that is missing is no error: result2 just stays untouched.
    parsed = result1 ? typed : true;
    if (result1 && values.size() >= 1) *result1 = values[0];
    if (result2 && values.size() >= 2) *result2 = values[1];
  }
}

// Goes by position: the second member of the struct must be the faultString, with its name before
// its value. Anything else, or an empty text, counts as a reply that could not be parsed.
bool PelorinXMLRPC::ParseFault(wxXmlNode* fault) {
  wxXmlNode* member = FirstChildNamed(FirstChildNamed(FirstChildNamed(fault, "value"), "struct"), "member");
  wxXmlNode* second = NextSiblingNamed(member, "member");
  wxXmlNode* name = FirstChildNamed(second, "name");
  if (!name || ElementText(name) != "faultString") return false;
  wxXmlNode* text = FirstChildNamed(NextSiblingNamed(name, "value"), "string");
  if (!text) return false;
  lastError_ = ElementText(text);
  return !lastError_.empty();
}

bool PelorinXMLRPC::IsUtilityMode(const wxString& host, bool& flag) {
  wxString r1;
  const bool ok = Execute(host, "Pelorin::IsUtilityMode", {}, &r1, nullptr);
  // Any answer but "0" sets the flag, and so does the empty text left by a call that got none: the
  // flag means something only when the result is true.
  flag = r1 != "0";
  return ok;
}

bool PelorinXMLRPC::GetVersionInfo(const wxString& host, wxString& version, wxString& model) {
  return Execute(host, "Pelorin::GetVersionInfo", {}, &version, &model);
}

// True says that the unit replied without a fault; whatever values the reply holds are dropped.
bool PelorinXMLRPC::RunUtility(const wxString& host, const wxString& command, const wxString& status) {
  return Execute(host, "Pelorin::RunUtility", {XmlRpcParam(command), XmlRpcParam(status)}, nullptr, nullptr);
}

bool PelorinXMLRPC::MountShare(const PelorinDescription& unit, const wxString& sharePath, const wxString& options,
                               const wxString& volumeLabel, wxString& drive) {
  XmlRpcParams params{XmlRpcParam(sharePath), XmlRpcParam(options)};
  // Units after 1.8.20081231 take the volume label; compared as numbers, field by field.
  if (CompareVersions(unit.GetVersion().ToStdString(), "1.8.20081231") > 0) params.emplace_back(volumeLabel);
  return Execute(unit.GetHost(), "Pelorin::MountShare", params, &drive, nullptr);
}

bool PelorinXMLRPC::UnmountShare(const wxString& host, const wxString& share, bool& flag) {
  wxString r1;
  const bool ok = Execute(host, "Pelorin::UnmountShare", {XmlRpcParam(share)}, &r1, nullptr);
  // Here only "1" sets the flag, so a failed call leaves it false; the result tells that apart
  // from a refusal by the unit.
  flag = r1 == "1";
  return ok;
}

// Asks the unit, not this computer, about the share; false with a false flag means no usable
// answer, not an idle share.
bool PelorinXMLRPC::ShareInUse(const wxString& host, const wxString& share, bool& flag) {
  wxString r1;
  const bool ok = Execute(host, "Pelorin::ShareInUse", {XmlRpcParam(share)}, &r1, nullptr);
  flag = r1 == "1";
  return ok;
}

}  // namespace pelremote
