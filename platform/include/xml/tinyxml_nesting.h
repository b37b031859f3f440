#pragma once
// A look at how deeply TinyXML (2.6) would nest the elements of a text, taken before the
// text is parsed. TinyXML parses, copies and frees its tree by recursion, one level per
// element, so a hostile text must be refused before it reaches the parser.
//
// The scan reads the text by TinyXML's own lexical rules, not by XML's: an unknown node
// ("<" followed by anything that cannot start a name, "<!" other than a comment or CDATA,
// "<?" other than "<?xml") runs to the next '>' whatever quotes it holds; comments and
// CDATA run to their terminators; only the version, encoding and standalone attributes of
// a declaration are quoted; numeric character references run to the next ';'; and once a
// byte-order mark or a declaration has chosen UTF-8, text and quoted values are read in
// whole UTF-8 sequences. Where TinyXML stops reading, the scan stops too.
//
// It lives in the platform layer because the client library and the foundation library
// both parse with TinyXML and both link this layer; it reads bytes only and does not
// need TinyXML itself.
#include "win/api.h"

namespace PELORIN_PLATFORM_API xml {

// False when TinyXML, reading the terminated text, would hold more than limit elements
// open inside one another (an empty-element tag opens nothing), or would step past the
// text's terminating NUL inside a UTF-8 sequence. Takes time linear in the length of
// the text, without recursion.
bool TinyXmlNestingWithin(const char* text, int limit);

}  // namespace xml
