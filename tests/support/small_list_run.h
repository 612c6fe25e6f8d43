// A test of the real program on the small list: a scratch directory that holds the
// configuration RUN.CFG, the header HEAD.TXT and the list LIST.TXT, naming the output OUT.ANS.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scratch_files.h"
#include "tests/support/small_list.h"

namespace varnox::testing {

class SmallListRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.WriteFile("HEAD.TXT", kSmallHeader);
    dir_.WriteFile("LIST.TXT", kSmallList);
    WriteConfig("HEAD.TXT", "LIST.TXT", "OUT.ANS");
  }

  void WriteConfig(const std::string& header, const std::string& list, const std::string& output) {
    dir_.WriteFile("RUN.CFG", SmallConfig(header, list, output));
  }

  ScratchDirectory dir_;
};

}  // namespace varnox::testing
