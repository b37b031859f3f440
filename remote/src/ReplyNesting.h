#pragma once
// A streaming pass over a reply that counts how deeply its elements nest, made before
// the toolkit builds a tree: the toolkit frees its trees by recursion, so a deep reply
// from a hostile peer would exhaust the stack. The pass reads with expat, the parser
// beneath the toolkit's XML classes, so it sees the document as the toolkit will; expat
// itself does not recurse per level.
#include <string>

namespace pelremote {

// False when an element of reply lies more than limit levels deep, when reply declares a
// document type (whose entities could nest without end), or when expat cannot read reply
// to its end (the toolkit would not read it either).
bool ReplyNestingWithin(const std::string& reply, int limit);

}  // namespace pelremote
