#include "VendorMatch.h"

#include <array>
#include <string_view>

#include "PluginDetection.h"

namespace {

// Lower case, without dots, as they end a vendor's name.
constexpr std::array<std::string_view, 22> kCompanyForms = {
    "inc", "incorporated", "ltd", "limited", "llc",  "llp", "gmbh", "corp", "corporation", "co", "company",
    "plc", "ag",           "sa",  "sas",     "sarl", "srl", "bv",   "ab",   "oy",          "kg", "pty"};

bool IsCompanyForm(std::string_view word) {
  std::string bare;
  for (char c : word)
    if (c != '.') bare += c;
  for (std::string_view form : kCompanyForms)
    if (bare == form) return true;
  return false;
}

bool IsTrailingMark(char c) { return c == ' ' || c == ',' || c == '.' || c == '&' || c == '-'; }

void DropTrailingMarks(std::string& text) {
  while (!text.empty() && IsTrailingMark(text.back())) text.pop_back();
}

}  // namespace

std::string ComparableVendor(const std::string& vendor) {
  std::string text;
  for (char c : vendor) {
    const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (space) {
      if (!text.empty() && text.back() != ' ') text += ' ';
      continue;
    }
    text += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  DropTrailingMarks(text);
  // "Acme GmbH & Co. KG" loses every form; the first word always stays. ", Inc." and
  // ",Inc." alike.
  for (;;) {
    const std::size_t separator = text.find_last_of(" ,");
    if (separator == std::string::npos) break;
    if (!IsCompanyForm(std::string_view(text).substr(separator + 1))) break;
    text.resize(separator);
    DropTrailingMarks(text);
  }
  return text;
}

bool VendorMatches(const std::string& found, const std::string& asked) {
  const std::string foundForm = ComparableVendor(found);
  // The probe cut a long vendor and replaced its slashes; the same done to what the person
  // wrote meets it.
  return foundForm == ComparableVendor(asked) || foundForm == ComparableVendor(PluginDetection::ProbeFormOfText(asked));
}
