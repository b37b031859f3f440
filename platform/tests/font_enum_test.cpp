/*
 * Runs EnumFontFamiliesEx with a recording callback and checks what it was told. Enumerate builds
 * the filter and hands a Collector on its own stack through the LPARAM; Collect adds one Report
 * per face and decides whether to go on. The tests then compare the reports and the value the
 * enumeration returned.
 */
#include "win/font_enum.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace win;

namespace {

struct Report {
  std::string family;
  std::string fullName;
  DWORD type;
};

struct Collector {
  std::vector<Report> reports;
  std::size_t stopAfter = 0;  // 0: never stop
};

int Collect(const LOGFONT* font, const TEXTMETRIC*, DWORD type, LPARAM param) {
  auto& collector = *reinterpret_cast<Collector*>(param);
  // The LOGFONT sits at the start of an ENUMLOGFONTEX, so the same pointer also reaches the full
  // name.
  const auto* full = reinterpret_cast<const ENUMLOGFONTEX*>(font);
  collector.reports.push_back({font->lfFaceName, full->elfFullName, type});
  // With stopAfter 2, the first report returns 1 and the second returns 0, which ends the
  // enumeration.
  return collector.stopAfter && collector.reports.size() >= collector.stopAfter ? 0 : 1;
}

std::vector<Report> Enumerate(const char* family, std::size_t stopAfter = 0, int* result = nullptr) {
  LOGFONT filter{};
  filter.lfCharSet = static_cast<BYTE>(DEFAULT_CHARSET);
  // The filter is zeroed, so copying at most LF_FACESIZE - 1 characters leaves a terminator.
  std::strncpy(filter.lfFaceName, family, LF_FACESIZE - 1);
  Collector collector;
  collector.stopAfter = stopAfter;
  int last = EnumFontFamiliesEx(nullptr, &filter, &Collect, reinterpret_cast<LPARAM>(&collector), 0);
  if (result) *result = last;
  return collector.reports;
}

bool HasFace(const std::vector<Report>& reports, const std::string& family, const std::string& fullName) {
  for (const Report& r : reports)
    if (r.family == family && r.fullName == fullName) return true;
  return false;
}

}  // namespace

TEST(FontEnumeration, ListsTheTrueTypeFacesWithFullAndFamilyNames) {
  int result = 0;
  std::vector<Report> all = Enumerate("", 0, &result);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(HasFace(all, "Liberation Sans", "Liberation Sans"));
  EXPECT_TRUE(HasFace(all, "Liberation Sans", "Liberation Sans Bold"));
  EXPECT_TRUE(HasFace(all, "Liberation Serif", "Liberation Serif Italic"));
  for (const Report& r : all) {
    EXPECT_EQ(r.type, TRUETYPE_FONTTYPE);
    EXPECT_FALSE(r.family.empty());
    EXPECT_LT(r.family.size(), static_cast<std::size_t>(LF_FACESIZE));
    EXPECT_LT(r.fullName.size(), static_cast<std::size_t>(LF_FULLFACESIZE));
  }
}

TEST(FontEnumeration, AFaceNameListsOnlyThatFamilyIgnoringCase) {
  std::vector<Report> sans = Enumerate("liberation sans");
  ASSERT_GE(sans.size(), 4u);  // regular, bold, italic, bold italic
  for (const Report& r : sans) EXPECT_EQ(r.family, "Liberation Sans");
  int result = -1;
  EXPECT_TRUE(Enumerate("No Such Family Here", 0, &result).empty());
  EXPECT_EQ(result, 0);
}

TEST(FontEnumeration, AZeroFromTheCallbackStopsAndIsReturned) {
  int result = -1;
  EXPECT_EQ(Enumerate("", 2, &result).size(), 2u);
  EXPECT_EQ(result, 0);
  // The null filter has to be refused before the callback runs, because Collect would dereference
  // param 0 as its Collector.
  EXPECT_EQ(EnumFontFamiliesEx(nullptr, nullptr, &Collect, 0, 0), 0);
}
