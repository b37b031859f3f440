/*
 * Checks byte buffers, dates, file access, number narrowing and the binary stream VAIFile. Stream
 * tests usually write into a memory stream, compare the exact bytes, and read them back through a
 * second VAIFile; the writer lives in an inner block so that it is gone before the bytes are
 * taken. Bounded reading adds a stack of chunks, each with its own budget of bytes that reads must
 * not exceed. The raised flag of VException and the TZ variable are process-wide, so the tests
 * that touch them reset them afterwards.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "NumberNarrowing.h"
#include "VAIFile.h"
#include "VData.h"
#include "VDate.h"
#include "VException.h"
#include "VFileManager.h"
#include "support/MemoryStreams.h"
#include "VString.h"
#include "test_support.h"

using namespace VFoundation;

namespace {

using streamtest::Bytes;
using streamtest::Reading;
using streamtest::Written;

TEST(DataTest, SetLengthKeepsWhatItShould) {
  VData data(4);
  std::memcpy(data.GetBytes(), "\x01\x02\x03\x04", 4);
  std::uint8_t* before = data.GetBytes();
  EXPECT_TRUE(data.SetLength(4, true));
  EXPECT_EQ(data.GetBytes(), before);  // unchanged length: nothing happens
  EXPECT_TRUE(data.SetLength(8, true));
  EXPECT_EQ(data.GetLength(), 8u);
  // Only the old four bytes are compared; nothing is expected of the four that were added.
  EXPECT_EQ(std::memcmp(data.GetBytes(), "\x01\x02\x03\x04", 4), 0);
  EXPECT_TRUE(data.SetLength(2, true));
  EXPECT_EQ(std::memcmp(data.GetBytes(), "\x01\x02", 2), 0);
  EXPECT_TRUE(data.IsOwned());
  // A length of 0 gives the buffer up, so callers must expect a null pointer from empty data.
  EXPECT_TRUE(data.SetLength(0, false));
  EXPECT_EQ(data.GetBytes(), nullptr);
}

TEST(DataTest, Equality) {
  VData empty1;
  VData empty2;
  // Two empty buffers have no bytes to compare, yet count as equal.
  EXPECT_TRUE(empty1.IsEqualToData(&empty2));
  EXPECT_TRUE(empty1.IsEqual(&empty2));

  VData a(2), b(2), c(2);
  std::memcpy(a.GetBytes(), "\x01\x02", 2);
  std::memcpy(b.GetBytes(), "\x01\x03", 2);
  std::memcpy(c.GetBytes(), "\x01\x02", 2);
  EXPECT_FALSE(a.IsEqualToData(&b));
  EXPECT_TRUE(a.IsEqualToData(&c));
  EXPECT_FALSE(a.IsEqualToData(&empty1));
  EXPECT_FALSE(a.IsEqualToData(nullptr));
  VString text;
  EXPECT_FALSE(a.IsEqual(&text));
}

const char kReadOnly[] = "resource bytes";

TEST(DataTest, BorrowedBytesAreNeverWrittenOrFreed) {
  {
    VData data;
    // The false marks the bytes as borrowed. The const_cast is tolerable only while nothing writes
    // through the pointer, since writing to a const array is undefined. The size includes the
    // terminating zero, 15 bytes in all.
    data.SetBytes(const_cast<char*>(kReadOnly), sizeof kReadOnly, false);
    EXPECT_FALSE(data.IsOwned());
    EXPECT_EQ(data.GetLength(), sizeof kReadOnly);
  }
  EXPECT_STREQ(kReadOnly, "resource bytes");

  // Assigning or reading into a borrowed buffer first makes it our own.
  VData source(sizeof kReadOnly);
  // The source has the same length as the borrowed bytes, the case where reusing the existing
  // buffer would look possible and would overwrite the constant.
  std::memset(source.GetBytes(), 'z', sizeof kReadOnly);
  VData borrowed;
  borrowed.SetBytes(const_cast<char*>(kReadOnly), sizeof kReadOnly, false);
  borrowed.Assign(source);
  EXPECT_TRUE(borrowed.IsOwned());
  EXPECT_TRUE(borrowed.IsEqualToData(&source));

  VData reader;
  // The length of 3 is set first because it decides how many bytes Serialize reads; the stream
  // itself carries no length.
  reader.SetBytes(const_cast<char*>(kReadOnly), 3, false);
  Reading in("abc");
  VAIFile file(in.File(), VAIFile::kReading);
  reader.Serialize(file);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(reader.GetBytes()), 3), "abc");
  EXPECT_STREQ(kReadOnly, "resource bytes");
}

TEST(DataTest, CopyDescriptionAndSerializedForm) {
  VData data(3);
  std::memcpy(data.GetBytes(), "xyz", 3);
  VData* copy = data.Copy();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->GetBytes(), data.GetBytes());
  EXPECT_TRUE(copy->IsEqual(&data));
  copy->Release();

  std::string text = data.Description().CString();
  // Compared only up to the address, which differs between runs. The empty data below has a fixed
  // null address, so there the whole text can be checked.
  EXPECT_EQ(text.rfind("[VData] Length: 3  Ptr: 0x", 0), 0u) << text;
  EXPECT_NE(text.find("  Owned: yes"), std::string::npos);
  VData empty;
  EXPECT_STREQ(empty.Description().CString(), "[VData] Length: 0  Ptr: 0x00000000  Owned: no");

  Written out;
  {
    VAIFile file(out.File(), VAIFile::kWriting);
    data.Serialize(file);
  }
  EXPECT_EQ(out.Take(), "xyz");  // no length in front
}

TEST(DataTest, ThrownDescriptionNamesTheData) {
  // Cleared before and after, so that this test neither depends on other tests nor affects them.
  VException::SetRaised(false);
  VData data;
  VException exception(1, &data, "Error setting VData length");
  EXPECT_STREQ(exception.Description().CString(), "Exception id: 1 src: VData descr: Error setting VData length");
  VException::SetRaised(false);
}

TEST(DataTest, DatesCompareAndPrintInAsctimeForm) {
  VDate first(86400 * 3);
  // The typed zero selects the seconds; a literal 0 could also be taken for a null pointer.
  VDate second(std::int64_t{0});
  EXPECT_FALSE(first.IsEqual(&second));
  second.SetDate(&first);
  EXPECT_TRUE(first.IsEqual(&second));
  EXPECT_TRUE(first.IsEqualToDate(&second));

  // The expected texts are in UTC, and tzset makes the C library read the changed variable.
  setenv("TZ", "UTC", 1);
  tzset();
  VString text;
  VDate::TimeText(0, text);
  // The day is padded to two places, and the newline that asctime itself appends is absent.
  EXPECT_STREQ(text.CString(), "Thu Jan  1 00:00:00 1970");
  VDate::TimeText(1796876906, text);
  EXPECT_STREQ(text.CString(), "Thu Dec 10 04:28:26 2026");
  unsetenv("TZ");
  tzset();

  VObject* now = VDate::StaticClass()->CreateInstance();
  ASSERT_NE(now, nullptr);
  // A new date starts at the current time, so only a lower bound can be checked.
  EXPECT_GT(static_cast<VDate*>(now)->GetSeconds(), 1600000000);
  now->Release();
}

TEST(DataTest, FileManagerExistsAndReads) {
  std::string folder = testsupport::WinRoot() + "/files";
  std::string path = folder + "/data.bin";
  // The length is given explicitly because the content begins with a zero byte, which would
  // otherwise end the string at once: 3 bytes plus 7 letters make 10.
  ASSERT_TRUE(testsupport::WriteFile(path, std::string("\x00\x01\x02payload", 10)));
  ASSERT_TRUE(testsupport::WriteFile(folder + "/empty", ""));

  // Starts as true so that the call must really write false. A missing path also has to clear the
  // flag.
  bool isFolder = true;
  EXPECT_TRUE(VFileManager::FileExists(path.c_str(), &isFolder));
  EXPECT_FALSE(isFolder);
  EXPECT_TRUE(VFileManager::FileExists(folder.c_str(), &isFolder));
  EXPECT_TRUE(isFolder);
  EXPECT_FALSE(VFileManager::FileExists((folder + "/missing").c_str(), &isFolder));
  EXPECT_FALSE(isFolder);
  EXPECT_TRUE(VFileManager::FileExists(path.c_str()));

  VFileManager* manager = VFileManager::Instance();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(VFileManager::Instance(), manager);
  EXPECT_EQ(VFileManager::PathSeparator(), '/');

  VData* data = manager->ReadFile(path.c_str());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->RetainCount(), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data->GetBytes()), data->GetLength()),
            std::string("\x00\x01\x02payload", 10));
  data->Release();

  VData* empty = manager->ReadFile((folder + "/empty").c_str());
  // An empty file yields an object of length 0; null is kept for paths that cannot be read as a
  // file.
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetLength(), 0u);
  empty->Release();

  EXPECT_EQ(manager->ReadFile(folder.c_str()), nullptr);  // a folder is not a file
  EXPECT_EQ(manager->ReadFile((folder + "/missing").c_str()), nullptr);
  EXPECT_EQ(manager->ReadFile(nullptr), nullptr);
}

TEST(DataTest, FloorAndClamps) {
  EXPECT_EQ(Floor(2.7f), 2.0f);
  // Rounds towards minus infinity, where a cast to int would give -2.
  EXPECT_EQ(Floor(-2.1f), -3.0f);
  EXPECT_EQ(ClampToInt(5), 5);
  EXPECT_EQ(ClampToInt(5'000'000'000LL), 2147483647);
  EXPECT_EQ(ClampToInt(-7), -7);
  EXPECT_EQ(ClampToUInt16(70000), 65535);
  EXPECT_EQ(ClampToUInt16(1234), 1234);
  EXPECT_EQ(ClampToUInt16(-1), 65535);  // narrowed: the low 16 bits
  EXPECT_EQ(ClampToUInt32(5'000'000'000LL), 4294967295u);
  // The unsigned forms limit only at the top. A negative value wraps instead: 2^32 - 2 is
  // 4294967294.
  EXPECT_EQ(ClampToUInt32(-2), 4294967294u);
}

TEST(BinaryStreamTest, NumbersInEitherByteOrder) {
  struct Case {
    std::uint8_t flags;
    std::string expected;
  };
  // Byte order affects only the multi-byte numbers: 0x01020304 is written as 1, 2, 3, 4 or as 4,
  // 3, 2, 1, while the char and the bool stay single bytes. Both rows come to 4 + 2 + 1 + 1 + 8 =
  // 16 bytes.
  const Case cases[] = {
      {VAIFile::kWriting, Bytes({1, 2, 3, 4, 0xAB, 0xCD, 0x01, 1, 0, 0, 0, 0, 0, 0, 0, 9})},
      {VAIFile::kWriting | VAIFile::kLittleEndian, Bytes({4, 3, 2, 1, 0xCD, 0xAB, 0x01, 1, 9, 0, 0, 0, 0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    Written out;
    {
      VAIFile file(out.File(), c.flags);
      file.Write32(0x01020304).Write16(0xABCD).WriteChar(1).WriteBool(true).Write64(9);
    }
    std::string bytes = out.Take();
    EXPECT_EQ(bytes, c.expected);

    Reading in(bytes);
    // Keeps only the byte order of the writer and swaps the direction. The cast is needed because
    // the bit operators promote to int.
    VAIFile file(in.File(), static_cast<std::uint8_t>((c.flags & VAIFile::kLittleEndian) | VAIFile::kReading));
    EXPECT_EQ(file.Read32(), 0x01020304u);
    EXPECT_EQ(file.Read16(), 0xABCD);
    EXPECT_EQ(file.ReadChar(), 1);
    EXPECT_TRUE(file.ReadBool());
    EXPECT_EQ(file.Read64(), 9u);
    EXPECT_EQ(file.Read32(), 0u);  // past the end: zeros
  }
}

TEST(BinaryStreamTest, BoolIsTrueForOneTo127) {
  Reading in(Bytes({0, 1, 127, 128, 255}));
  VAIFile file(in.File(), VAIFile::kReading);
  EXPECT_FALSE(file.ReadBool());
  EXPECT_TRUE(file.ReadBool());
  EXPECT_TRUE(file.ReadBool());
  // 128 and 255 are negative as signed 8-bit values, which fits a test for greater than zero.
  EXPECT_FALSE(file.ReadBool());
  EXPECT_FALSE(file.ReadBool());
}

TEST(BinaryStreamTest, CountedStrings) {
  Written out;
  {
    VAIFile file(out.File(), VAIFile::kWriting);
    file.WriteString("abc").WriteString(nullptr).WriteString("");
  }
  std::string bytes = out.Take();
  // The count takes two bytes and includes the terminating zero, so "abc" has 4. Null is written
  // exactly like the empty string and cannot be told apart when read back.
  EXPECT_EQ(bytes, Bytes({0, 4, 'a', 'b', 'c', 0, 0, 1, 0, 0, 1, 0}));

  Reading in(bytes);
  VAIFile file(in.File(), VAIFile::kReading);
  // ReadString replaces the buffer behind this pointer, so one variable serves both reads and the
  // caller frees it once at the end.
  char* text = nullptr;
  file.ReadString(&text);
  EXPECT_STREQ(text, "abc");
  file.ReadString(&text);
  EXPECT_STREQ(text, "");
  std::free(text);
}

TEST(BinaryStreamTest, OverlongStringIsCutSoTheCountStaysTrue) {
  std::string huge(70000, 'h');
  Written out;
  {
    VAIFile file(out.File(), VAIFile::kWriting);
    // The number after the string acts as a marker: if the count and the bytes written disagreed,
    // Read32 would start in the wrong place.
    file.WriteString(huge.c_str()).Write32(0x11223344);
  }
  std::string bytes = out.Take();
  ASSERT_EQ(bytes.size(), 2u + 65535u + 4u);
  Reading in(bytes);
  VAIFile file(in.File(), VAIFile::kReading);
  char* text = nullptr;
  file.ReadString(&text);
  // The 16-bit count ends at 65535 and includes the terminating zero, which leaves 65534
  // characters.
  EXPECT_EQ(std::strlen(text), 65534u);
  EXPECT_EQ(file.Read32(), 0x11223344u);
  std::free(text);
}

TEST(BinaryStreamTest, FailedStringWriteIsLogged) {
  char buffer[4];
  std::FILE* small = fmemopen(buffer, sizeof buffer, "wb");
  ASSERT_NE(small, nullptr);
  // Without buffering the write fails at once; otherwise the error might appear only on a later
  // flush, after the stream object has gone. It must come before any other use of the file.
  std::setvbuf(small, nullptr, _IONBF, 0);
  testing::internal::CaptureStderr();
  {
    VAIFile file(small, VAIFile::kWriting);
    file.WriteString("too long for four bytes");
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "VAIFile::<< ARGH!\n");
  // The test closes the file itself, so a VAIFile given an open file must leave it open.
  std::fclose(small);
}

TEST(BinaryStreamTest, BoundedReadsStopAtTheChunk) {
  Reading in(Bytes({1, 2, 3, 4, 5, 6, 7}));
  VAIFile file(in.File(), VAIFile::kReading | VAIFile::kBounded);
  EXPECT_EQ(file.Read16(), 0u);  // depth 0: nothing is left
  EXPECT_EQ(in.Position(), 0);

  ASSERT_TRUE(file.PushChunk(5));
  EXPECT_EQ(file.Read16(), 0x0102u);
  EXPECT_EQ(file.BytesLeft(), 3u);
  // A number that does not fit is refused whole: neither the budget nor the file position moves,
  // and the caller gets 0.
  EXPECT_EQ(file.Read32(), 0u);  // 3 bytes left: no read
  EXPECT_EQ(file.BytesLeft(), 3u);
  EXPECT_EQ(in.Position(), 2);

  std::uint8_t block[5] = {9, 9, 9, 9, 9};
  // Unlike the number reads, a block read takes what is left and reports false. The rest of the
  // block is zero, not the old 9s.
  EXPECT_FALSE(file.ReadBytes(block, 5));  // zero-filled, then the 3 bytes left
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 5), Bytes({3, 4, 5, 0, 0}));
  EXPECT_EQ(file.BytesLeft(), 0u);
  EXPECT_EQ(file.ReadChar(), 0);
  // A chunk may not be larger than what is left in the one around it, here 0 bytes.
  EXPECT_FALSE(file.PushChunk(1));
  ASSERT_TRUE(file.PopChunk());
  EXPECT_FALSE(file.PopChunk());
}

TEST(BinaryStreamTest, PoppingSkipsTheRestOfAChunk) {
  Reading in(Bytes({0, 0, 0, 6, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x12, 0x34}));
  VAIFile file(in.File(), VAIFile::kReading | VAIFile::kBounded);
  // Covers the whole stream. Reading the size leaves 8 bytes, the inner chunk takes 6 of them, and
  // popping it skips its 5 unread bytes so that 2 remain.
  ASSERT_TRUE(file.PushChunk(12));
  std::uint32_t size = file.Read32();
  ASSERT_TRUE(file.PushChunk(size));
  EXPECT_EQ(file.ReadChar(), 0xAA);
  ASSERT_TRUE(file.PopChunk());
  EXPECT_EQ(file.BytesLeft(), 2u);
  EXPECT_EQ(file.Read16(), 0x1234u);
}

TEST(BinaryStreamTest, BoundedStringsNeverLeaveTheirChunk) {
  {
    Reading in(Bytes({0, 2, 'a'}));
    VAIFile file(in.File(), VAIFile::kReading | VAIFile::kBounded);
    file.PushChunk(2);  // fewer than 3 bytes left
    char* text = nullptr;
    file.ReadString(&text);
    EXPECT_STREQ(text, "");
    // Even the count was not read, because a string needs two bytes for it and at least one for
    // the zero.
    EXPECT_EQ(in.Position(), 0);
    std::free(text);
  }
  {
    // A count of 200 in a 6-byte chunk: the rest of the chunk goes, the text is empty.
    Reading in(Bytes({0, 200, 'a', 'b', 'c', 0, 0x55}));
    VAIFile file(in.File(), VAIFile::kReading | VAIFile::kBounded);
    // The outer chunk includes the 0x55 behind the string, which shows afterwards that reading
    // resumed at the right place.
    file.PushChunk(7);
    file.PushChunk(6);
    // Allocated with malloc because ReadString may free or resize the buffer. The old text must
    // not survive a failed read.
    char* text = static_cast<char*>(std::malloc(4));
    std::strcpy(text, "old");
    file.ReadString(&text);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(file.BytesLeft(), 0u);
    file.PopChunk();
    EXPECT_EQ(file.ReadChar(), 0x55);
    std::free(text);
  }
  {
    Reading in(Bytes({0, 3, 'h', 'i', 0}));
    VAIFile file(in.File(), VAIFile::kReading | VAIFile::kBounded);
    // The exact fit: 2 bytes of count and 3 of text use up the chunk.
    file.PushChunk(5);
    char* text = nullptr;
    file.ReadString(&text);
    EXPECT_STREQ(text, "hi");
    EXPECT_EQ(file.BytesLeft(), 0u);
    std::free(text);
  }
}

TEST(BinaryStreamTest, OpensAndClosesFiles) {
  std::string path = testsupport::WinRoot() + "/tmp/stream.bin";
  VAIFile writer;
  ASSERT_TRUE(writer.Open(path.c_str(), VAIFile::kWriting));
  // An open stream refuses a second Open and stays usable, as the following write shows.
  EXPECT_FALSE(writer.Open(path.c_str(), VAIFile::kWriting));
  writer.Write32(7);
  // Closing flushes the buffered bytes, so it must come before the file is read back.
  EXPECT_TRUE(writer.Close());
  EXPECT_FALSE(writer.Close());
  EXPECT_EQ(testsupport::ReadFile(path), Bytes({0, 0, 0, 7}));

  VAIFile reader;
  ASSERT_TRUE(reader.Open(path.c_str(), VAIFile::kReading));
  EXPECT_TRUE(reader.IsReading());
  EXPECT_EQ(reader.Read32(), 7u);
  // The path treats a regular file as a folder, so opening it has to fail.
  EXPECT_FALSE(VAIFile().Open((path + "/nope").c_str(), VAIFile::kReading));
}

}  // namespace
