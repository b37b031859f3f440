// Links, titles and addresses read from page text.
#include <gtest/gtest.h>

#include "PageText.h"

using namespace browser;

// Targets come back as written, unresolved. The markup covers upper case, double, single and
// missing quotes, and an attribute ahead of href; abbr, an anchor with only a name, and data-href
// must not yield a link.
TEST(PageText, LinksInDocumentOrder) {
  const std::string html =
      "<html><title>Store</title><A HREF=\"a.htm\">a</A> <abbr>x</abbr> <a class=x href='/b?c=1'>b</a>"
      "<a name=top>no link</a><a href=plain.xml>c</a><a data-href=\"no\">d</a>";
  EXPECT_EQ(LinkTargets(html), (std::vector<std::string>{"a.htm", "/b?c=1", "plain.xml"}));
  EXPECT_EQ(TitleOf(html), "Store");
  EXPECT_EQ(TitleOf("<p>none</p>"), "");
}

// For ../up.htm the base loses its query and index.htm, leaving /store/a/, and the two dots remove
// a, giving /store/up.htm. A link with its own scheme is returned unchanged.
TEST(PageText, LinksResolveAgainstThePage) {
  struct Case {
    const char* base;
    const char* link;
    const char* expected;
  } const cases[] = {
      {"http://127.0.0.5:8080/store/index.htm", "item.xml", "http://127.0.0.5:8080/store/item.xml"},
      {"http://127.0.0.5:8080/store/index.htm", "/root.xml", "http://127.0.0.5:8080/root.xml"},
      {"http://127.0.0.5:8080/store/a/index.htm?x=1", "../up.htm", "http://127.0.0.5:8080/store/up.htm"},
      {"http://127.0.0.5", "x.htm", "http://127.0.0.5/x.htm"},
      {"file:///opt/pelorin/HTML/index.htm", "help.htm", "file:///opt/pelorin/HTML/help.htm"},
      {"file:///opt/pelorin/HTML/index.htm", "forvane://127.0.0.5/a.xml", "forvane://127.0.0.5/a.xml"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveLink(c.base, c.link), c.expected) << c.base << " + " << c.link;
}

// An empty path means refusal, here for another scheme and for %00, a NUL that would end the path
// early as a C string.
TEST(PageText, FileAddressesGiveTheirPaths) {
  struct Case {
    const char* url;
    const char* path;
  } const cases[] = {
      {"file:///tmp/a%20b.htm", "/tmp/a b.htm"},
      {"file://localhost/tmp/x.htm#top", "/tmp/x.htm"},
      {"file:////tmp/x.xml", "//tmp/x.xml"},
      {"FILE:///tmp/%41.htm", "/tmp/A.htm"},
      {"file:///tmp/bad%00name", ""},
      {"http://host/x", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FilePathOf(c.url), c.path) << c.url;
  EXPECT_EQ(SchemeOf("Forvane://x"), "forvane");
  // The colon comes after a slash, so it belongs to the path.
  EXPECT_EQ(SchemeOf("/tmp/x:y"), "");
}
