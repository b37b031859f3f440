#pragma once
// Reading pages without an engine: links, titles, addresses.
#include <string>
#include <vector>

namespace browser {

// The href values of the page's <a> elements, in document order.
std::vector<std::string> LinkTargets(const std::string& html);
// The text of the page's <title>, empty when it has none.
std::string TitleOf(const std::string& html);
// `link` resolved against the address `base`.
std::string ResolveLink(const std::string& base, const std::string& link);
// The scheme of an address, lower-cased ("" without one).
std::string SchemeOf(const std::string& url);
// The local path of a "file:" address, percent-decoded.
std::string FilePathOf(const std::string& url);

}  // namespace browser
