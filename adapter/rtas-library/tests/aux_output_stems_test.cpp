// Aux output stems: the stem record and channel flags of one stem, the ordered list with
// its channel total, the host's stem description, and channel lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AuxOutputStemList.h"
#include "CAOSInfo.h"
#include "support/ErrorCode.h"

namespace {

// The name is read as a zero-terminated string, so only the bytes before the first zero take part
// in a comparison.
std::string Name(const SFicPlugInStemInfo& record) { return reinterpret_cast<const char*>(record.name); }

}  // namespace

TEST(CAOSInfo, DefaultStemHasNoChannelsAndEveryFlagReadsOne) {
  CAOSInfo stem;
  const SFicPlugInStemInfo* record = stem.GetRecord();
  EXPECT_EQ(record->idOrPresent, -1);
  EXPECT_EQ(record->firstChannel, -1);
  EXPECT_EQ(record->format, -100);
  EXPECT_EQ(Name(*record), "");
  EXPECT_EQ(stem.GetNumChannels(), 0);
  // A position outside the stem reads as 1, and with no channels even position 0 is outside.
  for (std::int32_t position : {-1, 0, 1, 100}) EXPECT_EQ(stem.GetChannelFlag(position), 1) << position;
  // There is no channel for this write to land on, so it is dropped and the next read still gives
  // 1, not 0.
  stem.SetChannelFlag(0, 0);
  EXPECT_EQ(stem.GetChannelFlag(0), 1);
}

TEST(CAOSInfo, StemTakesItsChannelsFromTheFormat) {
  // The arguments are format, first channel, name and id. Format 1 makes two channels, so the
  // valid flag positions are 0 and 1, and both flags start at 0.
  CAOSInfo stem(1, 3, "Out 3+4", 1);
  EXPECT_EQ(stem.GetNumChannels(), 2);
  EXPECT_EQ(stem.GetRecord()->firstChannel, 3);
  EXPECT_EQ(stem.GetRecord()->format, 1);
  EXPECT_EQ(Name(*stem.GetRecord()), "Out 3+4");
  EXPECT_EQ(stem.GetChannelFlag(0), 0);
  EXPECT_EQ(stem.GetChannelFlag(1), 0);
  EXPECT_EQ(stem.GetChannelFlag(2), 1);
  stem.SetChannelFlag(1, 7);
  // Positions 2 and -1 lie just outside the two channels, so these writes must leave both stored
  // flags alone.
  stem.SetChannelFlag(2, 7);
  stem.SetChannelFlag(-1, 7);
  EXPECT_EQ(stem.GetChannelFlag(1), 7);
  EXPECT_EQ(stem.GetChannelFlag(0), 0);

  // Format 10 is accepted with eight channels, here even with a null name, while its neighbour 11
  // and the negative -1 make the constructor throw.
  EXPECT_EQ(CAOSInfo(10, 1, nullptr, 2).GetNumChannels(), 8);
  EXPECT_EQ(CodeOf([] { CAOSInfo stem(11, 3, "x", 1); }), -7401);
  EXPECT_EQ(CodeOf([] { CAOSInfo stem(-1, 3, "x", 1); }), -7401);

  const std::string longName(300, 'n');
  CAOSInfo named(0, 1, longName.c_str(), 1);
  // A name of 300 characters is cut to 255 and still ends with a zero, otherwise Name would read
  // on past it.
  EXPECT_EQ(Name(*named.GetRecord()), longName.substr(0, 255));
}

TEST(AuxOutputStemList, AddsStemsAndKeepsTheChannelTotal) {
  AuxOutputStemList list;
  // Null is refused before the list changes, so the count stays 0.
  EXPECT_EQ(CodeOf([&] { list.Add(nullptr); }), -7053);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Add(new CAOSInfo(1, 3, "Out 3+4", 1)), 2);
  EXPECT_EQ(list.GetTotalChannels(), 2);
  // Add returns the running channel total rather than a position: 2 from the first stem plus 8
  // from format 10 gives 10.
  EXPECT_EQ(list.Add(new CAOSInfo(10, 5, "Wide", 1)), 10);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(Name(*list.Get(1)->GetRecord()), "Wide");
  // Positions count from 0, so with two stems the first bad one above the range is 2.
  for (std::int32_t position : {-1, 2, 99}) {
    EXPECT_EQ(CodeOf([&] { list.Get(position); }), -7103) << position;
  }
}

