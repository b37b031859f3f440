// The head of an HTTP answer as the download reads it, from well-formed to hostile.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "HttpResponseReader.h"

using namespace pelremote;
using State = HttpResponseReader::State;
using namespace std::string_literals;

namespace {

// Feeds raw answer heads to the reader and compares the state, status, fields and start of the
// body it reports. One table of cases serves two tests, one that hands over the input whole and
// one that gives it byte by byte, and Check compares both with the same row. A row's status and
// bodyStart count only when its state is complete, while its fields are looked up in each state. A
// last test shows that a finished reader ignores further bytes until it is reset.
struct ReaderCase {
  const char* name;
  std::string input;
  State state;
  int status;
  // Fields asked for by name, with the value expected ("" for an absent one).
  std::vector<std::pair<std::string, std::string>> fields;
  std::string bodyStart;
};

// As long as the largest head allowed, so any head that contains it whole is over the cap. The
// rows at the border take a shortened piece of it.
const std::string kBig(HttpResponseReader::kMaxHeadBytes, 'a');

// Inputs with a NUL inside carry the s suffix: without it the string would be built from a plain
// pointer and end at the first NUL, and the row would test something shorter. Two equal lengths
// are accepted, but 4 beside 400 is refused, because the end of the body would then depend on
// which one is believed.
std::vector<ReaderCase> Cases() {
  // The rows at the cap count the bytes round the value: the status line with its line end is 17,
  // "A: " is 3 and the closing line ends are 4, together 24. A value of the cap less 24 thus gives
  // a head of exactly the cap, and less 23 one byte too many.
  return {
      {"plain",
       "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 4\r\n\r\nbody",
       State::kComplete,
       200,
       {{"Content-Type", "text/plain"}, {"Content-Length", "4"}, {"Content-Disposition", ""}},
       "body"},
      {"NUL inside a value",
       "HTTP/1.0 200 OK\r\nX-A: a\0b\r\nContent-Length: 4\r\n\r\nbody"s,
       State::kComplete,
       200,
       {{"X-A", "a\0b"s}, {"Content-Length", "4"}},
       "body"},
      {"NUL in a name and in the status line's reason",
       "HTTP/1.0 200 O\0K\r\nX\0Y: v\r\nZ: w\r\n\r\n"s,
       State::kComplete,
       200,
       {{"X\0Y"s, "v"}, {"Z", "w"}},
       ""},
      {"LF only", "HTTP/1.1 200 OK\nA: 1\nB: 2\n\nrest", State::kComplete, 200, {{"A", "1"}, {"B", "2"}}, "rest"},
      {"LF and CRLF mixed", "HTTP/1.1 200 OK\nA: 1\r\n\nrest", State::kComplete, 200, {{"A", "1"}}, "rest"},
      {"bare CR stays inside its line",
       "HTTP/1.0 200 OK\r\nA: 1\rB: 2\r\n\r\n",
       State::kComplete,
       200,
       {{"A", "1\rB: 2"}, {"B", ""}},
       ""},
      {"missing reason", "HTTP/1.0 404\r\n\r\n", State::kComplete, 404, {}, ""},
      {"names without regard to case, first of repeated wins",
       "HTTP/1.0 200 OK\r\ncontent-TYPE: first\r\nContent-Type: second\r\n\r\n",
       State::kComplete,
       200,
       {{"Content-Type", "first"}, {"CONTENT-type", "first"}},
       ""},
      {"blanks around names and values",
       "HTTP/1.0 200 OK\r\nA :  spaced \t\r\nB:\r\n\r\n",
       State::kComplete,
       200,
       {{"A", "spaced"}, {"B", ""}},
       ""},
      {"lines that are no field",
       "HTTP/1.0 200 OK\r\nno colon here\r\n: nameless\r\nA: 1\r\n\r\n",
       State::kComplete,
       200,
       {{"A", "1"}, {"", ""}},
       ""},
      {"continuation lines",
       "HTTP/1.0 200 OK\r\nA: one\r\n  two\r\n\tthree\r\nB: 2\r\n\r\n",
       State::kComplete,
       200,
       {{"A", "one two three"}, {"B", "2"}},
       ""},
      {"continuation after a line that is no field",
       "HTTP/1.0 200 OK\r\nA: 1\r\njunk\r\n more\r\n\r\n",
       State::kComplete,
       200,
       {{"A", "1"}},
       ""},
      {"Latin-1 value", "HTTP/1.0 200 OK\r\nA: caf\xe9\r\n\r\n", State::kComplete, 200, {{"A", "caf\xc3\xa9"}}, ""},
      {"the same length twice",
       "HTTP/1.0 200 OK\r\nContent-Length: 4\r\ncontent-length: 4\r\n\r\nbody",
       State::kComplete,
       200,
       {{"Content-Length", "4"}},
       "body"},
      {"two different lengths",
       "HTTP/1.0 200 OK\r\nContent-Length: 4\r\nContent-Length: 400\r\n\r\nbody",
       State::kRefused,
       0,
       {{"Content-Length", ""}},
       ""},
      {"no blank line", "HTTP/1.0 200 OK\r\nA: 1\r\n", State::kReading, 0, {{"A", ""}}, ""},
      {"nothing", "", State::kReading, 0, {}, ""},
      {"head at the cap",
       "HTTP/1.0 200 OK\r\nA: " + kBig.substr(0, HttpResponseReader::kMaxHeadBytes - 24) + "\r\n\r\nx",
       State::kComplete,
       200,
       {{"B", ""}},
       "x"},
      {"head one byte over the cap",
       "HTTP/1.0 200 OK\r\nA: " + kBig.substr(0, HttpResponseReader::kMaxHeadBytes - 23) + "\r\n\r\nx",
       State::kRefused,
       0,
       {},
       ""},
      {"huge field, no end", "HTTP/1.0 200 OK\r\nA: " + kBig, State::kRefused, 0, {}, ""},
      {"endless blank-free line", kBig + kBig, State::kRefused, 0, {}, ""},
      {"only line ends", std::string(HttpResponseReader::kMaxHeadBytes, '\n'), State::kRefused, 0, {}, ""},
      {"no status line", "ICY 200 OK\r\nA: 1\r\n\r\n", State::kRefused, 0, {{"A", ""}}, ""},
      {"empty status line", "\r\nHTTP/1.0 200 OK\r\n\r\n", State::kRefused, 0, {}, ""},
      {"NUL bytes for a status line", "\0\0\0\r\n\r\n"s, State::kRefused, 0, {}, ""},
      {"status not a number", "HTTP/1.0 2x0 OK\r\n\r\n", State::kRefused, 0, {}, ""},
      {"status too short", "HTTP/1.0 20 OK\r\n\r\n", State::kRefused, 0, {}, ""},
      {"status too long", "HTTP/1.0 2000 OK\r\n\r\n", State::kRefused, 0, {}, ""},
      {"status starting with 0", "HTTP/1.0 099 OK\r\n\r\n", State::kRefused, 0, {}, ""},
      {"no status after the version", "HTTP/1.0\r\n\r\n", State::kRefused, 0, {}, ""},
  };
}

// The start of the body is passed apart from the row because it depends on how the bytes were fed:
// the whole input brings some along, single bytes do not.
void Check(const HttpResponseReader& reader, const ReaderCase& c, const std::string& bodyStart) {
  EXPECT_EQ(reader.GetState(), c.state);
  if (c.state == State::kComplete) {
    EXPECT_EQ(reader.GetStatus(), c.status);
    EXPECT_EQ(reader.GetBodyStart(), bodyStart);
  }
  // Also run for heads that are refused or unfinished. Their rows expect an empty value even for a
  // field that was in the input, so nothing from a head that did not complete may be handed out.
  for (const auto& [name, value] : c.fields) {
    // Pointer and length keep a NUL inside a name or value; a conversion from a C string would
    // stop at it.
    const wxString got = reader.GetHeader(wxString::FromUTF8(name.data(), name.size()));
    EXPECT_EQ(got, wxString::FromUTF8(value.data(), value.size())) << name;
  }
}

TEST(HttpResponseReaderTest, ReadsWhatComesAndRefusesWhatCannotBeAHead) {
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.name);
    HttpResponseReader whole;
    // Add returns the state reached, and Check then asks for it again through GetState, so the two
    // have to agree.
    EXPECT_EQ(whole.Add(c.input.data(), c.input.size()), c.state);
    Check(whole, c, c.bodyStart);
  }
}

