#include "services/files/line_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_file_system.h"
#include "tests/support/raises.h"

namespace varnox {
namespace {

using platform::FakeFileSystem;
using platform::HostCondition;
using Op = FakeFileSystem::Operation;
using testing::RaisedNumber;

constexpr auto kIn = FileMode::kInput;
constexpr auto kOut = FileMode::kOutput;

class LineFilesTest : public ::testing::Test {
 protected:
  FakeFileSystem host_;
  LineFileTable files_{host_};
};

// --- Reading ----------------------------------------------------------------------------------

struct ReadCase {
  std::string name;
  std::string bytes;
  std::vector<std::string> lines;
};

// The same numbers on every run: a linear congruential sequence from a fixed seed.
class FixedSequence {
 public:
  explicit FixedSequence(uint32_t seed) : seed_(seed) {}
  uint32_t operator()() {
    seed_ = seed_ * 1103515245u + 12345u;
    return seed_ >> 16;
  }

 private:
  uint32_t seed_;
};

std::string Xs(size_t n) {
  return std::string(n, 'x');
}

TEST_F(LineFilesTest, ReadStateMachine) {
  using namespace std::string_literals;
  const ReadCase cases[] = {
      {"CR LF ends every line", "A\r\nB\r\n", {"A", "B"}},
      {"last line without an end", "A\r\nB", {"A", "B"}},
      {"empty file", "", {}},
      {"0x1A alone", "\x1A", {}},
      {"0x1A ends the data for good",
       "A\r\n\x1A"
       "B\r\n",
       {"A"}},
      {"0x1A inside a line",
       "A\x1A"
       "B",
       {"A"}},
      {"LF-only ends stay in the line", "A\nB\nC", {"A\nB\nC"}},
      {"LF then CR goes on", "A\n\rB\r\nC", {"A\n\rB", "C"}},
      {"LF LF CR goes on", "A\n\n\rB\r\n", {"A\n\n\rB"}},
      {"lone CR", "A\rB", {"A", "B"}},
      {"CR CR", "A\r\rB", {"A", "", "B"}},
      {"CR at the very end", "A\r", {"A"}},
      {"NUL dropped", "A\0B\r\n"s, {"AB"}},
      {"NUL only", "\0\0\r\n"s, {""}},
      {"NUL after LF returns to normal", "A\n\0\rB"s, {"A\n", "B"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"LF alone", "\n", {"\n"}},
      {"LF of CR LF in the next block", Xs(511) + "\r\nB", {Xs(511), "B"}},
      {"CR LF across a block", Xs(510) + "\r\nB", {Xs(510), "B"}},
      {"LF CR across a block", Xs(511) + "\n\rB\r\n", {Xs(511) + "\n\rB"}},
      {"0x1A first in a block", Xs(510) + "\r\n\x1A" + "B", {Xs(510)}},
      {"long line over blocks", Xs(1500) + "\r\n", {Xs(1500)}},
      {"other control bytes are plain",
       "A\tB\x1B[1m\x07\x7F\xFF\r\nC",
       {"A\tB\x1B[1m\x07\x7F\xFF", "C"}},
      {"a tab just before a CR",
       "1234567\t\r\n\t\t\t\t\t\t\t\t\t\r\n",
       {"1234567\t", "\t\t\t\t\t\t\t\t\t"}},
  };
  for (const ReadCase& c : cases) {
    for (const bool asView : {false, true}) {
      SCOPED_TRACE(c.name + (asView ? ", as views" : ""));
      FakeFileSystem fake;
      LineFileTable table(fake);
      fake.AddFile("/IN.TXT", c.bytes);
      table.LineFileOpen("\\IN.TXT", 1, kIn);
      for (const std::string& line : c.lines) {
        EXPECT_FALSE(table.LineFileAtEnd(1));
        if (asView) {
          EXPECT_EQ(table.LineFileReadLineView(1), line);
        } else {
          EXPECT_EQ(table.LineFileReadLine(1), Text(line));
        }
      }
      EXPECT_TRUE(table.LineFileAtEnd(1));
      if (asView) {
        EXPECT_RAISES(62, table.LineFileReadLineView(1));
      } else {
        EXPECT_RAISES(62, table.LineFileReadLine(1));
      }
      EXPECT_TRUE(table.LineFileAtEnd(1));
    }
  }
}

// What the diagnostic is told of an input: the lines read so far, and whether a line held an
// LF, within a block or across blocks.
TEST_F(LineFilesTest, TheLinesReadAndAnLfInALineAreNoted) {
  struct Case {
    std::string name;
    std::string bytes;
    std::vector<bool> lfSeenAfter;  // after each read
  };
  const Case cases[] = {
      {"short lines", "A\r\nB\r\nC", {false, false, false}},
      {"an LF inside the second line", "A\r\nB\nC\r\nD\r\n", {false, true, true}},
      {"lines across blocks", Xs(300) + "\r\n" + Xs(300) + "\r\n" + Xs(600), {false, false, false}},
      {"an LF across a block", Xs(511) + "\n\rB\r\nC\r\n", {true, true}},
      {"CR then 0x1A in the buffer", "A\r\x1A", {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem fake;
    LineFileTable table(fake);
    fake.AddFile("/IN.TXT", c.bytes);
    table.LineFileOpen("\\IN.TXT", 1, kIn);
    EXPECT_EQ(table.LinesOf(1), 0);
    for (size_t i = 0; i < c.lfSeenAfter.size(); ++i) {
      (void)table.LineFileReadLineView(1);
      const LineFileFacts facts = table.FactsOf(1);
      EXPECT_EQ(facts.lines, static_cast<int32_t>(i + 1));
      EXPECT_EQ(table.LinesOf(1), facts.lines);
      EXPECT_EQ(facts.lineFeedInLine, c.lfSeenAfter[i]) << "after line " << i + 1;
    }
    EXPECT_TRUE(table.LineFileAtEnd(1));
    const LineFileFacts closed = table.LineFileClose(1);
    EXPECT_EQ(closed.lines, static_cast<int32_t>(c.lfSeenAfter.size()));
    EXPECT_EQ(closed.lineFeedInLine, c.lfSeenAfter.back());
    EXPECT_EQ(table.LinesOf(1), 0);
    EXPECT_EQ(table.LinesOf(9), 0);
  }
}

// A run's warnings tell of files it has closed: the close tells what each was, and the table
// keeps nothing of it.
TEST_F(LineFilesTest, TheCloseTellsWhatTheFileWas) {
  host_.AddFile("/HEAD.TXT", "a\nb\r\n");
  host_.AddFile("/LIST.TXT", "c\r\n");
  files_.LineFileOpen("\\HEAD.TXT", 3, kIn);
  (void)files_.LineFileReadLine(3);
  const LineFileFacts header = files_.LineFileClose(3);
  files_.LineFileOpen("\\LIST.TXT", 1, kIn);
  (void)files_.LineFileReadLine(1);
  const LineFileFacts list = files_.LineFileClose(1);

  EXPECT_TRUE(header.known);
  EXPECT_EQ(header.hostPath, "/HEAD.TXT");
  EXPECT_EQ(header.lines, 1);
  EXPECT_TRUE(header.lineFeedInLine);
  EXPECT_EQ(list.hostPath, "/LIST.TXT");
  EXPECT_FALSE(list.lineFeedInLine);
  EXPECT_FALSE(files_.LineFileClose(2).known);
  for (int16_t number : {0, 1, 2, 3, 256}) EXPECT_FALSE(files_.FactsOf(number).known) << number;
}

TEST_F(LineFilesTest, NoByteAfter0x1AIsEverRead) {
  host_.AddFile("/IN.TXT", "A\x1A" + Xs(2000));
  files_.LineFileOpen("\\IN.TXT", 1, kIn);
  EXPECT_EQ(files_.LineFileReadLine(1), Text("A"));
  EXPECT_TRUE(files_.LineFileAtEnd(1));
  EXPECT_EQ(host_.CountCalls(Op::kRead), 1u);
}

TEST_F(LineFilesTest, ALineHoldsAtMost32766Bytes) {
  host_.AddFile("/OK.TXT", Xs(32766) + "\r\n");
  host_.AddFile("/LONG.TXT", Xs(32767) + "\r\n");
  files_.LineFileOpen("\\OK.TXT", 1, kIn);
  EXPECT_EQ(files_.LineFileReadLine(1).Length(), 32766);
  files_.LineFileOpen("\\LONG.TXT", 2, kIn);
  EXPECT_RAISES(5, files_.LineFileReadLine(2));
  // The failed read consumed the bytes it gathered and the one that did not fit.
  EXPECT_EQ(files_.LineFileReadLine(2), Text());
  EXPECT_TRUE(files_.LineFileAtEnd(2));
}

// The line reader against a plain statement of its rules, byte by byte, over texts full of
// the bytes that matter to it, placed around the block and word boundaries.
TEST_F(LineFilesTest, ReadingAgreesWithTheRulesOverManyTexts) {
  auto expectedLines = [](const std::string& bytes) {
    std::vector<std::string> lines;
    size_t i = 0;
    const size_t end = std::min(bytes.find('\x1A'), bytes.size());
    while (i < end) {
      std::string line;
      bool afterLineFeed = false;
      for (; i < end; ++i) {
        const char c = bytes[i];
        if (c == '\0') {
          afterLineFeed = false;
        } else if (c == '\r' && !afterLineFeed) {
          ++i;
          if (i < end && bytes[i] == '\n') ++i;
          break;
        } else {
          line += c;
          afterLineFeed = c == '\n';
        }
      }
      lines.push_back(line);
    }
    return lines;
  };
  const char alphabet[] = {'a', 'b', '\r', '\n', '\0', '\t', '\x1B', '\xC4', '\r', '\n'};
  FixedSequence next(12345);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(500 + next() % 1100, 'x');
    // Mostly plain bytes, as in a list, with runs of the others.
    for (char& c : bytes) {
      if (next() % 4 == 0) c = alphabet[next() % sizeof alphabet];
    }
    if (round % 10 == 0) bytes[next() % bytes.size()] = '\x1A';
    SCOPED_TRACE(round);
    FakeFileSystem fake;
    LineFileTable table(fake);
    fake.AddFile("/IN.TXT", bytes);
    table.LineFileOpen("\\IN.TXT", 1, kIn);
    size_t read = 0;
    for (const std::string& want : expectedLines(bytes)) {
      ASSERT_FALSE(table.LineFileAtEnd(1));
      // Every other line as a view, so that each way follows the other at every place.
      if ((read++ + static_cast<size_t>(round)) % 2 == 0) {
        ASSERT_EQ(table.LineFileReadLineView(1), want);
      } else {
        ASSERT_EQ(table.LineFileReadLine(1), Text(want));
      }
    }
    EXPECT_TRUE(table.LineFileAtEnd(1));
  }
}

// The line ends that a block left in the buffer, past the bytes the last read brought, never end
// a line.
TEST_F(LineFilesTest, OldBytesOfTheBufferEndNoLine) {
  std::string lines;
  for (int i = 0; i < 171; ++i) lines += "x\r\n";  // 513 bytes: the last LF starts block 2
  for (size_t tail : {1u, 2u, 14u, 15u, 16u, 17u, 40u, 511u}) {
    SCOPED_TRACE(tail);
    FakeFileSystem fake;
    LineFileTable table(fake);
    fake.AddFile("/IN.TXT", lines + std::string(tail, 'y'));
    table.LineFileOpen("\\IN.TXT", 1, kIn);
    for (int i = 0; i < 171; ++i) ASSERT_EQ(table.LineFileReadLineView(1), "x");
    EXPECT_EQ(table.LineFileReadLineView(1), std::string(tail, 'y'));
    EXPECT_TRUE(table.LineFileAtEnd(1));
  }
}

TEST_F(LineFilesTest, ReadsInBlocksOf512) {
  host_.AddFile("/IN.TXT", Xs(600) + "\r\n" + Xs(698) + "\r\n");  // 1302 bytes
  files_.LineFileOpen("\\IN.TXT", 1, kIn);
  while (!files_.LineFileAtEnd(1)) files_.LineFileReadLine(1);
  EXPECT_EQ(host_.BlockSizes(Op::kRead), (std::vector<size_t>{512, 512, 512, 512}));
}

// A block is read only when the reader must look at a byte that it has not got: the first byte
// of a line, the byte after its CR (an LF or not), or, at the end, one past the last. So after
// each line the reads made so far are those that the furthest byte looked at needs, whatever
// way the reader takes a line that the end of a block cuts.
TEST_F(LineFilesTest, ABlockIsReadOnlyWhenItsFirstByteIsNeeded) {
  FixedSequence next(99);
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    // Lines of 0 to 699 bytes (some longer than a block), ending in CR LF or a lone
    // CR, the last of them sometimes with no line end at all.
    std::string bytes;
    std::vector<size_t> looked;  // after each line, the furthest byte looked at
    const int lines = 3 + static_cast<int>(next() % 12);
    for (int i = 0; i < lines; ++i) {
      const size_t length = next() % 4 == 0 ? next() % 700 : next() % 60;
      bytes += std::string(length, static_cast<char>('a' + i % 26));
      if (i + 1 == lines && next() % 2 == 0) {
        looked.push_back(bytes.size());  // the end is found by looking one past the last
        break;
      }
      bytes += '\r';
      looked.push_back(bytes.size());  // the byte after the CR
      if (next() % 3 != 0) bytes += '\n';
    }
    FakeFileSystem fake;
    LineFileTable table(fake);
    fake.AddFile("/IN.TXT", bytes);
    table.LineFileOpen("\\IN.TXT", 1, kIn);
    for (size_t furthest : looked) {
      table.LineFileReadLineView(1);
      // Past the last byte, one read finds nothing more.
      const size_t needed =
          furthest < bytes.size() ? furthest / 512 + 1 : (bytes.size() + 511) / 512 + 1;
      ASSERT_EQ(fake.CountCalls(Op::kRead), needed) << "after " << furthest;
    }
  }
}

// A long line that begins where a block begins is cut by that block's end too, however many of
// its bytes the buffer held before: it comes back whole, and each block is read when the reader
// first needs one of its bytes.
TEST_F(LineFilesTest, ALongLineFromABlockStartIsReadWithTheBlocksItNeeds) {
  for (size_t length : {511u, 512u, 513u, 600u, 1023u, 1024u, 1100u}) {
    SCOPED_TRACE(length);
    const std::string line(length, 'y');
    FakeFileSystem fake;
    LineFileTable table(fake);
    fake.AddFile("/IN.TXT", Xs(510) + "\r\n" + line + "\r\nz\r\n");
    table.LineFileOpen("\\IN.TXT", 1, kIn);
    EXPECT_EQ(table.LineFileReadLineView(1), Xs(510));
    EXPECT_EQ(fake.CountCalls(Op::kRead), 1u);
    EXPECT_EQ(table.LineFileReadLineView(1), line);
    // The furthest byte looked at is the one after its CR.
    EXPECT_EQ(fake.CountCalls(Op::kRead), (512 + length + 1) / 512 + 1);
    EXPECT_EQ(table.LineFileReadLineView(1), "z");
  }
}

// A read that the host refuses in the middle of a line has consumed the bytes the line gathered:
// a read made after it (none is, in a run) goes on at the block that was refused.
TEST_F(LineFilesTest, ARefusedReadHasConsumedTheBytesItGathered) {
  for (size_t start : {100u, 300u}) {
    SCOPED_TRACE(start);
    const std::string first(start - 2, 'a');
    const std::string cut(512 - start, 'b');  // the rest of the second block
    FakeFileSystem fake;
    LineFileTable table(fake);
    fake.AddFile("/IN.TXT", Xs(510) + "\r\n" + first + "\r\n" + cut + "cdef\r\nz");
    table.LineFileOpen("\\IN.TXT", 1, kIn);
    table.LineFileReadLineView(1);
    EXPECT_EQ(table.LineFileReadLineView(1), first);
    fake.FailCall(Op::kRead, HostCondition::kIoError);
    EXPECT_EQ(RaisedNumber([&] { table.LineFileReadLineView(1); }), 57);
    EXPECT_EQ(table.LineFileReadLineView(1), "cdef");
    EXPECT_EQ(table.LineFileReadLineView(1), "z");
  }
}

// Where each read or write of the host took place: every one is positional.
std::vector<std::optional<uint64_t>> Offsets(const FakeFileSystem& fake, Op operation) {
  std::vector<std::optional<uint64_t>> offsets;
  for (const FakeFileSystem::Call& call : fake.Calls()) {
    if (call.operation == operation) offsets.push_back(call.offset);
  }
  return offsets;
}

TEST_F(LineFilesTest, TransfersTakePlaceAtTheOffsetsTheFileKeeps) {
  using OffsetList = std::vector<std::optional<uint64_t>>;
  host_.AddFile("/IN.TXT", Xs(600) + "\r\n" + Xs(698) + "\r\n");  // 1302 bytes
  files_.LineFileOpen("\\IN.TXT", 1, kIn);
  files_.LineFileReadLine(1);
  files_.LineFileOpen("in.txt", 3, kIn);  // a second open starts at the start again
  files_.LineFileReadLine(3);
  while (!files_.LineFileAtEnd(1)) files_.LineFileReadLine(1);
  EXPECT_EQ(Offsets(host_, Op::kRead), (OffsetList{0, 512, 0, 512, 1024, 1302}));
  files_.LineFileCloseAll();

  // The old bytes are longer than the new ones: the writes after the emptying start at 0.
  host_.AddFile("/OUT.TXT", Xs(5000));
  host_.ClearCalls();
  files_.LineFileOpen("\\OUT.TXT", 2, kOut);
  files_.LineFileWrite(2, Text(Xs(100)));
  files_.LineFileWriteLine(2, Text(Xs(3000)));
  files_.LineFileClose(2);
  EXPECT_EQ(host_.BlockSizes(Op::kWrite), (std::vector<size_t>{512, 2588, 2}));
  EXPECT_EQ(Offsets(host_, Op::kWrite), (OffsetList{0, 512, 3100}));
  EXPECT_EQ(host_.Contents("/OUT.TXT"), Xs(3100) + "\r\n");
}

TEST_F(LineFilesTest, AFileMayBeOpenForInputTwiceWithItsOwnPositions) {
  host_.AddFile("/IN.TXT", "A\r\nB\r\n");
  files_.LineFileOpen("\\IN.TXT", 1, kIn);
  files_.LineFileOpen("in.txt", 3, kIn);
  EXPECT_EQ(files_.LineFileReadLine(1), Text("A"));
  EXPECT_EQ(files_.LineFileReadLine(1), Text("B"));
  EXPECT_EQ(files_.LineFileReadLine(3), Text("A"));
}

// --- Writing ----------------------------------------------------------------------------------

struct WriteCase {
  std::string name;
  std::vector<std::pair<bool, size_t>> writes;  // (with line end, bytes)
  std::vector<size_t> blocksBeforeClose;
  std::vector<size_t> blocksAtClose;
};

TEST_F(LineFilesTest, WritesInBlocksOf512AndPassesLongRestsInOneCall) {
  const WriteCase cases[] = {
      {"short line", {{true, 10}}, {}, {12}},
      {"empty line", {{true, 0}}, {}, {2}},
      {"exactly a buffer", {{false, 512}}, {}, {512}},
      {"a buffer and one byte", {{false, 512}, {false, 1}}, {512}, {1}},
      {"a buffer, then a buffer's worth", {{false, 512}, {false, 512}}, {512, 512}, {}},
      {"a buffer, then less", {{false, 512}, {false, 511}}, {512}, {511}},
      {"1000-byte line", {{true, 1000}}, {512}, {490}},
      {"3000-byte line", {{true, 3000}}, {512, 2488}, {2}},
      {"3000 after 100", {{false, 100}, {true, 3000}}, {512, 2588}, {2}},
      {"many small writes", std::vector<std::pair<bool, size_t>>(100, {false, 10}), {512}, {488}},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFileSystem fake;
    LineFileTable table(fake);
    table.LineFileOpen("\\OUT.TXT", 2, kOut);
    std::string expected;
    for (auto [line, size] : c.writes) {
      const Text text(Xs(size));
      if (line) {
        table.LineFileWriteLine(2, text);
        expected += Xs(size) + "\r\n";
      } else {
        table.LineFileWrite(2, text);
        expected += Xs(size);
      }
    }
    EXPECT_EQ(fake.BlockSizes(Op::kWrite), c.blocksBeforeClose);
    fake.ClearCalls();
    table.LineFileClose(2);
    EXPECT_EQ(fake.BlockSizes(Op::kWrite), c.blocksAtClose);
    EXPECT_EQ(fake.Contents("/OUT.TXT"), expected);
  }
}

// The blocks that go out for any run of writes are those of storing the bytes one by one in a
// 512-byte buffer: a full buffer goes out when one more byte comes, and if 512 or more of the
// text are still to come then, they go out in one call. The line end is a text of its own. A
// write observer, as the whole-run fuzzer sets one, sees every byte and changes no block.
TEST_F(LineFilesTest, BlocksAreThoseOfStoringByteByByte) {
  struct Model {
    size_t fill = 0;
    std::vector<size_t> blocks;
    void Store(size_t text) {
      while (text > 0) {
        if (fill == 512) {
          blocks.push_back(512);
          fill = 0;
          if (text >= 512) {
            blocks.push_back(text);
            return;
          }
        }
        const size_t taken = std::min(text, 512 - fill);
        fill += taken;
        text -= taken;
      }
    }
  };
  FixedSequence next(7);
  // Lengths near one and two blocks come often.
  const size_t nearEdges[] = {0, 1, 2, 510, 511, 512, 513, 1020, 1021, 1022, 1023, 1024, 1025};
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    FakeFileSystem fake;
    LineFileTable table(fake);
    table.LineFileOpen("\\OUT.TXT", 2, kOut);
    std::string observed;
    const bool observing = round % 2 == 1;
    if (observing) {
      table.SetWriteObserver([&observed](int16_t, std::string_view bytes) { observed += bytes; });
    }
    Model model;
    std::string expected;
    for (int write = 0; write < 12; ++write) {
      const size_t length = next() % 3 == 0   ? nearEdges[next() % std::size(nearEdges)]
                            : next() % 3 == 0 ? next() % 1100
                                              : next() % 60;
      const std::string text(length, static_cast<char>('a' + write));
      const bool line = next() % 2 == 0;
      if (line) {
        table.LineFileWriteLine(2, Text(text));
        expected += text + "\r\n";
      } else {
        table.LineFileWrite(2, Text(text));
        expected += text;
      }
      model.Store(length);
      if (line) model.Store(2);
      ASSERT_EQ(fake.BlockSizes(Op::kWrite), model.blocks) << "after write " << write;
    }
    table.LineFileClose(2);
    if (model.fill > 0) model.blocks.push_back(model.fill);
    EXPECT_EQ(fake.BlockSizes(Op::kWrite), model.blocks);
    EXPECT_EQ(fake.Contents("/OUT.TXT"), expected);
    if (observing) {
      EXPECT_EQ(observed, expected);
    }
  }
}

// A refused block takes the rest of the line being written with it: nothing of that line
// reaches the file afterwards. The block held the end of the line before, so that is the
// line reported lost.
TEST_F(LineFilesTest, ARefusedBlockLosesTheRestOfItsLine) {
  for (size_t before : {411u, 500u, 511u, 512u}) {
    SCOPED_TRACE(before);
    FakeFileSystem fake;
    LineFileTable table(fake);
    table.LineFileOpen("\\OUT.TXT", 2, kOut);
    table.LineFileWriteLine(2, Text(Xs(before - 2)));
    fake.FailCall(Op::kWrite, HostCondition::kIoError);
    const std::optional<RaisedError> raised =
        testing::RaisedBy([&] { table.LineFileWriteLine(2, Text(std::string(100, 'y'))); });
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->Number(), 57);
    ASSERT_NE(raised->Find<LineFileFailure>(), nullptr);
    EXPECT_EQ(raised->Find<LineFileFailure>()->lostLine, 1);
    fake.ClearCalls();
    table.LineFileClose(2);
    EXPECT_EQ(fake.BlockSizes(Op::kWrite), std::vector<size_t>{});
    EXPECT_EQ(fake.Contents("/OUT.TXT"), "");
  }
}

// A text written in pieces reaches the host in the same blocks as the text joined: whatever
// the split and the fill of the buffer before it, the long rest after a block goes out in one
// call.
TEST_F(LineFilesTest, PiecesAreWrittenAsTheirJoin) {
  const std::vector<std::vector<size_t>> splits = {{10},
                                                   {0, 0},
                                                   {5, 7, 0, 600},
                                                   {600, 5},
                                                   {300, 300, 300},
                                                   {7, 500, 7, 2000},
                                                   {512},
                                                   {511, 1, 512},
                                                   {1, 1, 1, 1, 1200, 1},
                                                   {100, 0, 100, 0, 100}};
  // 502 and 510: a text that fills the buffer to its last byte, with no room for its line end,
  // and one whose line end just fits.
  const size_t fills[] = {0, 1, 300, 502, 505, 510, 511, 512};
  for (const auto& split : splits) {
    for (size_t fill : fills) {
      for (bool line : {false, true}) {
        SCOPED_TRACE(::testing::Message()
                     << "fill " << fill << ", pieces " << split.size() << (line ? ", line" : ""));
        std::string joined;
        std::vector<std::string> pieces;
        for (size_t size : split) {
          pieces.push_back(std::string(size, static_cast<char>('a' + pieces.size())));
          joined += pieces.back();
        }
        std::vector<std::string_view> views(pieces.begin(), pieces.end());
        views.insert(views.begin(), std::string_view());  // an empty view with no address
        auto run = [&](bool inPieces) {
          FakeFileSystem fake;
          LineFileTable table(fake);
          table.LineFileOpen("\\OUT.TXT", 2, kOut);
          table.LineFileWrite(2, Text(Xs(fill)));
          if (inPieces && line) table.LineFileWriteLine(2, views);
          if (inPieces && !line) table.LineFileWrite(2, views);
          if (!inPieces && line) table.LineFileWriteLine(2, Text(joined));
          if (!inPieces && !line) table.LineFileWrite(2, Text(joined));
          table.LineFileWrite(2, "end");
          table.LineFileClose(2);
          return std::make_pair(fake.BlockSizes(Op::kWrite), fake.Contents("/OUT.TXT"));
        };
        EXPECT_EQ(run(true), run(false));
      }
    }
  }
}

// Pieces of every length up to past a whole buffer, at every fill, arrive whole and in order.
TEST_F(LineFilesTest, EveryPieceLengthArrivesWhole) {
  std::string source;
  for (int i = 0; i < 600; ++i) source += static_cast<char>('!' + i % 90);
  std::string expected;
  files_.LineFileOpen("\\OUT.TXT", 2, kOut);
  for (size_t length = 0; length <= 520; ++length) {
    const std::string_view pieces[] = {std::string_view(source).substr(length % 7, length),
                                       std::string_view(source).substr(3, length % 5)};
    files_.LineFileWriteLine(2, pieces);
    expected.append(pieces[0]).append(pieces[1]).append("\r\n");
  }
  files_.LineFileClose(2);
  EXPECT_EQ(host_.Contents("/OUT.TXT"), expected);
}

TEST_F(LineFilesTest, WriteThenWriteLineMakeOneLine) {
  files_.LineFileOpen("\\OUT.TXT", 2, kOut);
  files_.LineFileWrite(2, "AB");
  files_.LineFileWrite(2, "");
  files_.LineFileWriteLine(2, "CD");
  files_.LineFileWriteLine(2, "");
  files_.LineFileClose(2);
  EXPECT_EQ(host_.Contents("/OUT.TXT"), "ABCD\r\n\r\n");
}

TEST_F(LineFilesTest, LongLinesWithEscapeBytesComeBackUnchanged) {
  std::string pattern = "\x1B[0;1;33m";
  for (int byte = 1; byte < 256; ++byte) {
    if (byte != '\r' && byte != '\n' && byte != 0x1A) pattern += static_cast<char>(byte);
  }
  for (size_t length : {300u, 3000u}) {
    std::string line;
    while (line.size() < length) line += pattern;
    line.resize(length);
    files_.LineFileOpen("\\ROUND.TXT", 2, kOut);
    files_.LineFileWriteLine(2, Text(line));
    files_.LineFileClose(2);
    EXPECT_EQ(host_.Contents("/ROUND.TXT"), line + "\r\n");

    files_.LineFileOpen("\\ROUND.TXT", 1, kIn);
    EXPECT_EQ(files_.LineFileReadLine(1), Text(line)) << length;
    EXPECT_TRUE(files_.LineFileAtEnd(1));
    files_.LineFileClose(1);
  }
}

TEST_F(LineFilesTest, InPlaceAnExistingOutputFileIsEmptiedAtTheFirstTransfer) {
  host_.SetNoReplacements();
  host_.AddFile("/OUT.TXT", "old contents");
  files_.LineFileOpen("\\OUT.TXT", 2, kOut);
  files_.LineFileWrite(2, "new");
  EXPECT_EQ(host_.Contents("/OUT.TXT"), "old contents");
  EXPECT_EQ(host_.CountCalls(Op::kTruncate), 0u);
  files_.LineFileClose(2);
  EXPECT_EQ(host_.Contents("/OUT.TXT"), "new");

  files_.LineFileOpen("\\OUT.TXT", 2, kOut);
  files_.LineFileWrite(2, Text(Xs(513)));
  EXPECT_EQ(host_.Contents("/OUT.TXT"), Xs(512));  // the first block replaced "new"
  files_.LineFileClose(2);

  files_.LineFileOpen("\\OUT.TXT", 2, kOut);
  files_.LineFileClose(2);
  EXPECT_EQ(host_.Contents("/OUT.TXT"), "");  // opened and closed: left empty
  EXPECT_EQ(host_.CountCalls(Op::kTruncate), 3u);
}

TEST_F(LineFilesTest, ANewFileTakesTheNameAsWrittenWithoutPadding) {
  host_.AddDirectory("/data");
  files_.LineFileOpen("\\DATA\\New.Txt  ", 2, kOut);
  files_.LineFileOpen("\\data\\My Longer Name.text", 3, kOut);
  files_.LineFileCloseAll();
  EXPECT_TRUE(host_.Exists("/data/New.Txt"));
  EXPECT_TRUE(host_.Exists("/data/My Longer Name.text"));
  // Found again in another case, the one name so spelled, not created a second time.
  files_.LineFileOpen("\\data\\NEW.TXT", 2, kOut);
  files_.LineFileClose(2);
  EXPECT_EQ(host_.NamesIn("/data"), (std::vector<std::string>{"My Longer Name.text", "New.Txt"}));
}

// --- Numbers, modes and the same file ---------------------------------------------------------

TEST_F(LineFilesTest, NumbersAndModes) {
  host_.AddFile("/IN.TXT", "A\r\n");
  EXPECT_RAISES(52, files_.LineFileOpen("", 1, kIn));
  EXPECT_RAISES(52, files_.LineFileOpen("", 0, kIn));
  EXPECT_RAISES(64, files_.LineFileOpen("*.TXT", 0, kIn));  // the name is looked at first
  EXPECT_RAISES(64, files_.LineFileOpen("\\OUT?.TXT", 2, kOut));
  for (int16_t bad : {0, 256, -1}) {
    EXPECT_RAISES(52, files_.LineFileOpen("\\IN.TXT", bad, kIn));
    EXPECT_RAISES(52, files_.LineFileReadLine(bad));
    EXPECT_RAISES(52, files_.LineFileWrite(bad, "x"));
    EXPECT_RAISES(52, files_.LineFileAtEnd(bad));
    EXPECT_NO_RAISE(files_.LineFileClose(bad));
  }
  EXPECT_RAISES(52, files_.LineFileReadLine(1));
  EXPECT_RAISES(52, files_.LineFileWriteLine(1, "x"));
  EXPECT_RAISES(52, files_.LineFileAtEnd(1));
  EXPECT_NO_RAISE(files_.LineFileClose(1));

  files_.LineFileOpen("\\IN.TXT", 1, kIn);
  files_.LineFileOpen("\\OUT.TXT", 255, kOut);
  EXPECT_RAISES(54, files_.LineFileWrite(1, "x"));
  EXPECT_RAISES(54, files_.LineFileWriteLine(1, "x"));
  EXPECT_RAISES(54, files_.LineFileAtEnd(255));
  EXPECT_RAISES(62, files_.LineFileReadLine(255));
  EXPECT_RAISES(55, files_.LineFileOpen("\\OTHER.TXT", 1, kOut));
  EXPECT_TRUE(files_.AnyOpen());
  files_.LineFileCloseAll();
  EXPECT_FALSE(files_.AnyOpen());
  EXPECT_EQ(host_.OpenHandles(), 0u);
}

TEST_F(LineFilesTest, TheSameFileIsNeverOpenForOutputAndAnythingElse) {
  host_.AddFile("/LIST.TXT", "list\r\n");
  host_.AddHardLink("/LIST.TXT", "/ALIAS.TXT");
  host_.AddFile("/HEADER.TXT", "header\r\n");
  files_.LineFileOpen("\\LIST.TXT", 1, kIn);
  files_.LineFileOpen("\\list.txt", 3, kIn);  // the header may be the list

  EXPECT_RAISES(55, files_.LineFileOpen("list.txt", 2, kOut));     // same resolved name
  EXPECT_RAISES(55, files_.LineFileOpen("\\ALIAS.TXT", 2, kOut));  // another name, one file
  files_.LineFileClose(1);
  files_.LineFileClose(3);

  files_.LineFileOpen("\\HEADER.TXT", 2, kOut);
  EXPECT_RAISES(55, files_.LineFileOpen("\\HEADER.TXT", 3, kIn));
  EXPECT_RAISES(55, files_.LineFileOpen("\\HEADER.TXT", 4, kOut));
  files_.LineFileClose(2);
  EXPECT_EQ(host_.Contents("/LIST.TXT"), "list\r\n");
  EXPECT_FALSE(files_.AnyOpen());  // failed opens leave their numbers free
  EXPECT_EQ(host_.OpenHandles(), 0u);
}

TEST_F(LineFilesTest, SameFileLooksWithoutTouching) {
  host_.AddFile("/LIST.TXT", "list");
  host_.AddHardLink("/LIST.TXT", "/ALIAS.TXT");
  host_.AddFile("/OTHER.TXT", "other");
  EXPECT_TRUE(files_.LineFileSameFile("\\LIST.TXT", "/list.txt"));
  EXPECT_TRUE(files_.LineFileSameFile("\\ALIAS.TXT", "\\LIST.TXT"));
  EXPECT_TRUE(files_.LineFileSameFile("\\NEW.TXT", "c:\\NEW.TXT"));  // equal names
  // Names that differ in case are two files, until one of them is there to be found.
  EXPECT_FALSE(files_.LineFileSameFile("\\NEW.TXT", "\\new.txt"));
  EXPECT_TRUE(files_.LineFileSameFile("\\list.txt", "\\LIST.TXT"));
  EXPECT_FALSE(files_.LineFileSameFile("\\OTHER.TXT", "\\LIST.TXT"));
  EXPECT_FALSE(files_.LineFileSameFile("\\NEW.TXT", "\\LIST.TXT"));
  EXPECT_FALSE(files_.LineFileSameFile("", "\\LIST.TXT"));
  EXPECT_FALSE(files_.LineFileSameFile("\\MISSING\\X.TXT", "\\LIST.TXT"));
  EXPECT_FALSE(files_.LineFileSameFile("LPT1:", "\\LIST.TXT"));
  EXPECT_FALSE(files_.LineFileSameFile("\\LIST*.TXT", "\\LIST*.TXT"));  // a pattern is no file
  EXPECT_FALSE(files_.LineFileSameFile("*.TXT", "\\LIST.TXT"));
  EXPECT_RAISES(64, files_.LineFileSameFile("\\.A", "\\LIST.TXT"));
  EXPECT_RAISES(68, files_.LineFileSameFile("\\LIST.TXT", "D:\\LIST.TXT"));
  for (const auto& call : host_.Calls()) {
    EXPECT_TRUE(call.operation == Op::kWorkingDirectory || call.operation == Op::kListDirectory ||
                call.operation == Op::kStat)
        << call.path;
  }
  EXPECT_FALSE(host_.Exists("/NEW.TXT"));
}

TEST_F(LineFilesTest, WhatTheOpenRefusesOnTheHost) {
  host_.AddDirectory("/DIR");
  host_.AddFile("/DIR/FILE.TXT", "x");
  host_.AddFile("/RO.TXT", "x", 0444);
  host_.AddSpecial("/FIFO");
  host_.AddFile("/LOCKED.TXT", "x");
  host_.SetLockedByOther("/LOCKED.TXT");
  host_.SetFileSystem("/PROC", platform::FileSystemKind::kProc);
  host_.AddFile("/PROC/HOSTNAME", "x");
  const struct {
    const char* path;
    FileMode mode;
    uint16_t error;
  } cases[] = {
      {"\\MISSING.TXT", kIn, 53},
      {"\\NODIR\\X.TXT", kIn, 76},
      {"\\NODIR\\X.TXT", kOut, 76},
      {"\\DIR\\FILE.TXT\\X.TXT", kOut, 76},  // a file where a directory should be
      {"\\DIR", kIn, 75},
      {"\\DIR", kOut, 75},
      {"\\DIR\\", kOut, 75},
      {"\\   ", kOut, 75},  // a name of padding alone
      {"\\RO.TXT", kOut, 75},
      {"\\FIFO", kOut, 75},
      {"\\FIFO", kIn, 75},
      {"\\LOCKED.TXT", kIn, 70},
      {"\\LOCKED.TXT", kOut, 70},
      {"LPT1:", kOut, 68},
      {"com2:x", kIn, 68},
      {"\\PROC\\HOSTNAME", kOut, 75},  // a kernel's setting, whatever its mode says
      {"\\PROC\\NEW.TXT", kOut, 75},
  };
  for (const auto& c : cases) {
    EXPECT_RAISES(c.error, files_.LineFileOpen(c.path, 2, c.mode)) << c.path;
  }
  EXPECT_FALSE(files_.AnyOpen());
  EXPECT_EQ(host_.OpenHandles(), 0u);
  EXPECT_EQ(host_.Contents("/LOCKED.TXT"), "x");
  EXPECT_EQ(host_.Contents("/PROC/HOSTNAME"), "x");
  // Nothing but regular files is ever opened, nor an output on a pseudo file system.
  for (const auto& call : host_.Calls()) {
    if (call.operation == Op::kOpen) {
      EXPECT_EQ(call.path, "/LOCKED.TXT");
    }
  }
  files_.LineFileOpen("\\RO.TXT", 1, kIn);          // read-only is fine for reading
  files_.LineFileOpen("\\PROC\\HOSTNAME", 3, kIn);  // and so is an input there
}

// --- Host failures ----------------------------------------------------------------------------

struct FailureCase {
  Op operation;
  HostCondition condition;
  uint16_t error;
};

// Opens "/DIR/OLD.TXT" (existing) or "/DIR/NEW.TXT" (created) with one host call failing; an
// output in place, when `inPlace`.
std::optional<uint16_t> FailedOpen(const FailureCase& c, FileMode mode, bool existing,
                                   bool inPlace = false) {
  FakeFileSystem host;
  LineFileTable files(host);
  if (inPlace) host.SetNoReplacements();
  host.AddFile("/DIR/OLD.TXT", "x");
  // The root is listed first; the failing listing is the directory's.
  host.FailCall(c.operation, c.condition, c.operation == Op::kListDirectory ? 1 : 0);
  const auto raised = RaisedNumber(
      [&] { files.LineFileOpen(existing ? "\\DIR\\OLD.TXT" : "\\DIR\\NEW.TXT", 2, mode); });
  EXPECT_FALSE(files.AnyOpen());
  EXPECT_EQ(host.OpenHandles(), 0u);
  return raised;
}

TEST(LineFileHostFailures, Open) {
  const FailureCase input[] = {
      {Op::kOpen, HostCondition::kNotFound, 53},
      {Op::kOpen, HostCondition::kOther, 53},
      {Op::kOpen, HostCondition::kNotDirectory, 76},
      {Op::kOpen, HostCondition::kNoHandles, 67},
      {Op::kOpen, HostCondition::kAccessDenied, 75},
      {Op::kOpen, HostCondition::kIsDirectory, 75},
      {Op::kOpen, HostCondition::kLocked, 70},
      {Op::kOpen, HostCondition::kIoError, 57},
      {Op::kOpen, HostCondition::kNoDevice, 68},
      {Op::kOpen, HostCondition::kNoMemory, 7},
      {Op::kListDirectory, HostCondition::kAccessDenied, 75},
      {Op::kListDirectory, HostCondition::kNoHandles, 67},
      {Op::kListDirectory, HostCondition::kIoError, 57},
      {Op::kListDirectory, HostCondition::kNoDevice, 68},
      {Op::kStat, HostCondition::kIoError, 57},
      {Op::kDescribe, HostCondition::kIoError, 57},
  };
  for (const FailureCase& c : input) {
    EXPECT_EQ(FailedOpen(c, kIn, true), c.error) << platform::HostConditionName(c.condition);
  }
  const FailureCase output[] = {
      {Op::kOpen, HostCondition::kNotFound, 76},
      {Op::kOpen, HostCondition::kNotDirectory, 76},
      {Op::kOpen, HostCondition::kNoHandles, 67},
      {Op::kOpen, HostCondition::kOther, 67},
      {Op::kOpen, HostCondition::kAccessDenied, 75},
      {Op::kOpen, HostCondition::kIsDirectory, 75},
      {Op::kOpen, HostCondition::kLocked, 70},
      {Op::kOpen, HostCondition::kReadOnlyMedium, 70},
      {Op::kOpen, HostCondition::kIoError, 57},
      {Op::kOpen, HostCondition::kNoDevice, 68},
  };
  for (const FailureCase& c : output) {
    EXPECT_EQ(FailedOpen(c, kOut, true), c.error) << platform::HostConditionName(c.condition);
  }
  const FailureCase create[] = {
      {Op::kCreate, HostCondition::kNoSpace, 67},
      {Op::kCreate, HostCondition::kNoHandles, 67},
      {Op::kCreate, HostCondition::kOther, 67},
      {Op::kCreate, HostCondition::kAccessDenied, 75},
      {Op::kCreate, HostCondition::kExists, 75},
      {Op::kCreate, HostCondition::kNotFound, 76},
      {Op::kCreate, HostCondition::kReadOnlyMedium, 70},
      {Op::kCreate, HostCondition::kIoError, 57},
  };
  for (const FailureCase& c : create) {
    EXPECT_EQ(FailedOpen(c, kOut, false, true), c.error)
        << platform::HostConditionName(c.condition);
  }
}

TEST(LineFileHostFailures, Read) {
  const FailureCase cases[] = {
      {Op::kRead, HostCondition::kIoError, 57},      {Op::kRead, HostCondition::kOther, 57},
      {Op::kRead, HostCondition::kAccessDenied, 75}, {Op::kRead, HostCondition::kIsDirectory, 75},
      {Op::kRead, HostCondition::kLocked, 70},       {Op::kRead, HostCondition::kNoDevice, 68},
  };
  for (const FailureCase& c : cases) {
    FakeFileSystem host;
    LineFileTable files(host);
    host.AddFile("/IN.TXT", "A\r\nB\r\n");
    files.LineFileOpen("\\IN.TXT", 1, kIn);
    host.FailCall(c.operation, c.condition);
    EXPECT_EQ(RaisedNumber([&] { files.LineFileAtEnd(1); }), c.error);
    EXPECT_EQ(files.LineFileReadLine(1), Text("A"));  // the file stays open and usable
  }
}

TEST(LineFileHostFailures, Transfer) {
  const FailureCase cases[] = {
      {Op::kWrite, HostCondition::kNoSpace, 61},
      {Op::kWrite, HostCondition::kTooBig, 61},
      {Op::kWrite, HostCondition::kAccessDenied, 75},
      {Op::kWrite, HostCondition::kOther, 75},
      {Op::kWrite, HostCondition::kLocked, 70},
      {Op::kWrite, HostCondition::kReadOnlyMedium, 70},
      {Op::kWrite, HostCondition::kIoError, 57},
      {Op::kWrite, HostCondition::kNoDevice, 68},
      {Op::kTruncate, HostCondition::kNoSpace, 61},
      {Op::kTruncate, HostCondition::kAccessDenied, 75},
      {Op::kTruncate, HostCondition::kReadOnlyMedium, 70},
      {Op::kTruncate, HostCondition::kIoError, 57},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(platform::HostConditionName(c.condition));
    FakeFileSystem host;
    LineFileTable files(host);
    host.SetNoReplacements();
    host.AddFile("/OUT.TXT", "old");
    files.LineFileOpen("\\OUT.TXT", 2, kOut);
    host.FailCall(c.operation, c.condition);
    EXPECT_EQ(RaisedNumber([&] { files.LineFileWriteLine(2, Text(Xs(600))); }), c.error);
    // A full disk closes the file; any other failure leaves it open.
    EXPECT_EQ(files.AnyOpen(), c.error != 61);
    EXPECT_EQ(host.OpenHandles(), c.error != 61 ? 1u : 0u);
  }
}

TEST(LineFileHostFailures, CloseFreesTheNumberWhateverFails) {
  const FailureCase cases[] = {
      {Op::kWrite, HostCondition::kIoError, 57},         {Op::kWrite, HostCondition::kNoSpace, 61},
      {Op::kTruncate, HostCondition::kAccessDenied, 75}, {Op::kClose, HostCondition::kNoSpace, 61},
      {Op::kClose, HostCondition::kIoError, 57},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(platform::HostConditionName(c.condition));
    FakeFileSystem host;
    LineFileTable files(host);
    host.SetNoReplacements();
    host.AddFile("/OUT.TXT", "old");
    files.LineFileOpen("\\OUT.TXT", 2, kOut);
    files.LineFileWriteLine(2, "buffered");
    host.FailCall(c.operation, c.condition);
    EXPECT_EQ(RaisedNumber([&] { files.LineFileClose(2); }), c.error);
    EXPECT_FALSE(files.AnyOpen());
    EXPECT_EQ(host.OpenHandles(), 0u);
  }
}

TEST_F(LineFilesTest, AFullDiskClosesTheFile) {
  host_.SetFreeSpace(100);
  host_.AddFile("/OUT.TXT", "old");
  files_.LineFileOpen("\\OUT.TXT", 2, kOut);
  EXPECT_RAISES(61, files_.LineFileWriteLine(2, Text(Xs(600))));
  EXPECT_FALSE(files_.AnyOpen());
  EXPECT_EQ(host_.OpenHandles(), 0u);
  EXPECT_EQ(host_.Contents("/OUT.TXT"), "old");  // the new file went, the old one stays
  EXPECT_EQ(host_.NamesIn("/"), (std::vector<std::string>{"OUT.TXT"}));
  EXPECT_RAISES(52, files_.LineFileWrite(2, "x"));
  files_.LineFileOpen("\\OTHER.TXT", 2, kOut);  // the number is free again
  host_.SetFreeSpace(1000);
  files_.LineFileWriteLine(2, "y");
  files_.LineFileClose(2);
  EXPECT_EQ(host_.Contents("/OTHER.TXT"), "y\r\n");
}

// A table that goes away with its files open gives back every handle and drops the new files,
// hidden names and all, writing nothing more: each output is as it was, or absent.
TEST(LineFileTableEnd, LeavesNothingOpenAndEveryOutputAsItWas) {
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "hidden");
    FakeFileSystem host;
    if (!unnamed) host.SetNoUnnamedFiles();
    host.AddFile("/IN.TXT", "A\r\nB\r\n");
    host.AddFile("/OLD.TXT", "old");
    {
      LineFileTable files(host);
      files.LineFileOpen("\\IN.TXT", 1, kIn);
      files.LineFileOpen("\\OLD.TXT", 2, kOut);
      files.LineFileOpen("\\NEW.TXT", 3, kOut);
      files.LineFileWriteLine(2, Text(Xs(600)));  // a block out already
      files.LineFileWriteLine(3, "buffered");
      EXPECT_EQ(host.OpenHandles(), 4u);  // the input, the old file held, two new files
      EXPECT_EQ(host.NamesIn("/").size(), unnamed ? 2u : 4u);
      host.ClearCalls();
    }
    EXPECT_EQ(host.OpenHandles(), 0u);
    EXPECT_EQ(host.NamesIn("/"), (std::vector<std::string>{"IN.TXT", "OLD.TXT"}));
    EXPECT_EQ(host.Contents("/OLD.TXT"), "old");
    for (Op written : {Op::kWrite, Op::kTruncate, Op::kSync, Op::kRename, Op::kLinkHidden}) {
      EXPECT_EQ(host.CountCalls(written), 0u) << static_cast<int>(written);
    }
  }
}

