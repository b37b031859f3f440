// The vendor a person names with -vendor: against the vendor a plug-in gives.
#include "VendorMatch.h"

#include <gtest/gtest.h>

namespace {

TEST(VendorMatch, APersonsSpellingMeetsThePlugInsOwn) {
  struct Case {
    const char* found;  // as the probe recorded it
    const char* asked;  // as the person wrote it
    bool matches;
  };
  const Case cases[] = {
      {"Oramel Research, Inc.", "Oramel Research", true},
      {"Oramel Research, Inc.", "oramel research", true},
      {"Oramel Research, Inc.", "ORAMEL RESEARCH, INC.", true},
      {"Oramel Research, Inc.", "Oramel Research Inc", true},
      {"Oramel Research, Inc.", "  Oramel   Research ", true},
      {"Oramel Research", "Oramel Research, Inc.", true},
      {"Oramel Research,Inc.", "Oramel Research", true},
      {"Acme GmbH & Co. KG", "Acme", true},
      {"Acme Audio Ltd.", "acme audio", true},
      {"Acme Audio LLC", "Acme Audio, LLC", true},
      {"Oramel Research, Inc.", "Oramel", false},
      {"Oramel Research, Inc.", "Research", false},
      {"Oramel Research, Inc.", "Oramel Research Labs", false},
      {"Acme", "Acme Audio", false},
      {"Martin Eastwood, falkTX", "Martin Eastwood", false},
      {"Martin Eastwood, falkTX", "martin eastwood, FALKTX", true},
      // A name that is nothing but a company form stays what it is.
      {"Inc", "inc.", true},
      {"Inc", "Acme Inc", false},
      // The probe keeps 22 characters of a vendor of 24 or more, and makes slashes '_'.
      {"A Vendor With A Long N", "A Vendor With A Long Name 1234", true},
      {"A Vendor With A Long N", "a vendor with a long name, inc.", true},
      {"AC_DC Audio", "AC/DC Audio", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VendorMatches(c.found, c.asked), c.matches) << "\"" << c.found << "\" asked as \"" << c.asked << "\"";
}

TEST(VendorMatch, TheComparedFormDropsCaseSpacingAndTheCompanyFormAtTheEnd) {
  EXPECT_EQ(ComparableVendor("Oramel Research, Inc."), "oramel research");
  EXPECT_EQ(ComparableVendor(" Pelorin \t Testbed "), "pelorin testbed");
  EXPECT_EQ(ComparableVendor("Studio Oy Ab"), "studio");
  EXPECT_EQ(ComparableVendor("Co"), "co");
  EXPECT_EQ(ComparableVendor("(unknown)"), "(unknown)");
}

}  // namespace