TEST(HttpResponseReaderTest, ReadsTheSameWhateverTheBytesComeIn) {
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.name);
    // One byte at a time: line ends and the blank line split across reads. What follows a
    // complete head is the body's and is not taken in here.
    HttpResponseReader bytes;
    // Stops as soon as the head is complete or refused. For the plain row the four bytes of "body"
    // are therefore never given, which is why an empty start of the body is expected. The empty
    // input adds nothing and stays reading.
    for (std::size_t i = 0; i < c.input.size() && bytes.GetState() == State::kReading; ++i) bytes.Add(&c.input[i], 1);
    Check(bytes, c, "");
  }
}

TEST(HttpResponseReaderTest, ResetForgetsTheLastAnswer) {
  HttpResponseReader reader;
  const std::string first = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nbody";
  ASSERT_EQ(reader.Add(first.data(), first.size()), State::kComplete);
  // Bytes after a complete head are not another head.
  const std::string more = "HTTP/1.0 500 Oops\r\n\r\n";
  // The reader stays complete and keeps the status 200, although the new bytes would form a valid
  // head with 500.
  EXPECT_EQ(reader.Add(more.data(), more.size()), State::kComplete);
  EXPECT_EQ(reader.GetStatus(), 200);
  reader.Reset();
  EXPECT_EQ(reader.GetState(), State::kReading);
  EXPECT_EQ(reader.GetHeader("Content-Type"), "");
  // The very bytes that were ignored above are now read as a head, so it was the finished state
  // that held them off and not their content.
  ASSERT_EQ(reader.Add(more.data(), more.size()), State::kComplete);
  EXPECT_EQ(reader.GetStatus(), 500);
  // The first answer left "body" here; an empty value shows that Reset dropped it together with
  // the fields.
  EXPECT_EQ(reader.GetBodyStart(), "");
}

}  // namespace
