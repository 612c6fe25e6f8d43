// The input of the whole-run check, read and written by name: four setting bytes, then the
// configuration, the list and the header, separated by kPartSeparator (a missing part is
// empty). Any bytes make an input; the seeds are written from named settings, so that a reader
// sees which host call fails and how, not which bits are set.
//
// The four setting bytes:
//   0  which host operation fails (0: none; 1 to 27 in the order of FakeFileSystem::Operation,
//      taken modulo 28)
//   1  bits 0-6: the condition it fails with (1 to 14 in the order of HostCondition, from
//      kNotFound, taken modulo 14); bit 7: standard input is a terminal, where a key is
//      pressed now and then
//   2  how many calls of that operation succeed before it
//   3  bits 0-3: free space (0: no limit, n: (n - 1) * 211 bytes); bits 4-5: reads deliver at
//      most 1, 7 or 100 bytes (0: all asked for); bit 6: the screen is a terminal, not
//      redirected; bit 7: the output file exists before the run
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/fake/fake_file_system.h"
#include "platform/file_system.h"

namespace varnox::fuzzing {

inline constexpr std::string_view kPartSeparator = "\n--\n";

struct WholeRunSettings {
  using Operation = platform::FakeFileSystem::Operation;
  using HostCondition = platform::HostCondition;

  static constexpr size_t kSize = 4;             // bytes at the start of an input
  static constexpr size_t kFreeSpaceStep = 211;  // free space is a multiple of it
  static constexpr size_t kReadPieces[] = {0, 1, 7, 100};

  // The host operation made to fail, with `condition`, after `callsBefore` calls of it succeed.
  std::optional<Operation> failingOperation;
  HostCondition condition = HostCondition::kNotFound;
  int callsBefore = 0;
  // Room on the medium, in bytes: a multiple of kFreeSpaceStep, at most 14 of them.
  std::optional<size_t> freeSpace;
  size_t readPiece = 0;     // one of kReadPieces: the most a read delivers (0: all asked for)
  bool onTerminal = false;  // the screen is a terminal, not redirected
  bool keysTyped = false;   // standard input is a terminal, where a key is pressed now and then
  bool outputExists = false;

  static WholeRunSettings From(std::string_view bytes) {
    auto byte = [&](size_t i) {
      return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
    };
    WholeRunSettings s;
    constexpr int kChoices = static_cast<int>(Operation::kFileSystemOf) + 2;
    if (byte(0) % kChoices != 0) {
      s.failingOperation = static_cast<Operation>(byte(0) % kChoices - 1);
    }
    s.condition = static_cast<HostCondition>(1 + (byte(1) & 0x7F) % 14);
    s.keysTyped = (byte(1) & 0x80) != 0;
    s.callsBefore = byte(2);
    if ((byte(3) & 0x0F) != 0) s.freeSpace = ((byte(3) & 0x0F) - 1) * kFreeSpaceStep;
    s.readPiece = kReadPieces[(byte(3) >> 4) & 3];
    s.onTerminal = (byte(3) & 0x40) != 0;
    s.outputExists = (byte(3) & 0x80) != 0;
    return s;
  }

  // The four bytes that From reads back as these settings.
  std::string Bytes() const {
    const int conditionNumber = static_cast<int>(condition);
    if (conditionNumber < 1 || conditionNumber > 14) Refuse("a condition that cannot fail");
    if (callsBefore < 0 || callsBefore > 255) Refuse("more calls before the failure than 255");
    int space = 0;
    if (freeSpace) {
      if (*freeSpace % kFreeSpaceStep != 0 || *freeSpace / kFreeSpaceStep > 14) {
        Refuse("free space that is no multiple of the step, or too much of it");
      }
      space = static_cast<int>(*freeSpace / kFreeSpaceStep) + 1;
    }
    int piece = 0;
    while (piece < 4 && kReadPieces[piece] != readPiece) ++piece;
    if (piece == 4) Refuse("a read piece of another size");
    return {
        static_cast<char>(failingOperation ? static_cast<int>(*failingOperation) + 1 : 0),
        static_cast<char>((conditionNumber - 1) | (keysTyped ? 0x80 : 0)),
        static_cast<char>(callsBefore),
        static_cast<char>(space | piece << 4 | (onTerminal ? 0x40 : 0) | (outputExists ? 0x80 : 0)),
    };
  }

  bool InjectsFaults() const { return failingOperation.has_value() || freeSpace.has_value(); }

 private:
  [[noreturn]] static void Refuse(const char* what) {
    throw std::invalid_argument(std::string("whole-run settings: ") + what);
  }
};

struct WholeRunParts {
  std::string config, list, header;

  static WholeRunParts From(std::string_view bytes) {
    std::string pieces[3];
    for (std::string& piece : pieces) {
      const size_t end = bytes.find(kPartSeparator);
      piece = std::string(bytes.substr(0, end));
      bytes = end == std::string_view::npos ? std::string_view()
                                            : bytes.substr(end + kPartSeparator.size());
    }
    return {pieces[0], pieces[1], pieces[2]};
  }

  std::string Bytes() const {
    const std::string separator(kPartSeparator);
    return config + separator + list + separator + header;
  }
};

// A whole input of the check.
inline std::string WholeRunInput(const WholeRunSettings& settings, const WholeRunParts& parts) {
  return settings.Bytes() + parts.Bytes();
}

}  // namespace varnox::fuzzing
