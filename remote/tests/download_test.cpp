// Downloads from the stand-in web server, and how they are saved.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/log.h>
#include <wx/progdlg.h>
#include <wx/socket.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DownloadFolder.h"
#include "HTTPFetch.h"
#include "HttpResponseReader.h"
#include "Prompts.h"
#include "http/HttpServer.h"
#include "support/LogTextRecorder.h"
#include "support/WxTestSupport.h"
#include "test_support.h"
#include "testing/ProgressWatch.h"

using namespace pelremote;
using simhttp::HttpServer;
using simhttp::Response;
namespace fs = std::filesystem;

namespace {

// The second log line that a failed download leaves after its specific cause. Comparisons cover
// the whole text, so the two spaces between the sentences matter too.
const char kWebsite[] = "The website could not be contacted.  Please check your network cables and try again.";

// Leaves every other field of the response at its default. Cases that need another status, reason
// or announced length change the returned object afterwards, so the length sent can differ from
// the body's real size.
Response Body(const std::string& body, std::vector<std::pair<std::string, std::string>> headers = {}) {
  Response r;
  r.body = body;
  r.headers = std::move(headers);
  return r;
}

// Puts a fresh server under each test and swaps three process-wide things for recording ones: the
// prompts, the active log target and the time limits. Tests then read asked_ and log_ to see what
// the user would have been shown, and steer the answers through replace_ and chosen_.
class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    remotetest::StartConsoleToolkit();
    // The limits are shared by all fetchers in the process, so a test that shortens one must not
    // leak it. They are therefore reset both here and in TearDown.
    HTTPFetch::Timeouts() = {};
    ASSERT_TRUE(server_.Started());
    saved_ = Prompts::Current();
    // The lambdas capture this, so they must not outlive the fixture; TearDown puts the saved
    // prompts back. Each call is recorded as caption, bar, text, although the text comes first
    // among the parameters.
    Prompts::Current().askYesNo = [this](wxWindow*, const wxString& text, const wxString& caption) {
      asked_.push_back(caption + "|" + text);
      return replace_;
    };
    // An empty chosen_ stands for a user who cancels the chooser.
    Prompts::Current().chooseSaveFile = [this](wxWindow*, const wxString& title, const wxString& folder,
                                               const wxString& file, const wxString& extension) {
      asked_.push_back(title + "|" + folder + "|" + file + "|" + extension);
      return chosen_;
    };
    Prompts::Current().message = [this](const MessageRequest& request) {
      asked_.push_back(request.caption + "|" + request.text);
      return wxID_OK;
    };
    // The log target is a member of the fixture, so the earlier target has to be active again
    // before log_ is destroyed. SetActiveTarget returns that earlier target without deleting it.
    previous_ = wxLog::SetActiveTarget(&log_);
    // Kept without a trailing separator, because the SaveAs tests check that the separator gets
    // added.
    folder_ = testsupport::WinRoot() + "/saved";
    fs::create_directories(folder_);
  }
  void TearDown() override {
    HTTPFetch::Timeouts() = {};
    // Tests that point TMPDIR elsewhere expect the private folder beneath the new place, so one
    // made by this test must not stay behind.
    DownloadFolder::Remove();
    wxLog::SetActiveTarget(previous_);
    Prompts::Current() = saved_;
  }
  // Serves body under path and downloads it.
  bool Fetch(HTTPFetch& fetch, const std::string& path, Response response) {
    // The server is told the path alone, while the request keeps its query:
    // "/fix?id=12&file=fix.zip" is served as "/fix". Without a '?', find gives npos and substr
    // returns the whole path.
    server_.Serve(path.substr(0, path.find('?')), std::move(response));
    return fetch.Get(server_.Url(path), "", "", false);
  }

  HttpServer server_{"127.0.0.1"};
  Prompts saved_;
  // Everything the user was asked or told, in order. Tests clear it between cases, since it
  // otherwise grows over the whole test.
  std::vector<wxString> asked_;
  bool replace_ = true;
  wxString chosen_;
  remotetest::LogTextRecorder log_;
  wxLog* previous_ = nullptr;
  std::string folder_;
};

// One download and what must follow from it: the result of Get, the bytes that can be saved and
// the exact log lines.
struct GetCase {
  const char* name;
  std::string scheme;  // what replaces "http" in the server's URL
  Response response;
  bool ok;
  std::string saved;              // what the body holds after the download
  std::vector<std::string> logs;  // "%u" stands for the URL
};

