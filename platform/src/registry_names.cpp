/*
 * Turns a registry name into an entry name and back as far as possible. Escape folds the name with
 * Fold, keeps a small set of characters, writes the rest as %XX, and cuts and hashes what grows
 * too long. KeyEntry and ValueEntry build on it, the Is tests tell the kinds apart by their first
 * characters or a '~', and NameOfEntry undoes the %XX. Everything here is a pure function without
 * shared state.
 */
#include "registry_names.h"

#include <cstdint>

namespace win::regnames {

namespace {

// Escaped names longer than this are cut and hashed, keeping entries well below NAME_MAX.
constexpr std::size_t kMaxEscaped = 200;
// 180 characters, '~' and 16 hex digits make at most 197, so a cut entry stays within kMaxEscaped.
constexpr std::size_t kHashedPrefix = 180;

constexpr char kHex[] = "0123456789ABCDEF";

char FoldChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool KeptLiterally(char c, bool first) {
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') return true;
  return c == '.' && !first;
}

std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Escape(std::string_view name) {
  std::string folded = Fold(name);
  std::string out;
  out.reserve(folded.size());
  for (std::size_t i = 0; i < folded.size(); ++i) {
    char c = folded[i];
    if (KeptLiterally(c, i == 0)) {
      out += c;
    } else {
      // A signed char above 0x7F would index kHex with a negative number; as unsigned, byte 0xE9
      // gives "%E9".
      auto byte = static_cast<unsigned char>(c);
      const char escaped[3] = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
      out.append(escaped, sizeof escaped);
    }
  }
  if (out.size() <= kMaxEscaped) return out;
  // Cut outside an escape sequence: a '%' in the last two bytes of the prefix would split one.
  std::size_t cut = kHashedPrefix;
  if (out[cut - 1] == '%')
    cut -= 1;
  else if (out[cut - 2] == '%')
    cut -= 2;
  out.resize(cut);
  out += '~';
  // Hashing the folded name gives spellings that differ only in case the same entry.
  std::uint64_t hash = Fnv1a(folded);
  for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(hash >> shift) & 0xF];
  return out;
}

}  // namespace

std::string Fold(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = FoldChar(c);
  return out;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldChar(a[i]) != FoldChar(b[i])) return false;
  }
  return true;
}

std::string KeyEntry(std::string_view name) { return Escape(name); }

std::string ValueEntry(std::string_view name) {
  std::string entry = "@";
  entry += Escape(name);
  return entry;
}

bool IsKeyEntry(std::string_view entry) { return !entry.empty() && entry[0] != '.' && entry[0] != '@'; }

bool IsValueEntry(std::string_view entry) { return !entry.empty() && entry[0] == '@'; }

bool IsTempEntry(std::string_view entry) { return entry.substr(0, kTempPrefix.size()) == kTempPrefix; }

// Escape writes a literal '~' as "%7E", so a bare one comes only from a cut.
bool IsHashedEntry(std::string_view entry) { return entry.find('~') != std::string_view::npos; }

std::string NameOfEntry(std::string_view entry) {
  if (IsValueEntry(entry)) entry.remove_prefix(1);
  std::string out;
  out.reserve(entry.size());
  for (std::size_t i = 0; i < entry.size(); ++i) {
    // A '%' without two hex digits after it is kept as it stands.
    if (entry[i] == '%' && i + 2 < entry.size() && HexValue(entry[i + 1]) >= 0 && HexValue(entry[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(entry[i + 1]) * 16 + HexValue(entry[i + 2]));
      i += 2;
    } else {
      out += entry[i];
    }
  }
  return out;
}

}  // namespace win::regnames
