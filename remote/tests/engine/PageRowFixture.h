#pragma once
// Plays a page row (PageRow.h) on the real page engine: serves its pages, has the program
// open its page, and does the person's acts, each once the page has acted on the one before.
#include <gtest/gtest.h>

#include <string>

#include "engine/EngineStoreFixture.h"
#include "engine/PageRow.h"

namespace enginetest {

class PageRowFixture : public EngineStoreFixture, public ::testing::WithParamInterface<PageRow> {
 protected:
  // The row's text with its names (PageRow.h) filled in.
  std::string Filled(std::string text) const;
  void Play();
};

}  // namespace enginetest