TEST(AuxOutputStemList, FillsTheHostsStemDescription) {
  AuxOutputStemList list;
  list.Add(new CAOSInfo(1, 3, "Out 3+4", 1));
  list.Add(new CAOSInfo(1, 5, "Hidden", 0));

  SFicPlugInStemInfo info;
  // The 0xEE fill makes a field that was left unwritten recognisable afterwards.
  std::memset(&info, 0xEE, sizeof info);
  list.GetStemInfo(0, &info);
  EXPECT_EQ(info.idOrPresent, 1);
  EXPECT_EQ(info.firstChannel, 3);
  EXPECT_EQ(info.format, 1);
  EXPECT_EQ(Name(info), "Out 3+4");

  // A stem with id 0 is reported absent and nothing more is written.
  std::memset(&info, 0xEE, sizeof info);
  list.GetStemInfo(1, &info);
  EXPECT_EQ(info.idOrPresent, 0);
  EXPECT_EQ(static_cast<std::uint32_t>(info.firstChannel), 0xEEEEEEEEu);

  // Outside the stems nothing is written at all.
  for (std::int32_t position : {-1, 2}) {
    std::memset(&info, 0xEE, sizeof info);
    list.GetStemInfo(position, &info);
    EXPECT_EQ(static_cast<std::uint32_t>(info.idOrPresent), 0xEEEEEEEEu) << position;
  }
  // A null record must be tolerated even for a stem that exists; the call only has to return.
  list.GetStemInfo(0, nullptr);
}

TEST(AuxOutputStemList, FindsChannelsAndTheirFlags) {
  AuxOutputStemList one;
  one.Add(new CAOSInfo(1, 3, "Out 3+4", 1));
  // The stem starts at 3 and has two channels, so it holds 3 and 4; 2 and 5 are the nearest
  // misses, and INT32_MAX tries the top of the range.
  const struct {
    std::int32_t channel;
    bool found;
    std::int32_t position;
    std::int32_t inStem;
  } cases[] = {{3, true, 0, 0}, {4, true, 0, 1}, {5, false, -1, -1}, {2, false, -1, -1}, {INT32_MAX, false, -1, -1}};
  for (const auto& c : cases) {
    // Both outputs start at 9, so the -1 expected on a miss shows that they are written even then.
    std::int32_t position = 9, inStem = 9;
    EXPECT_EQ(one.FindChannel(c.channel, &position, &inStem), c.found) << c.channel;
    EXPECT_EQ(position, c.position) << c.channel;
    EXPECT_EQ(inStem, c.inStem) << c.channel;
    EXPECT_EQ(one.IsAuxOutputChannel(c.channel), c.found) << c.channel;
  }

  // Overlapping stems: the first one in order holds the channel.
  AuxOutputStemList list;
  list.Add(new CAOSInfo(1, 3, "A", 1));
  list.Add(new CAOSInfo(2, 4, "B", 1));
  std::int32_t position = -1, inStem = -1;
  // A holds channels 3 and 4, B holds 4 and 5. Channel 5 is therefore in B at 5 - 4 = 1.
  EXPECT_TRUE(list.FindChannel(5, &position, &inStem));
  EXPECT_EQ(position, 1);
  EXPECT_EQ(inStem, 1);
  EXPECT_TRUE(list.FindChannel(4, &position, &inStem));
  EXPECT_EQ(position, 0);

  EXPECT_EQ(list.GetChannelFlagOf(4), 0);
  EXPECT_EQ(list.SetChannelFlagOf(4, 3), 0);
  EXPECT_EQ(list.GetChannelFlagOf(4), 3);
  EXPECT_EQ(list.Get(1)->GetChannelFlag(0), 0);  // B's first channel is 4 too, but A holds it
  // Channel 9 is in no stem: the set still answers 0 but stores nothing, and the read gives the
  // outside value 1.
  EXPECT_EQ(list.SetChannelFlagOf(9, 3), 0);
  EXPECT_EQ(list.GetChannelFlagOf(9), 1);
}

namespace {

// Logs its number when destroyed. The log is held by reference and must outlive the stem.
struct RecordedStem : CAOSInfo {
  RecordedStem(std::vector<int>& log, int number) : CAOSInfo(0, number, "s", 1), m_log(log), m_number(number) {}
  ~RecordedStem() override { m_log.push_back(m_number); }
  std::vector<int>& m_log;
  int m_number;
};

}  // namespace

TEST(AuxOutputStemList, DestroysItsStemsFirstToLast) {
  std::vector<int> log;
  {
    // The list owns the stems given to it, so leaving this inner scope destroys them while the log
    // outside is still alive.
    AuxOutputStemList list;
    for (int number : {1, 2, 3}) list.Add(new RecordedStem(log, number));
  }
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
}
