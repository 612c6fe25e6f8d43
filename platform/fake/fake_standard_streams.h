// The standard streams for tests: everything written, kept apart, and an input set beforehand.
#pragma once

#include <string>
#include <utility>

#include "platform/standard_streams.h"

namespace varnox::platform {

class FakeStandardStreams : public StandardStreams {
 public:
  std::string WriteOutput(std::string_view bytes) override {
    if (!outputFailure_.empty()) return outputFailure_;
    output_.append(bytes);
    return {};
  }
  void WriteError(std::string_view bytes) override { error_.append(bytes); }
  bool ReadInput(std::string& bytes) override {
    bytes = input_;
    return true;
  }
  void SetInput(std::string input) { input_ = std::move(input); }

  const std::string& Output() const { return output_; }
  const std::string& Error() const { return error_; }
  // From now on standard output takes nothing, for `reason`.
  void FailOutput(std::string reason) { outputFailure_ = std::move(reason); }

 private:
  std::string output_;
  std::string error_;
  std::string outputFailure_;
  std::string input_;
};

}  // namespace varnox::platform