// Runs each response through Get and then tries to save, so that a failure is checked twice: by
// the log, and by there being nothing to write.
TEST_F(DownloadTest, GetAcceptsOnlyAWholeBody) {
  Response empty = Body("");
  Response unsized = Body("no length given");
  // With no length announced, the end of the connection is the only sign that the body is
  // complete, so this download succeeds.
  unsized.contentLength = Response::kNoLength;
  Response cut = Body("only part");
  // Nine bytes are sent where 100 are announced. The early end of the connection must count as a
  // failure, not as a short file.
  cut.contentLength = 100;
  Response longer = Body("abcdef");
  // Six bytes are sent under a length of 3, so the saved file must be "abc" and the rest is
  // ignored.
  longer.contentLength = 3;
  Response huge = Body("x");
  // The body is a single byte, so the "file too large" message can only come from the announced
  // length. It also exceeds the largest signed 32-bit value, 2147483647, so a narrower type could
  // not hold it.
  huge.contentLength = 3'000'000'000LL;
  Response missing = Body("gone");
  missing.status = 404;
  missing.reason = "Not Found";
  Response broken = Body("broken");
  broken.status = 500;
  broken.reason = "Internal Server Error";
  // The value alone is as long as the cap, so the field name and the status line push the head
  // past it whatever the constant is set to.
  Response bigHead = Body("x", {{"X-Big", std::string(HttpResponseReader::kMaxHeadBytes, 'b')}});
  // Adds a second length of 400 to a body of 4 bytes. Neither may be picked: the head is rejected
  // as a whole.
  Response twoLengths = Body("abcd", {{"Content-Length", "400"}});
  Response moved = Body("<html>moved</html>", {{"Location", "http://127.0.0.1/elsewhere"}});
  moved.status = 302;
  moved.reason = "Found";

  // Failures after contact log a cause and then kWebsite; refused schemes log a single line, as no
  // site was contacted. A bad status gives 0x6, a head that cannot be accepted gives 0x2, and
  // trouble with the body is described in words.
  const std::vector<GetCase> cases = {
      {"whole body", "http", Body("<install-data/>"), true, "<install-data/>", {}},
      {"forvane link over HTTP", "forvane", Body("doc"), true, "doc", {}},
      {"no length: read to the end", "http", unsized, true, "no length given", {}},
      {"stops at the length", "http", longer, true, "abc", {}},
      {"length 0", "http", empty, false, "", {"Download of '%u' failed - empty file", kWebsite}},
      {"body shorter than its length", "http", cut, false, "", {"Download of '%u' failed - incomplete file", kWebsite}},
      {"oversized", "http", huge, false, "", {"Download of '%u' failed - file too large", kWebsite}},
      {"404", "http", missing, false, "", {"Download of '%u' failed (0x6)", kWebsite}},
      {"500", "http", broken, false, "", {"Download of '%u' failed (0x6)", kWebsite}},
      {"a redirect's body is not the file", "http", moved, false, "", {"Download of '%u' failed (0x6)", kWebsite}},
      {"a head beyond the cap", "http", bigHead, false, "", {"Download of '%u' failed (0x2)", kWebsite}},
      {"two lengths that disagree", "http", twoLengths, false, "", {"Download of '%u' failed (0x2)", kWebsite}},
      {"https is refused",
       "https",
       Body("x"),
       false,
       "",
       {"Cannot download '%u': only http addresses can be fetched."}},
      {"ftp is refused", "ftp", Body("x"), false, "", {"Cannot download '%u': only http addresses can be fetched."}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.texts.clear();
    // A path of its own for each case keeps one response from standing in for another.
    const std::string path = "/case" + std::to_string(n++);
    server_.Serve(path, c.response);
    const std::string url = c.scheme + server_.Url(path).substr(4);
    const std::size_t before = server_.Requests().size();
    HTTPFetch fetch;
    EXPECT_EQ(fetch.Get(url, "", "", false), c.ok);
    EXPECT_EQ(log_.texts.size(), c.logs.size());
    // Bounded by both sizes, so a wrong number of log lines is reported by the check above rather
    // than by reading past the end.
    for (std::size_t i = 0; i < c.logs.size() && i < log_.texts.size(); ++i) {
      wxString expected(c.logs[i]);
      expected.Replace("%u", url);
      EXPECT_EQ(log_.texts[i], expected);
    }
    // A refused scheme must be turned away before any connection is made. The others cost exactly
    // one request, which also shows that a failure is not retried.
    const bool refused = c.scheme != "http" && c.scheme != "forvane";
    EXPECT_EQ(server_.Requests().size(), before + (refused ? 0 : 1));
    // Only a good download leaves a body to save.
    asked_.clear();
    const wxString saved = fetch.SaveToTempFile("", false);
    EXPECT_EQ(testsupport::ReadFile(saved.ToStdString()), c.saved);
    // Saving after a failed download tells the user that there is no data; saving after a good one
    // asks nothing.
    EXPECT_EQ(asked_, c.ok ? std::vector<wxString>{}
                           : std::vector<wxString>{"Forvane|No data could be retrieved.  If this problem persists, "
                                                   "please contact Oramel Research."});
  }
}

// The store's window keeps one fetcher for all its downloads: a failed one must not
// spoil the next.
TEST_F(DownloadTest, OneFetcherDownloadsAgainAfterAFailure) {
  Response missing = Body("gone");
  missing.status = 404;
  missing.reason = "Not Found";
  HTTPFetch fetch;
  EXPECT_FALSE(Fetch(fetch, "/missing", missing));
  EXPECT_TRUE(Fetch(fetch, "/present", Body("here")));
  EXPECT_EQ(testsupport::ReadFile(fetch.SaveToTempFile("", false).ToStdString()), "here");
  // Failing again after a success covers the other direction: the fetcher now holds a finished
  // body, and that must not turn a 404 into a success.
  EXPECT_FALSE(Fetch(fetch, "/missing", missing));
  EXPECT_TRUE(Fetch(fetch, "/present", Body("again")));
}

TEST_F(DownloadTest, NothingListening) {
  // Port 1 (tcpmux) has no listener on a loopback address.
  const std::string url = "http://127.0.0.1:1/doc";
  HTTPFetch fetch;
  EXPECT_FALSE(fetch.Get(url, "", "", false));
  // A refused connection is logged as 0x3, distinct from the 0x6 of a bad status and the 0x2 of a
  // bad head.
  EXPECT_EQ(log_.texts, (std::vector<wxString>{"Download of '" + url + "' failed (0x3)", kWebsite}));
}

TEST_F(DownloadTest, RequestCarriesTheQueryTheHeaderAndTheCredentials) {
  struct Case {
    const char* name;
    // userInfo goes into the URL as it stands and so carries its own '@'; user and password are
    // the arguments of Get.
    std::string userInfo, user, password;
    std::string authorization;
  } cases[] = {
      {"none", "", "", "", ""},
      {"from the arguments", "", "u", "p", "Basic dTpw"},
      {"the URL's win", "ann:s%3Acret@", "u", "p", "Basic YW5uOnM6Y3JldA=="},
      {"no user, no password", "", "", "p", ""},
  };
  // Registered without the query, which the server still records as part of the request's target.
  server_.Serve("/fix", Body("fixer"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HTTPFetch fetch;
    const std::string url = "http://" + c.userInfo + server_.Url("/fix?id=12&file=fix.zip").substr(7);
    ASSERT_TRUE(fetch.Get(url, c.user, c.password, false));
    const auto request = server_.Requests().back();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/fix?id=12&file=fix.zip");
    EXPECT_EQ(request.Header("Content-type"), "text/html; charset=utf-8");
    // The value is the Base64 form of user, colon, password: "u:p" gives "dTpw". Credentials in
    // the URL are percent-decoded first, so %3A is encoded as a plain colon. A password without a
    // user sends no header at all, which reads here as an empty string.
    EXPECT_EQ(request.Header("Authorization"), c.authorization);
    // The Host header holds address and port alone; credentials from the URL must not show up in
    // it.
    EXPECT_EQ(request.Header("Host"), server_.Address() + ":" + std::to_string(server_.Port()));
  }
}

TEST_F(DownloadTest, ANulInAHeaderLineIsOnlyAByte) {
  using namespace std::string_literals;
  // The s suffix keeps all three characters of "a\0b"; a plain literal would end at the NUL. The
  // line comes before Content-Type, so a reader that stopped there would lose the type checked
  // below.
  server_.Serve("/nul", Body("body", {{"X-A", "a\0b"s}, {"Content-Type", "text/plain"}}));
  const std::string url = server_.Url("/nul");
  // The download runs on a helper thread, so that a reader that never comes back fails
  // the test instead of hanging it; such a thread and its objects are then left behind.
  struct Run {
    HTTPFetch fetch;
    std::promise<bool> done;
  };
  // The thread's lambda holds a second reference, so the fetcher and the promise stay alive if the
  // test returns while the thread is still running.
  auto run = std::make_shared<Run>();
  std::future<bool> result = run->done.get_future();
  // Sockets are set up on the main thread only.
  if (!wxSocketBase::IsInitialized()) {
    ASSERT_TRUE(wxSocketBase::Initialize());
  }
  std::thread helper([run, url] { run->done.set_value(run->fetch.Get(url, "", "", false)); });
  // Detaching has to come before FAIL, which returns from the test: destroying a thread that is
  // still joinable ends the whole program.
  if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    helper.detach();
    FAIL() << "the download did not come back";
  }
  // Joined before the fetcher is used here, so the two threads never touch it at the same time.
  helper.join();
  EXPECT_TRUE(result.get());
  // The fields after the line still count: the type, and the length that ends the body.
  EXPECT_EQ(run->fetch.GetContentType(), "text/plain");
  EXPECT_EQ(testsupport::ReadFile(run->fetch.SaveToTempFile("", false).ToStdString()), "body");
  EXPECT_TRUE(log_.texts.empty());
}

// One name as the server gives it, through the header or the URL, and the name the file must end
// up with.
struct NameCase {
  const char* name;
  std::string target;  // path and query on the server
  std::string disposition;
  std::string saved;  // the file's name in the folder; "" when nothing may be written
};

// The name comes from the disposition if there is one, else from the query's last value, else from
// the last path component. Just the part after the final '/' or '\' is kept, so "../../x" becomes
// "x". If that leaves "..", a control character or nothing, SaveAs refuses it and writes no file.
TEST_F(DownloadTest, SaveAsKeepsTheServersNameInsideTheFolder) {
  const std::vector<NameCase> cases = {
      {"quoted disposition", "/get", "attachment; filename=\"setup.exe\"", "setup.exe"},
      {"bare disposition", "/get", "attachment; filename=setup.exe; size=5", "setup.exe"},
      {"query's last value", "/fix?id=12&file=fix.zip", "", "fix.zip"},
      {"query without =", "/fix?fix.zip", "", "fix.zip"},
      {"last path component", "/files/plug.dll", "", "plug.dll"},
      {"climbing out", "/get", "filename=\"../../x\"", "x"},
      {"absolute name", "/get", "filename=/etc/x.conf", "x.conf"},
      {"Windows separators", "/get", "filename=..\\..\\y.exe", "y.exe"},
      {"quote and semicolon kept", "/get", "filename=\"it's;a.zip\"", "it's;a.zip"},
      {"query climbing out", "/fix?file=../../z.zip", "", "z.zip"},
      {"only a parent", "/get", "filename=\"..\"", ""},
      {"control character", "/get", "filename=\"a\tb.zip\"", ""},
      {"empty name", "/dir/", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.texts.clear();
    HTTPFetch fetch;
    std::vector<std::pair<std::string, std::string>> headers;
    if (!c.disposition.empty()) headers.emplace_back("Content-Disposition", c.disposition);
    // Many cases share "/get", so the response is served anew each time with that case's header.
    ASSERT_TRUE(Fetch(fetch, c.target, Body("payload", headers)));
    // The folder is given without a closing separator: the name still goes inside it.
    const wxString saved = fetch.SaveAs(folder_, false);
    if (c.saved.empty()) {
      EXPECT_EQ(saved, "");
      ASSERT_EQ(log_.texts.size(), 1u);
      // The middle of the message holds the refused name, which differs by case, so the fixed
      // start and end are compared. The end is the system's text for EINVAL.
      EXPECT_TRUE(log_.texts[0].StartsWith("Could not write to file '" + folder_ + "/")) << log_.texts[0];
      EXPECT_TRUE(log_.texts[0].EndsWith("' (error: Invalid argument)")) << log_.texts[0];
    } else {
      EXPECT_EQ(saved, folder_ + "/" + c.saved);
      EXPECT_EQ(testsupport::ReadFile(folder_ + "/" + c.saved), "payload");
      EXPECT_TRUE(log_.texts.empty());
    }
  }
  // Nothing was written anywhere but in the folder.
  for (const auto& entry : fs::recursive_directory_iterator(testsupport::WinRoot())) {
    // The served body doubles as a marker: any file under the root that holds it must lie directly
    // in the target folder.
    if (entry.is_regular_file() && testsupport::ReadFile(entry.path().string()) == "payload") {
      EXPECT_EQ(entry.path().parent_path(), fs::path(folder_)) << entry.path();
    }
  }
  // From the target folder, "../../x" leads to a place beside the test root, which the scan above
  // does not reach, so it is checked separately.
  EXPECT_NE(testsupport::ReadFile(folder_ + "/../../x"), "payload");
}

TEST_F(DownloadTest, SaveAsAsksBeforeReplacing) {
  const std::string target = folder_ + "/fix.zip";
  struct Case {
    const char* name;
    bool replace;
    // The answer of the chooser, which is reached after a "no"; empty means cancelled.
    std::string chosen;
    std::string result;
    std::string kept;  // what the existing file holds afterwards
  } cases[] = {
      {"yes replaces", true, "", target, "new"},
      {"no, then a chosen place", false, folder_ + "/other.zip", folder_ + "/other.zip", "old"},
      {"no, then the chooser cancelled", false, "", "", "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written again for each case, because the first one replaces it.
    ASSERT_TRUE(testsupport::WriteFile(target, "old"));
    asked_.clear();
    replace_ = c.replace;
    chosen_ = c.chosen;
    HTTPFetch fetch;
    ASSERT_TRUE(Fetch(fetch, "/fix?id=12&file=fix.zip", Body("new")));
    // SaveAs returns the path really written, which is the chosen place if the user moved the
    // file, or an empty string if nothing was saved.
    EXPECT_EQ(fetch.SaveAs(folder_, true), c.result);
    EXPECT_EQ(testsupport::ReadFile(target), c.kept);
    if (!c.result.empty()) {
      EXPECT_EQ(testsupport::ReadFile(c.result), "new");
    }
    std::vector<wxString> expected{"Forvane|The file " + target + " already exists.  Do you want to replace it?"};
    // The chooser opens after a refusal and is offered the folder, the server's name and its
    // extension: "fix.zip" gives "zip".
    if (!c.replace) expected.push_back("Choose Save Location|" + folder_ + "|fix.zip|zip");
    EXPECT_EQ(asked_, expected);
  }
  // Without the question the file is simply replaced.
  asked_.clear();
  HTTPFetch fetch;
  ASSERT_TRUE(Fetch(fetch, "/fix?id=12&file=fix.zip", Body("newer")));
  EXPECT_EQ(fetch.SaveAs(folder_, false), target);
  EXPECT_EQ(testsupport::ReadFile(target), "newer");
  EXPECT_TRUE(asked_.empty());
}

// What another user left at the name in the shared folder is never gone through: SaveAs,
// told to save there, replaces a link or a file at the name (never follows it, never
// writes into it: its other names keep it); SaveToTempFile does not use the shared folder
// at all, so what was left there stays as it was. The new file is the user's own.
TEST_F(DownloadTest, SavesNeverGoThroughWhatStandsAtTheName) {
  const std::string temp = testsupport::WinRoot() + "/tmp-shared";
  fs::create_directories(temp);
  // Must be set before the private folder is first asked for, since that folder is created beneath
  // it.
  setenv("TMPDIR", temp.c_str(), 1);
  const std::string outside = testsupport::WinRoot() + "/outside.txt";
  const struct {
    const char* name;
    bool toTemp;  // SaveToTempFile, else SaveAs into the same folder
    bool link;    // a link at the name, else a file with a second name
  } cases[] = {{"SaveAs over a link", false, true},
               {"SaveAs over a file", false, false},
               {"SaveToTempFile over a link", true, true},
               {"SaveToTempFile over a file", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.texts.clear();
    const std::string target = temp + "/fix.zip";
    // Removing a link takes away the link itself, not the file it leads to. Both names must be
    // gone, or creating the next link would fail.
    fs::remove(target);
    fs::remove(outside);
    ASSERT_TRUE(testsupport::WriteFile(outside, "old"));
    if (c.link) {
      fs::create_symlink(outside, target);
    } else {
      // Both names now share one file, so writing into the existing target would change the
      // outside file as well. Replacing the directory entry leaves the old content under the
      // second name.
      fs::create_hard_link(outside, target);
    }
    HTTPFetch fetch;
    ASSERT_TRUE(Fetch(fetch, "/fix?id=12&file=fix.zip", Body("new", {{"Content-Disposition", "filename=fix.zip"}})));
    const wxString saved = c.toTemp ? fetch.SaveToTempFile("", false) : fetch.SaveAs(temp, false);
    const std::string expected = c.toTemp ? DownloadFolder::Path().utf8_string() + "/fix.zip" : target;
    EXPECT_EQ(saved, expected);
    // The real test of not going through the name: whether by link or by shared file, the content
    // outside must be untouched.
    EXPECT_EQ(testsupport::ReadFile(outside), "old");
    EXPECT_EQ(testsupport::ReadFile(expected), "new");
    // symlink_status looks at the entry itself. A plain status would follow a surviving link and
    // wrongly report a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(expected)));
    EXPECT_EQ(fs::status(expected).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    if (c.toTemp) {
      // For a temporary save, what stood in the shared folder must still be there and still be of
      // the same kind.
      EXPECT_EQ(fs::is_symlink(fs::symlink_status(target)), c.link);
    }
    EXPECT_TRUE(log_.texts.empty());
    // Nothing but the file itself is left in the folder it went to.
    const fs::path folder = fs::path(expected).parent_path();
    // Counts the directory entries, so a working file left next to the result would be noticed.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    // The private folder lies inside the shared one. Left in place, it would be a second entry in
    // the count of a later SaveAs case.
    DownloadFolder::Remove();
  }
  fs::remove(outside);
}

struct TempCase {
  const char* name;
  std::string disposition;
  std::string body;
  // Applies when the server gives no usable name; an empty one leads to ".tmp".
  std::string extension;
  bool textMode;
  std::string fileName;  // exact, or a pattern "ihlp*<suffix>"
  std::string written;
};

TEST_F(DownloadTest, SaveToTempFileNamesAndWrites) {
  using namespace std::string_literals;
  // Text mode removes each CR and ends at the first NUL, so "ab\r\ncd\0ef" is written as "ab\ncd";
  // otherwise the bytes stay as they are. "../../evil.xml" is cut to "evil.xml" and used, while
  // ".." leaves nothing usable and gets a generated name, where SaveAs would refuse.
  const std::vector<TempCase> cases = {
      {"text mode drops CR", "", "<a>\r\n<b/>\r\n</a>\r\n", "xml", true, "ihlp*.xml", "<a>\n<b/>\n</a>\n"},
      {"text mode stops at NUL", "", "ab\r\ncd\0ef"s, "txt", true, "ihlp*.txt", "ab\ncd"},
      {"bytes kept", "", "MZ\r\n\0\x01"s, "", false, "ihlp*.tmp", "MZ\r\n\0\x01"s},
      {"quoted name without its quotes", "attachment; filename=\"setup.xml\"", "d", "xml", false, "setup.xml", "d"},
      {"hostile name falls back", "filename=\"../../evil.xml\"", "e", "", false, "evil.xml", "e"},
      {"refused name falls back", "filename=\"..\"", "f", "xml", false, "ihlp*.xml", "f"},
  };
  const std::string temp = testsupport::WinRoot() + "/tmp-downloads";
  fs::create_directories(temp);
  setenv("TMPDIR", temp.c_str(), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HTTPFetch fetch;
    std::vector<std::pair<std::string, std::string>> headers;
    if (!c.disposition.empty()) headers.emplace_back("Content-Disposition", c.disposition);
    ASSERT_TRUE(Fetch(fetch, "/doc", Body(c.body, headers)));
    const fs::path saved(fetch.SaveToTempFile(c.extension, c.textMode).ToStdString());
    EXPECT_EQ(saved.parent_path(), fs::path(DownloadFolder::Path().utf8_string()));
    const std::string name = saved.filename().string();
    // rfind with position 0 tests for a prefix: it looks at the start of the string and nowhere
    // else.
    if (c.fileName.rfind("ihlp*", 0) == 0) {
      const std::string suffix = c.fileName.substr(5);
      // Four letters of "ihlp" and six generated characters make 10, so with ".xml" the name has
      // 14.
      EXPECT_EQ(name.size(), 10 + suffix.size()) << name;
      EXPECT_EQ(name.rfind("ihlp", 0), 0u) << name;
      EXPECT_TRUE(name.ends_with(suffix)) << name;
      EXPECT_EQ(fs::status(saved).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    } else {
      EXPECT_EQ(name, c.fileName);
    }
    EXPECT_EQ(testsupport::ReadFile(saved.string()), c.written);
  }
  // Falling back to a generated name is normal operation and leaves nothing in the log.
  EXPECT_TRUE(log_.texts.empty());
}

TEST_F(DownloadTest, SaveToTempFileReportsAFolderItCannotWrite) {
  HTTPFetch fetch;
  ASSERT_TRUE(Fetch(fetch, "/doc", Body("d", {{"Content-Disposition", "filename=a.xml"}})));
  const std::string temp = testsupport::WinRoot() + "/tmp-blocked";
  fs::create_directories(temp);
  setenv("TMPDIR", temp.c_str(), 1);
  // A folder where the file should be.
  const std::string folder = DownloadFolder::Path().utf8_string();
  // A directory at the name blocks the file whoever runs the test, whereas permission bits would
  // not stop root.
  fs::create_directories(folder + "/a.xml");
  // A name that is acceptable but cannot be written is an error: no generated name is tried in its
  // place.
  EXPECT_EQ(fetch.SaveToTempFile("xml", true), "");
  EXPECT_EQ(log_.texts, std::vector<wxString>{"Could not open file for writing: '" + folder + "/a.xml'"});
}

// Whatever name the server gives, the file lands in this run's own folder: new, under the
// temporary folder, open to the user alone (0700), and gone when the program ends.
TEST_F(DownloadTest, ServerNamesLandOnlyInThisRunsPrivateFolder) {
  const std::string temp = testsupport::WinRoot() + "/tmp-names";
  fs::create_directories(temp);
  setenv("TMPDIR", temp.c_str(), 1);
  const fs::path folder(DownloadFolder::Path().utf8_string());
  EXPECT_EQ(folder.parent_path(), fs::path(temp));
  struct stat status {};
  // lstat does not follow links, so this proves that the entry itself is a directory and not a
  // link to one.
  ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_EQ(status.st_uid, ::geteuid());
  // The mask takes in the set-id and sticky bits too, so none of them may be set either.
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  const struct {
    const char* disposition;
    const char* name;
  } cases[] = {
      {"filename=\"../evil.xml\"", "evil.xml"},  {"filename=\"../../../../evil.xml\"", "evil.xml"},
      {"filename=/tmp/evil.xml", "evil.xml"},    {"filename=\"sub/dir/evil.xml\"", "evil.xml"},
      {"filename=\"..\\evil.xml\"", "evil.xml"}, {"filename=\"C:\\Windows\\evil.xml\"", "evil.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.disposition);
    HTTPFetch fetch;
    ASSERT_TRUE(Fetch(fetch, "/doc", Body("payload", {{"Content-Disposition", c.disposition}})));
    const fs::path saved(fetch.SaveToTempFile("xml", false).utf8_string());
    EXPECT_EQ(saved, folder / c.name);
    EXPECT_EQ(testsupport::ReadFile(saved.string()), "payload");
    // Clears the way for the next case, several of which end in the same name, and leaves no
    // expected copy for the scan below to trip over.
    fs::remove(saved);
  }
  // Nothing was written anywhere else, and the shared folder holds only the private one.
  for (const auto& entry : fs::recursive_directory_iterator(testsupport::WinRoot())) {
    EXPECT_FALSE(entry.is_regular_file() && testsupport::ReadFile(entry.path().string()) == "payload") << entry.path();
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(temp), fs::directory_iterator()), 1);
  DownloadFolder::Remove();
  EXPECT_FALSE(fs::exists(folder));

  // A program that ends takes its folder with it.
  std::FILE* program = ::popen(("'" + testsupport::BinDir() + "/pelremote-download-folder'").c_str(), "r");
  ASSERT_NE(program, nullptr);
  std::string made;
  char block[256];
  while (std::fgets(block, sizeof block, program) != nullptr) made += block;
  // pclose waits for the program to exit; before that its folder may rightly still exist.
  EXPECT_EQ(::pclose(program), 0);
  ASSERT_TRUE(made.ends_with("\n")) << made;
  made.pop_back();
  EXPECT_EQ(fs::path(made).parent_path(), fs::path(temp));
  EXPECT_FALSE(fs::exists(made)) << made;
  // This run's own folder was removed above, so an empty directory shows that the program took its
  // folder along.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp), fs::directory_iterator()), 0);
}

// The progress dialog needs the test display.
class DownloadProgressTest : public DownloadTest {
 protected:
  void SetUp() override {
    if (!remotetest::StartGuiToolkit()) GTEST_SKIP() << "no test display (PELORIN_TEST_DISPLAY)";
    DownloadTest::SetUp();
    // The watch is called with the dialog and each new message. It captures this, so TearDown
    // clears it before the fixture goes away.
    download_testing::SetProgressWatch([this](wxProgressDialog& dialog, const wxString& message) {
      messages_.push_back(message);
      // The message is stored first, so cancelAt_ counts from 1, and its default of 0 never
      // matches.
      if (messages_.size() == cancelAt_) {
        wxWindow* cancel = dialog.FindWindow(wxID_CANCEL);
        ASSERT_NE(cancel, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
        click.SetEventObject(cancel);
        // ProcessEvent runs the handler before it returns, so the dialog already knows of the
        // cancel when the download goes on.
        cancel->GetEventHandler()->ProcessEvent(click);
      }
    });
  }
  void TearDown() override {
    download_testing::SetProgressWatch({});
    DownloadTest::TearDown();
  }

  std::vector<wxString> messages_;
  std::size_t cancelAt_ = 0;
};

TEST_F(DownloadProgressTest, ShowsWhatArrivedAfterEveryBlock) {
  HTTPFetch small;
  ASSERT_TRUE(server_.Started());
  server_.Serve("/small", Body(std::string(1500, 's')));
  ASSERT_TRUE(small.Get(server_.Url("/small"), "", "", true));
  // Data arrives in blocks of 1024 bytes and sizes are rounded down. After 1024 and then 1500
  // bytes both messages say 1 k, and so does the total.
  EXPECT_EQ(messages_, (std::vector<wxString>{"Downloaded 1 k of 1 k", "Downloaded 1 k of 1 k"}));

  messages_.clear();
  HTTPFetch large;
  const std::size_t size = 3 * 1048576;
  server_.Serve("/large", Body(std::string(size, 'L')));
  ASSERT_TRUE(large.Get(server_.Url("/large"), "", "", true));
  // 3145728 bytes in blocks of 1024 make 3072 messages.
  ASSERT_EQ(messages_.size(), size / 1024);
  for (std::size_t i = 0; i < messages_.size(); ++i) {
    const std::size_t received = (i + 1) * 1024;
    // The unit changes at exactly 1048576 bytes: index 1022 still reads "1023 k", index 1023 reads
    // "1 MB". The total is in megabytes throughout.
    const wxString expected = received < 1048576 ? wxString::Format("Downloaded %zu k of 3 MB", received / 1024)
                                                 : wxString::Format("Downloaded %zu MB of 3 MB", received / 1048576);
    ASSERT_EQ(messages_[i], expected) << i;
  }

  messages_.clear();
  Response unsized = Body("no length");
  unsized.contentLength = Response::kNoLength;
  server_.Serve("/unsized", unsized);
  HTTPFetch unknown;
  ASSERT_TRUE(unknown.Get(server_.Url("/unsized"), "", "", true));
  EXPECT_EQ(messages_, std::vector<wxString>{"Filesize unknown"});
}

TEST_F(DownloadProgressTest, CancelEndsTheDownloadWithNothingToSave) {
  cancelAt_ = 2;
  server_.Serve("/large", Body(std::string(3 * 1048576, 'L')));
  HTTPFetch fetch;
  EXPECT_FALSE(fetch.Get(server_.Url("/large"), "", "", true));
  // Nothing is shown after the cancel, so no further block was reported. The empty log shows that
  // cancelling does not count as an error.
  EXPECT_EQ(messages_.size(), 2u);
  EXPECT_TRUE(log_.texts.empty());
  EXPECT_EQ(fetch.SaveToTempFile("", false), "");
}

// The progress dialog on the screen, if any.
wxProgressDialog* ShownProgressDialog() {
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxProgressDialog*>(window);
    // A top-level window can stay in the list until its delayed destruction, so being listed is
    // not enough: it must also be visible.
    if (dialog && dialog->IsShown()) return dialog;
  }
  return nullptr;
}

// A server that drips its answer, a byte every few seconds, holds neither the window nor
// the transfer: the window's timers keep firing while Get waits, Cancel ends it at once,
// and without Cancel the limit on the whole transfer does.
TEST_F(DownloadProgressTest, ASlowServerNeitherFreezesTheWindowNorHoldsTheTransfer) {
  using namespace std::chrono_literals;
  const auto kDripGap = 5s;
  // The limit shows up differently by stage: 0x1 while the head is awaited, "incomplete file" once
  // the body has begun. A cancelled transfer logs nothing of its own.
  const struct {
    const char* name;
    bool bodyOnly;  // the head comes at once, then the body drips
    bool cancel;    // with the progress dialog, whose Cancel is pressed; else the limit ends it
    std::vector<std::string> logs;
  } cases[] = {
      {"head dripping, Cancel", false, true, {}},
      {"body dripping, Cancel", true, true, {}},
      {"head dripping, no dialog, the limit", false, false, {"Download of '%u' failed (0x1)", kWebsite}},
      {"body dripping, no dialog, the limit", true, false, {"Download of '%u' failed - incomplete file", kWebsite}},
  };
  const std::string nested = "Download of '%u' failed - another download is running";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.texts.clear();
    Response slow = Body("slow body");
    slow.drip = kDripGap;
    slow.dripBodyOnly = c.bodyOnly;
    server_.Serve("/slow", slow);
    const std::string url = server_.Url("/slow");
    const std::size_t before = server_.Requests().size();
    // Cancel must end the transfer long before this safety net; the limit is the event
    // the other cases wait for.
    HTTPFetch::Timeouts().transferLimit = c.cancel ? 120'000ms : 500ms;

    HTTPFetch fetch;
    int ticks = 0;
    // Starts as true so that the check below fails if the nested call never ran.
    bool nestedResult = true;
    // The zero time point means "not pressed yet" and also keeps the button from being pressed
    // twice.
    std::chrono::steady_clock::time_point pressed{};
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      // Calls Get on the very fetcher that is waiting. It has to return false at once and leave
      // the outer transfer as it was.
      if (++ticks == 1) nestedResult = fetch.Get(url, "", "", false);
      // Pressed once the server has the request: Get is waiting for its answer.
      if (!c.cancel || ticks < 3 || pressed != std::chrono::steady_clock::time_point{} ||
          server_.Requests().size() == before)
        return;
      wxProgressDialog* dialog = ShownProgressDialog();
      ASSERT_NE(dialog, nullptr);
      wxWindow* cancel = dialog->FindWindow(wxID_CANCEL);
      ASSERT_NE(cancel, nullptr);
      wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
      click.SetEventObject(cancel);
      // Taken before the click is handled, so the measured time includes all the work of ending
      // the transfer.
      pressed = std::chrono::steady_clock::now();
      cancel->GetEventHandler()->ProcessEvent(click);
    });
    // The timer can fire only while Get handles events, so the ticks show that it does. At 20 ms,
    // the limit of 500 ms leaves ample room for the three that are required.
    timer.Start(20);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(fetch.Get(url, "", "", c.cancel));
    const auto end = std::chrono::steady_clock::now();
    timer.Stop();

    // The window's events went on all the while, and could not start a second download.
    EXPECT_GE(ticks, 3);
    EXPECT_FALSE(nestedResult);
    if (c.cancel) {
      ASSERT_NE(pressed, std::chrono::steady_clock::time_point{});
      // Ended without waiting for the server's next byte.
      EXPECT_LT(end - pressed, kDripGap);
    } else {
      // With a limit of 500 ms and 5 s between bytes, ending between the two shows that the limit,
      // and not an arriving byte, stopped the wait.
      EXPECT_GE(end - start, HTTPFetch::Timeouts().transferLimit);
      EXPECT_LT(end - start, kDripGap);
    }
    // The nested refusal comes first, as it is logged while the outer Get is still waiting.
    std::vector<wxString> expected{wxString(nested)};
    for (const std::string& log : c.logs) expected.emplace_back(log);
    for (wxString& text : expected) text.Replace("%u", url);
    EXPECT_EQ(log_.texts, expected);
    EXPECT_EQ(ShownProgressDialog(), nullptr);
    // Even when part of the body has arrived, an ended transfer leaves nothing to save.
    EXPECT_EQ(fetch.SaveToTempFile("", false), "");
    // The server saw the client go, and is free for the next case.
    EXPECT_TRUE(server_.WaitForRequests(before + 1));
  }
}

}  // namespace
