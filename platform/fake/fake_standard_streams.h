// The standard streams for tests: everything written, kept apart, and an input set beforehand.
#pragma once

#include <string>

#include "platform/standard_streams.h"

namespace varnox::platform {

class FakeStandardStreams : public StandardStreams {
 public:
  void WriteOutput(std::string_view bytes) override { output_.append(bytes); }
  void WriteError(std::string_view bytes) override { error_.append(bytes); }
  bool ReadInput(std::string& bytes) override {
    bytes = input_;
    return true;
  }
  void SetInput(std::string input) { input_ = std::move(input); }

  const std::string& Output() const { return output_; }
  const std::string& Error() const { return error_; }

 private:
  std::string output_;
  std::string error_;
  std::string input_;
};

}  // namespace varnox::platform
