#pragma once
// Whether a plug-in's vendor is the one a person named with -vendor:. People write a
// vendor as they see it (the plug-in's editor, a web page), not as the plug-in spells it:
// "oramel research" for "Oramel Research, Inc.". Letter case, spacing, and a company form
// at the end ("Inc.", ", Ltd", "GmbH", ...) do not count; neither does the probe's cut of
// a long vendor to 22 characters.
#include <string>

// The form two vendors are compared in: lower case, single spaces, no company form or
// punctuation at the end. A name that is nothing but a company form keeps it.
std::string ComparableVendor(const std::string& vendor);
// `found` as the probe recorded it, `asked` as the person wrote it.
bool VendorMatches(const std::string& found, const std::string& asked);
