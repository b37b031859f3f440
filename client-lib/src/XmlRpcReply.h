#pragma once
// Reading patch-protocol replies: element names compared exactly, struct members
// read in order, each the next "member" sibling of the one before.
#include <cstddef>
#include <string>

#include "PatchRecords.h"

class TiXmlDocument;
class TiXmlElement;

namespace QuorvinXMLRPC {

// Parses reply into document: 0, or -102 when the parser would nest it deeper than
// maxDepth or it is not well-formed.
int ParseReplyText(const std::string& reply, int maxDepth, TiXmlDocument& document);

// 0 for a "methodResponse" without a fault; the fault's non-zero code; else -102.
int CheckReply(const TiXmlElement* root);

// params/param/value of a reply: a struct of bank-name, bank-msb, bank-lsb and an
// optional patch, or no struct at all (255s).
int ReadPatchAddress(const TiXmlElement* root, PatchAddress& address);

// The data element of the bank array of a GetMultisAndSingles reply; null when absent.
const TiXmlElement* BankArray(const TiXmlElement* root);

// One bank value; -102 also for an MSB other than 0 or 1 or an LSB outside 0 to 127.
// Patches numbered outside the bank's slots are skipped; names are cut to
// Bank::kMaxNameBytes.
int ReadBank(const TiXmlElement* value, Bank& bank);

}  // namespace QuorvinXMLRPC
