#include <string>
#include <vector>

#include "platform/fake/fake_file_system.h"
#include "services/files/line_files.h"
#include "services/text/errors.h"
#include "tests/fuzz/fuzz_checks.h"
#include "tests/fuzz/recording_file_system.h"

namespace varnox::fuzzing {

namespace {

constexpr size_t kLongestLine = 32766;

// The reader's rules stated once more, byte by byte: a line ends at CR (taking an LF right after
// it) or where the data ends; an LF is part of the line, and so is a CR right after such an LF;
// NUL is dropped; 0x1A ends the data for good; a line may hold 32766 bytes.
struct ExpectedRead {
  std::vector<std::string> lines;
  int error = kInputPastEndOfFile;  // what the read after the last line raises
};

ExpectedRead ReadAsStated(std::string_view file) {
  const std::string_view data = file.substr(0, file.find('\x1A'));
  ExpectedRead expected;
  size_t position = 0;
  while (position < data.size()) {
    std::string line;
    bool afterLineFeed = false;
    while (position < data.size()) {
      const char byte = data[position++];
      if (byte == '\0') {
        afterLineFeed = false;
        continue;
      }
      if (byte == '\r' && !afterLineFeed) {
        if (position < data.size() && data[position] == '\n') ++position;
        break;
      }
      if (line.size() == kLongestLine) {
        expected.error = kIllegalFunctionCall;
        return expected;
      }
      line += byte;
      afterLineFeed = byte == '\n';
    }
    expected.lines.push_back(std::move(line));
  }
  return expected;
}

std::string Shown(const std::string& line) {
  return line.size() <= 40 ? line
                           : line.substr(0, 40) + "... (" + std::to_string(line.size()) + ")";
}

}  // namespace

std::string CheckLineReader(std::string_view input) {
  if (input.empty()) return "";
  const unsigned settings = static_cast<unsigned char>(input[0]);
  const std::string_view file = input.substr(1);
  const bool askAtEnd = (settings & 0x80) == 0;

  platform::FakeFileSystem fake;
  fake.AddFile("/DATA.TXT", std::string(file));
  RecordingFileSystem files(fake, [] { return size_t{0}; });
  files.SetReadPieces(settings & 0x7F);
  const ExpectedRead expected = ReadAsStated(file);

  int error = 0;
  std::vector<std::string> lines;
  {
    LineFileTable table(files);
    table.LineFileOpen(Text("C:\\DATA.TXT"), 1, FileMode::kInput);
    try {
      for (;;) {
        const bool atEnd = askAtEnd && table.LineFileAtEnd(1);
        const bool allRead =
            lines.size() == expected.lines.size() && expected.error == kInputPastEndOfFile;
        if (askAtEnd && atEnd != allRead) {
          return "at end " + std::to_string(atEnd) + " after line " + std::to_string(lines.size());
        }
        // Lines in turn as a text and as a view, so that each way follows the other.
        if (lines.size() % 2 == 0) {
          lines.emplace_back(table.LineFileReadLine(1).Bytes());
        } else {
          lines.emplace_back(table.LineFileReadLineView(1));
        }
        if (lines.size() > expected.lines.size()) break;
      }
    } catch (const RaisedError& raised) {
      error = raised.Number();
    }
    table.LineFileCloseAll();
  }

  for (size_t i = 0; i < lines.size() && i < expected.lines.size(); ++i) {
    if (lines[i] != expected.lines[i]) {
      return "line " + std::to_string(i + 1) + " read as \"" + Shown(lines[i]) + "\", not \"" +
             Shown(expected.lines[i]) + "\"";
    }
  }
  if (lines.size() != expected.lines.size()) {
    return std::to_string(lines.size()) + " lines read, not " +
           std::to_string(expected.lines.size());
  }
  if (error != expected.error) {
    return "the read after the last line raised " + std::to_string(error) + ", not " +
           std::to_string(expected.error);
  }

  // Blocks of 512 are asked for, and nothing more once the data has ended.
  for (const auto& [handle, record] : files.Handles()) {
    for (const size_t size : record.readSizes) {
      if (size != 512) return "a read of " + std::to_string(size) + " bytes was asked for";
    }
    if (record.readsAfterEnd > 0) return "a read was asked for after the end of the data";
    // Nothing is read from the host after the block that holds the 0x1A.
    if (const size_t stop = file.find('\x1A'); stop != std::string_view::npos) {
      size_t before = 0;
      for (size_t i = 0; i + 1 < record.readCounts.size(); ++i) before += record.readCounts[i];
      if (before > stop) return "a read was asked for after the 0x1A";
    }
    if (!record.closed) return "the file was left open";
  }
  return "";
}

}  // namespace varnox::fuzzing
