#include "xml/tinyxml_nesting.h"

#include <cstring>
#include <string>

namespace xml {

namespace {

using Byte = unsigned char;

enum class Encoding { kUnknown, kLegacy, kUtf8 };

bool IsSpace(Byte c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(Byte c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(Byte c) { return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
// Bytes from 127 up count as letters, so that any UTF-8 sequence can be part of a name.
bool StartsName(Byte c) { return c >= 127 || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_'; }
bool ContinuesName(Byte c) { return StartsName(c) || IsDigit(c) || c == '-' || c == '.' || c == ':'; }

bool StartsWith(const Byte* p, const char* prefix) {
  return std::strncmp(reinterpret_cast<const char*>(p), prefix, std::strlen(prefix)) == 0;
}

// prefix is lower case; the text is compared ignoring ASCII case.
bool StartsWithNoCase(const Byte* p, const char* prefix) {
  for (; *prefix; ++p, ++prefix) {
    const Byte c = (*p >= 'A' && *p <= 'Z') ? static_cast<Byte>(*p + ('a' - 'A')) : *p;
    if (c != static_cast<Byte>(*prefix)) return false;
  }
  return true;
}

// The bytes of a UTF-8 sequence as TinyXML counts them from its first byte; stray and
// invalid bytes count one.
int SequenceLength(Byte lead) {
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 1;
}

// An encoding attribute chooses UTF-8 when it is empty or starts "UTF-8" or "UTF8".
Encoding EncodingNamed(const std::string& name) {
  const Byte* text = reinterpret_cast<const Byte*>(name.c_str());
  if (!*text || StartsWithNoCase(text, "utf-8") || StartsWithNoCase(text, "utf8")) return Encoding::kUtf8;
  return Encoding::kLegacy;
}

// Each step returns where reading goes on, or null where TinyXML stops reading the text.
class NestingScan {
 public:
  NestingScan(const char* text, int limit) : text_(reinterpret_cast<const Byte*>(text)), limit_(limit) {}

  bool Within() {
    const Byte* p = text_;
    if (p[0] == 0xef && p[1] == 0xbb && p[2] == 0xbf) encoding_ = Encoding::kUtf8;
    for (p = SkipSpace(p); p && *p && deepest_ <= limit_; p = p ? SkipSpace(p) : nullptr) {
      if (*p != '<') {
        // Outside every element anything but markup ends the document.
        p = depth_ > 0 ? Text(p, '<', nullptr) : nullptr;
      } else if (depth_ > 0 && p[1] == '/') {
        p = EndTag(p);
      } else if (StartsWithNoCase(p, "<?xml")) {
        // The first declaration outside the elements settles an encoding not yet known.
        const bool settles = depth_ == 0 && encoding_ == Encoding::kUnknown;
        std::string encoding;
        p = Declaration(p, settles ? &encoding : nullptr);
        if (p && settles) encoding_ = EncodingNamed(encoding);
      } else if (StartsWith(p, "<!--")) {
        p = After(p + 4, "-->");
      } else if (StartsWith(p, "<![CDATA[")) {
        p = After(p + 9, "]]>");
      } else if (p[1] == '!' || !StartsName(p[1])) {
        // An unknown node: it ends at the next '>', quotes or not.
        p = After(p + 1, ">");
      } else {
        p = StartTag(p);
      }
    }
    return !overrun_ && deepest_ <= limit_;
  }

 private:
  const Byte* SkipSpace(const Byte* p) const {
    for (;;) {
      // In UTF-8 the byte-order mark and the two non-characters U+FFFE, U+FFFF are
      // skipped as white space.
      if (encoding_ == Encoding::kUtf8 && p[0] == 0xef &&
          ((p[1] == 0xbb && p[2] == 0xbf) || (p[1] == 0xbf && (p[2] == 0xbe || p[2] == 0xbf)))) {
        p += 3;
      } else if (IsSpace(*p)) {
        ++p;
      } else {
        return p;
      }
    }
  }

  static const Byte* After(const Byte* p, const char* terminator) {
    const char* found = std::strstr(reinterpret_cast<const char*>(p), terminator);
    return found ? reinterpret_cast<const Byte*>(found + std::strlen(terminator)) : nullptr;
  }

  // A character reference: numeric ones run to the next ';' and are checked backwards
  // only up to the nearest 'x' (hexadecimal) or '#', so what lies before that is read over
  // unseen. Anything else after '&' is a named entity or the '&' alone. decoded gets the
  // one byte TinyXML makes of it while the encoding is not known.
  static const Byte* Reference(const Byte* p, std::string* decoded) {
    if (p[1] == '#' && p[2]) {
      const bool hex = p[2] == 'x';
      if (hex && !p[3]) return nullptr;
      const char* end = std::strchr(reinterpret_cast<const char*>(p) + (hex ? 3 : 2), ';');
      if (!end) return nullptr;
      unsigned value = 0;
      unsigned scale = 1;
      for (const Byte* q = reinterpret_cast<const Byte*>(end) - 1; *q != (hex ? 'x' : '#'); --q) {
        if (hex ? !IsHexDigit(*q) : !IsDigit(*q)) return nullptr;
        const unsigned digit = IsDigit(*q) ? *q - '0' : (*q | 0x20) - 'a' + 10;
        value += digit * scale;
        scale *= hex ? 16 : 10;
      }
      if (decoded) decoded->push_back(static_cast<char>(value & 0xff));
      return reinterpret_cast<const Byte*>(end) + 1;
    }
    static const char* const kNamed[][2] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
    for (const auto& named : kNamed) {
      if (StartsWith(p, named[0])) {
        if (decoded) decoded->append(named[1]);
        return p + std::strlen(named[0]);
      }
    }
    if (decoded) decoded->push_back('&');
    return p + 1;
  }

  // One character of text or of a quoted value.
  const Byte* Character(const Byte* p, std::string* decoded) {
    if (*p == '&') return Reference(p, decoded);
    const int length = encoding_ == Encoding::kUtf8 ? SequenceLength(*p) : 1;
    for (int i = 1; i < length; ++i) {
      // TinyXML would step over the terminator and read on past the text.
      if (!p[i]) {
        overrun_ = true;
        return nullptr;
      }
    }
    if (decoded) decoded->append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(length));
    return p + length;
  }

  // Text up to the first end byte that starts a character; stops on it or on the NUL.
  const Byte* Text(const Byte* p, Byte end, std::string* decoded) {
    while (p && *p && *p != end) p = Character(p, decoded);
    return p;
  }

  // name = value, the value quoted or not; value gets the decoded text when wanted.
  const Byte* Attribute(const Byte* p, std::string* value) {
    p = SkipSpace(p);
    if (!StartsName(*p)) return nullptr;
    while (ContinuesName(*p)) ++p;
    p = SkipSpace(p);
    if (*p != '=') return nullptr;
    p = SkipSpace(p + 1);
    if (*p == '"' || *p == '\'') {
      p = Text(p + 1, *p, value);
      return p && *p ? p + 1 : nullptr;
    }
    for (; *p && !IsSpace(*p) && *p != '/' && *p != '>'; ++p) {
      if (*p == '"' || *p == '\'') return nullptr;
      if (value) value->push_back(static_cast<char>(*p));
    }
    return *p ? p : nullptr;
  }

  // "<?xml" up to its first '>' outside the quoted values of the attributes whose names
  // start with version, encoding or standalone; other words run to a space or '>'.
  const Byte* Declaration(const Byte* p, std::string* encoding) {
    p += 5;
    while (p && *p) {
      if (*p == '>') return p + 1;
      p = SkipSpace(p);
      if (StartsWithNoCase(p, "version") || StartsWithNoCase(p, "standalone")) {
        p = Attribute(p, nullptr);
      } else if (StartsWithNoCase(p, "encoding")) {
        if (encoding) encoding->clear();
        p = Attribute(p, encoding);
      } else {
        while (*p && *p != '>' && !IsSpace(*p)) ++p;
      }
    }
    return nullptr;
  }

  // An element's start tag; one that opens content adds a level.
  const Byte* StartTag(const Byte* p) {
    for (++p; ContinuesName(*p); ++p) {
    }
    for (;;) {
      p = SkipSpace(p);
      if (*p == '>') {
        if (++depth_ > deepest_) deepest_ = depth_;
        return p + 1;
      }
      if (*p == '/') return p[1] == '>' ? p + 2 : nullptr;
      p = Attribute(p, nullptr);
      if (!p) return nullptr;
    }
  }

  // "</name>", white space allowed before the '>'. A name that does not match makes
  // TinyXML stop, so it need not be compared: reading on only counts more levels.
  const Byte* EndTag(const Byte* p) {
    for (p += 2; ContinuesName(*p); ++p) {
    }
    p = SkipSpace(p);
    if (*p != '>') return nullptr;
    --depth_;
    return p + 1;
  }

  const Byte* text_;
  const int limit_;
  Encoding encoding_ = Encoding::kUnknown;
  int depth_ = 0;
  int deepest_ = 0;
  bool overrun_ = false;
};

}  // namespace

bool TinyXmlNestingWithin(const char* text, int limit) {
  if (!text) return true;
  return NestingScan(text, limit).Within();
}

}  // namespace xml
