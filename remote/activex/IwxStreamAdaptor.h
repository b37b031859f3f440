#pragma once
// A stream adaptor over a toolkit input stream, which it owns.
#include <memory>

#include "IStreamAdaptorBase.h"

#include <wx/stream.h>

namespace pelremote {

class IwxStreamAdaptor : public IStreamAdaptorBase {
 public:
  explicit IwxStreamAdaptor(wxInputStream* stream) : stream_(stream) {}

 protected:
  win::ULONG ReadSource(void* buffer, win::ULONG count) override {
    stream_->Read(buffer, count);
    return static_cast<win::ULONG>(stream_->LastRead());
  }

 private:
  std::unique_ptr<wxInputStream> stream_;
};

}  // namespace pelremote
