#pragma once
// Unit versions ("1.8.20090115") compared field by field as numbers, so that 1.10
// is newer than 1.9. A field's value is its leading decimal digits (0 when none);
// missing fields count as 0.
#include <string>
#include <vector>

namespace pelremote {

std::vector<unsigned long long> VersionFields(const std::string& version);
// <0, 0 or >0 as a is older than, the same as or newer than b.
int CompareVersions(const std::string& a, const std::string& b);

}  // namespace pelremote
