/*
 * Picks links, titles and address parts out of strings by plain searches, with no HTML parser
 * behind them. Lower changes bytes one for one, so an offset found in the lower-cased copy also
 * fits the original, from which values are cut with their case kept. SchemeOf is the base of the
 * address half: ResolveLink uses it to tell a full address from a relative one, and FilePathOf to
 * turn away other schemes. No state is kept between calls.
 */
#include "PageText.h"

#include <cctype>

namespace browser {

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The value of attribute `name` in the tag text `tag` (from '<' to '>').
bool AttributeValue(const std::string& tag, const std::string& name, std::string& value) {
  const std::string lower = Lower(tag);
  std::size_t at = 0;
  while ((at = lower.find(name, at)) != std::string::npos) {
    // Whitespace must come before the name, so the "href" inside "data-href" is passed over.
    const bool starts = at > 0 && std::isspace(static_cast<unsigned char>(lower[at - 1]));
    std::size_t p = at + name.size();
    while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
    // The name must also end here: in `hreflang="en"` the next character is 'l', not '=', and the
    // search goes on behind it.
    if (!starts || p >= tag.size() || tag[p] != '=') {
      at += name.size();
      continue;
    }
    ++p;
    while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
    if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
      const char quote = tag[p];
      const std::size_t end = tag.find(quote, p + 1);
      if (end == std::string::npos) return false;
      value = tag.substr(p + 1, end - p - 1);
      return true;
    }
    // An unquoted value runs to the next space or '>'. An empty one still counts as found.
    std::size_t end = p;
    while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '>') ++end;
    value = tag.substr(p, end - p);
    return true;
  }
  return false;
}

// Gives -1 for anything but a hex digit, which FilePathOf tests before it uses the value.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::vector<std::string> LinkTargets(const std::string& html) {
  std::vector<std::string> links;
  const std::string lower = Lower(html);
  std::size_t at = 0;
  while ((at = lower.find("<a", at)) != std::string::npos) {
    const std::size_t end = lower.find('>', at);
    if (end == std::string::npos) break;
    // In range: '<' and 'a' take the first two places, so the '>' found is at `at + 2` or later.
    const char after = lower[at + 2];
    // The space tells <a ...> from <abbr> or <article>.
    if (std::isspace(static_cast<unsigned char>(after))) {
      std::string href;
      if (AttributeValue(html.substr(at, end - at), "href", href)) links.push_back(href);
    }
    at = end;
  }
  return links;
}

std::string TitleOf(const std::string& html) {
  const std::string lower = Lower(html);
  const std::size_t open = lower.find("<title>");
  if (open == std::string::npos) return {};
  const std::size_t close = lower.find("</title>", open);
  if (close == std::string::npos) return {};
  // 7 is the length of "<title>". In "<title>First</title>" the tags are at 0 and 12, so 5
  // characters are taken from 7.
  return html.substr(open + 7, close - open - 7);
}

std::string SchemeOf(const std::string& url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  // A '/' before the colon ends up here too, so "a/b:c" has no scheme and is a relative link.
  for (std::size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
  }
  return Lower(url.substr(0, colon));
}

std::string ResolveLink(const std::string& base, const std::string& link) {
  if (!SchemeOf(link).empty()) return link;
  const std::string scheme = SchemeOf(base);
  if (scheme.empty()) return link;
  // The authority ends at the first '/' after "scheme://".
  std::size_t pathStart = scheme.size() + 1;
  if (base.compare(pathStart, 2, "//") == 0) {
    pathStart = base.find('/', pathStart + 2);
    if (pathStart == std::string::npos) pathStart = base.size();
  }
  const std::string origin = base.substr(0, pathStart);
  if (!link.empty() && link[0] == '/') return origin + link;
  std::string path = base.substr(pathStart);
  // The query goes first, since a '/' in it would be mistaken for the end of the folder.
  const std::size_t cut = path.find_first_of("?#");
  if (cut != std::string::npos) path.resize(cut);
  path = path.substr(0, path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  std::string rest = link;
  while (true) {
    if (rest.compare(0, 2, "./") == 0) {
      rest.erase(0, 2);
    } else if (rest.compare(0, 3, "../") == 0) {
      rest.erase(0, 3);
      if (path.size() > 1) {
        // From "/a/b/" the search starts at 3, before the closing '/', finds 2 and leaves "/a/".
        // At "/" further "../" steps are dropped without effect.
        const std::size_t up = path.rfind('/', path.size() - 2);
        path.resize(up == std::string::npos ? 1 : up + 1);
      }
    } else {
      break;
    }
  }
  if (path.empty()) path = "/";
  return origin + path + rest;
}

std::string FilePathOf(const std::string& url) {
  if (SchemeOf(url) != "file") return {};
  std::string rest = url.substr(5);
  if (rest.compare(0, 2, "//") == 0) {
    const std::size_t slash = rest.find('/', 2);
    rest = slash == std::string::npos ? std::string() : rest.substr(slash);  // "localhost" or empty authority
  }
  // Cut before decoding, so that an escaped %23 or %3F stays part of the file's name.
  const std::size_t cut = rest.find_first_of("?#");
  if (cut != std::string::npos) rest.resize(cut);
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // Both digits must lie inside the string. "%41" gives 4 * 16 + 1 = 65, 'A'; a '%' without two
    // hex digits is copied as it is.
    if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0) {
      const char decoded = static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
      if (decoded == '\0') return {};  // no path holds a NUL
      path += decoded;
      i += 2;
    } else {
      path += rest[i];
    }
  }
  return path;
}

}  // namespace browser
