// A libFuzzer target around one of the checks in fuzz_checks.h, chosen when it is built
// (VARNOX_FUZZ_CHECK names the check). A failed check prints what went wrong and aborts, so
// that libFuzzer keeps the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string failure = varnox::fuzzing::VARNOX_FUZZ_CHECK(input);
  if (!failure.empty()) {
    std::fprintf(stderr, "check failed: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