// A network file system's write cut short by a signal took a part: the rest is offered again.
TEST_F(LineFilesTest, AShortWriteThatMadeProgressIsCarriedOn) {
  host_.SetShortWrites(7);
  files_.LineFileOpen("\\OUT.TXT", 2, kOut);
  files_.LineFileWriteLine(2, Text(Xs(600)));
  files_.LineFileClose(2);
  EXPECT_EQ(host_.Contents("/OUT.TXT"), Xs(600) + "\r\n");
}

// The table remembers the file that the last read and the last write found; a closed number
// is free all the same, for whatever is opened under it next.
TEST_F(LineFilesTest, AClosedNumberIsFreeHoweverItWasUsedBefore) {
  host_.AddFile("/IN.TXT", "A\r\nB\r\n");
  files_.LineFileOpen("\\IN.TXT", 1, kIn);
  files_.LineFileOpen("\\OUT.TXT", 2, kOut);
  EXPECT_EQ(files_.LineFileReadLineView(1), "A");
  files_.LineFileWriteLine(2, "x");
  files_.LineFileClose(1);
  files_.LineFileClose(2);
  EXPECT_RAISES(52, files_.LineFileReadLineView(1));
  EXPECT_RAISES(52, files_.LineFileReadLine(1));
  EXPECT_RAISES(52, files_.LineFileWriteLine(2, "x"));
  EXPECT_RAISES(52, files_.LineFileWrite(2, "x"));
  // Opened again the other way round, each number has the other mode.
  files_.LineFileOpen("\\IN.TXT", 2, kIn);
  files_.LineFileOpen("\\NEW.TXT", 1, kOut);
  EXPECT_RAISES(62, files_.LineFileReadLineView(1));
  EXPECT_RAISES(54, files_.LineFileWriteLine(2, "x"));
  EXPECT_EQ(files_.LineFileReadLineView(2), "A");
  files_.LineFileWriteLine(1, "y");
  files_.LineFileCloseAll();
  EXPECT_EQ(host_.Contents("/NEW.TXT"), "y\r\n");
  EXPECT_EQ(host_.Contents("/OUT.TXT"), "x\r\n");
}

TEST_F(LineFilesTest, CloseAllGoesUpAndStopsAtTheFirstFailure) {
  host_.SetNoReplacements();
  for (int16_t number : {9, 2, 5}) {
    files_.LineFileOpen(Text("\\OUT" + std::to_string(number) + ".TXT"), number, kOut);
    files_.LineFileWriteLine(number, "x");
  }
  host_.ClearCalls();
  host_.FailCall(Op::kWrite, HostCondition::kIoError);
  EXPECT_RAISES(57, files_.LineFileCloseAll());
  EXPECT_TRUE(files_.AnyOpen());
  EXPECT_EQ(host_.OpenHandles(), 2u);  // 5 and 9 wait for the next call
  EXPECT_NO_RAISE(files_.LineFileCloseAll());
  EXPECT_FALSE(files_.AnyOpen());
  std::vector<std::string> closed;
  for (const auto& call : host_.Calls()) {
    if (call.operation == Op::kClose) closed.push_back(call.path);
  }
  EXPECT_EQ(closed, (std::vector<std::string>{"/OUT2.TXT", "/OUT5.TXT", "/OUT9.TXT"}));
  EXPECT_EQ(host_.Contents("/OUT5.TXT"), "x\r\n");
}

}  // namespace
}  // namespace varnox
