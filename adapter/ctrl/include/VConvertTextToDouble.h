#pragma once
// The base of the text-to-double converters; it has no conversion of its own.
#include "VConvertFromTextTmpl.h"

namespace VCtrl {

class VConvertTextToDouble : public VConvertFromTextTmpl<double> {};

}  // namespace VCtrl
