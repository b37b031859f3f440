#pragma once
// One patch step: read the whole source, replace every occurrence of a placeholder,
// and put the result in place of the target. The target is replaced by rename, never
// rewritten in place, so a host that has the old file mapped keeps reading it intact.
#include <string>
#include <string_view>

// False after reporting the failure through AlertBox.
bool PatchCopyFile(const std::string& source, const std::string& target, std::string_view placeholder,
                   std::string_view replacement);
