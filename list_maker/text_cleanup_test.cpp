#include "list_maker/text_cleanup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_standard_streams.h"
#include "platform/posix/posix_text_locale.h"
#include "tests/support/utf16_text.h"
#include "tests/support/whole_file.h"

namespace varnox::list {
namespace {

TEST(DescriptionFileEncoding, BothSidesOfTheRule) {
  const struct {
    std::string bytes;
    Encoding expected;
  } cases[] = {
      {"plain ASCII\r\n", Encoding::kCodePage},
      // Code page 437 box and block pairs that happen to be valid UTF-8.
      {"\xC4\xBF \xCD\xBB \xCD\xBC \xC4\xB3\r\n", Encoding::kCodePage},
      // Not valid UTF-8 throughout: a lone accented letter of code page 437.
      {"caf\x82 \xE2\x94\x80\r\n", Encoding::kCodePage},
      // A UTF-8 box character is three bytes.
      {"box \xE2\x94\x8C\xE2\x94\x80\r\n", Encoding::kUtf8},
      // Two bytes whose second is below 0xB0: an accented letter, no box pair.
      {"caf\xC3\xA9\r\n", Encoding::kUtf8},
      {"\xD0\x9C\xD0\xB8\xD1\x80\r\n", Encoding::kUtf8},
      {"emoji \xF0\x9F\x98\x80\r\n", Encoding::kUtf8},
      // Overlong forms and surrogates are not UTF-8.
      {"\xE0\x80\xAF \xE2\x94\x80", Encoding::kCodePage},
      {"\xED\xA0\x80 \xE2\x94\x80", Encoding::kCodePage},
      {"cut \xE2\x94", Encoding::kCodePage},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DescriptionFileEncoding(c.bytes), c.expected) << c.bytes;
  }
}

TEST(DescriptionFileEncoding, TheShippedExampleIsCodePage437) {
  const std::string example =
      varnox::testing::ReadWholeFile(std::string(VARNOX_SOURCE_DIR) + "/examples/FILES.TXT");
  EXPECT_EQ(DescriptionFileEncoding(example), Encoding::kCodePage);
}

class CleanerTest : public ::testing::Test {
 protected:
  CleanerTest() { platform::posix::UseUtf8CharacterTypes(); }

  platform::FakeStandardStreams streams_;
  Warnings warnings_{streams_};
  TextConverter converter_;
  TextCleaner cleaner_{converter_, warnings_};
};

TEST_F(CleanerTest, Texts) {
  // The text with a NUL is given its length, 10, since a plain literal would end at the NUL. The
  // literal before "cplain" is split because the "c" would otherwise be read as another hex digit
  // of \x1b.
  const struct {
    std::string bytes;
    Encoding encoding;
    std::string expected;
    std::string warning;  // a part of the one warning expected; empty for none
  } cases[] = {
      {"Plain text", Encoding::kCp437, "Plain text", ""},
      {"tab\tseparated", Encoding::kCp437, "tab separated", ""},
      {"cr\rlf\nnul", Encoding::kCp437, "crlfnul", "2 control bytes"},
      {std::string("nul\0eof\x1a!\x7f", 10), Encoding::kCp437, "nuleof!", "3 control bytes"},
      {"\x1b[1;31mred\x1b[0m and \x1b"
       "cplain",
       Encoding::kCp437, "red and plain", "3 escape sequences"},
      {"unfinished \x1b[", Encoding::kCp437, "unfinished ", "1 escape sequence"},
      {"\xC4\xBF and \x82", Encoding::kCp437, "\xC4\xBF and \x82", ""},
      {"caf\xC3\xA9 \xE2\x94\x8C\xE2\x94\x80", Encoding::kUtf8, "caf\x82 \xDA\xC4", ""},
      // A character with no form at all becomes "?", with a warning; a "?" of the text's own
      // is no loss.
      {"why? \xE2\x82\xAC \xE4\xB8\xAD", Encoding::kUtf8, "why? EUR ?", "1 character"},
  };
  for (const auto& c : cases) {
    // Assigns to the same object that warnings_ writes to, so the old text goes and the link
    // stays.
    streams_ = platform::FakeStandardStreams();
    EXPECT_EQ(cleaner_.Clean(c.bytes, c.encoding, "FILES.BBS, line 3"), c.expected) << c.bytes;
    if (c.warning.empty()) {
      EXPECT_EQ(streams_.Error(), "") << c.bytes;
    } else {
      EXPECT_NE(streams_.Error().find("varnox-list: FILES.BBS, line 3: " + c.warning),
                std::string::npos)
          << c.bytes << " gave " << streams_.Error();
    }
  }
}

TEST_F(CleanerTest, ABarInATitleBecomesAnAsciiBar) {
  EXPECT_EQ(cleaner_.CleanTitle("Games \xB3 Fun", Encoding::kCp437, "area 1"), "Games | Fun");
  EXPECT_NE(streams_.Error().find("area 1: the bar 0xB3"), std::string::npos);
  // The UTF-8 bar converts to the same byte.
  EXPECT_EQ(cleaner_.CleanTitle("a\xE2\x94\x82"
                                "b",
                                Encoding::kUtf8, "area 2"),
            "a|b");
}

TEST(LeadingByteOrderMark, OnlyUtf16s) {
  EXPECT_EQ(LeadingByteOrderMark("\xFF\xFE"
                                 "A"),
            ByteOrderMark::kUtf16LittleEndian);
  EXPECT_EQ(LeadingByteOrderMark("\xFE\xFF"), ByteOrderMark::kUtf16BigEndian);
  for (const std::string start : {"", "\xFF", "\xFE", "\xEF\xBB\xBF", "\xFF\xFF", "AB"}) {
    EXPECT_EQ(LeadingByteOrderMark(start), ByteOrderMark::kNone) << start;
  }
}

// Either byte order, handed over in pieces of every size, cut inside units and pairs alike.
TEST(Utf16Decoder, MakesUtf8OfPiecesOfAnySize) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  const struct {
    std::u16string units;
    std::string odd;  // a last byte with no other half
    std::string utf8;
  } cases[] = {
      {u"Caf\u00e9 \u2500\r\n", "", "Caf\xC3\xA9 \xE2\x94\x80\r\n"},
      {u"\U0001F600 pair", "", "\xF0\x9F\x98\x80 pair"},
      // A surrogate without its other half is no character, nor is an odd byte at the end.
      {std::u16string{0xD83D, 'A', 0xDE00, 'B'}, "", kReplacement + "A" + kReplacement + "B"},
      {std::u16string{'A', 0xD83D}, "", "A" + kReplacement},
      {u"AB", "C", "AB" + kReplacement},
  };
  platform::posix::UseUtf8CharacterTypes();
  TextConverter converter;
  for (const auto& c : cases) {
    for (const ByteOrderMark mark :
         {ByteOrderMark::kUtf16LittleEndian, ByteOrderMark::kUtf16BigEndian}) {
      const std::string bytes =
          testing::Utf16Units(c.units, mark == ByteOrderMark::kUtf16BigEndian) + c.odd;
      for (size_t piece = 1; piece <= bytes.size(); ++piece) {
        Utf16Decoder decoder(converter, mark);
        std::string utf8;
        for (size_t at = 0; at < bytes.size(); at += piece) {
          ASSERT_TRUE(decoder.Decode(std::string_view(bytes).substr(at, piece),
                                     at + piece >= bytes.size(), utf8));
        }
        EXPECT_EQ(utf8, c.utf8) << c.utf8 << ", pieces of " << piece;
      }
    }
  }
}

// The same name is UTF-8 with the bytes C3 A9 and code page 437 with a lone 82, which cannot start
// a UTF-8 sequence.
TEST(TextEncoding, NamesAndArguments) {
  EXPECT_EQ(TextEncoding("ascii.zip"), Encoding::kCp437);
  EXPECT_EQ(TextEncoding("caf\xC3\xA9.zip"), Encoding::kUtf8);
  EXPECT_EQ(TextEncoding("caf\x82.zip"), Encoding::kCp437);
}

// The texts in Encoding::kCodePage, read in another code page than 437: through UTF-8 into code
// page 437, with the warnings of UTF-8. Names (kCp437) and UTF-8 texts stay as they were.
TEST_F(CleanerTest, AChosenCodePage) {
  // Unknown, ASCII spelt otherwise, or a page whose bytes are not each a glyph of code page
  // 437: two bytes a character, an escape into such a set, a letter held back for its mark, a
  // mark that code page 437 leaves out.
  for (const std::string refused :
       {"CP-NONE", "", "UTF-16", "CP866//TRANSLIT", "IBM037", "CP932", "SHIFT_JIS", "CP936",
        "ISO-2022-JP", "CP1255", "CP1258", "CP1256"}) {
    EXPECT_FALSE(cleaner_.ChooseCodePage(refused)) << refused;
    EXPECT_EQ(cleaner_.Clean("caf\x82", Encoding::kCodePage, "x"), "caf\x82") << refused;
  }
  EXPECT_EQ(cleaner_.Clean("caf\x82", Encoding::kCodePage, "x"), "caf\x82") << "437 is kept";
  const struct {
    const char* codePage;
    std::string bytes;
    Encoding encoding;
    std::string expected;
    std::string warning;  // empty for none
  } cases[] = {
      {"CP866", "\x8F\xE0\xA8\xA2\xA5\xE2 \xC4\xB3 \xF8 \xFC", Encoding::kCodePage,
       "?????? \xC4\xB3 \xF8 No", "6 characters have no form in code page 437 and are listed as"},
      {"CP866", "why? \x8F", Encoding::kCodePage, "why? ?", "1 character has no form"},
      {"CP850",
       "caf\x82 \x81"
       "ber \xBD\xBE \xB5",
       Encoding::kCodePage,
       "caf\x82 \x81"
       "ber \x9B\x9D A",
       ""},
      {"CP850", "tab\tand \x1B[1mbold\x1B[0m", Encoding::kCodePage, "tab and bold",
       "2 escape sequences left out"},
      // A byte that code page 1252 gives no character is a character lost.
      {"CP1252", "\x81\xE9", Encoding::kCodePage, "?\x82", "1 character has no form"},
      {"CP1252", "caf\xE9", Encoding::kCodePage, "caf\x82", ""},
      {"CP1251", "\xCF\xF0\xE8\xE2\xE5\xF2 ok", Encoding::kCodePage, "?????? ok",
       "6 characters have no form in code page 437"},
      {"CP852", "\x9D\xA2\x64\xAB", Encoding::kCodePage,
       "L\xA2"
       "dz",
       ""},
      // UTF-8 itself, for a text that the rule takes for code page 437.
      {"UTF-8", "\xC3\xBC \xE2\x94\x80 \xFF", Encoding::kCodePage, "\x81 \xC4 ?",
       "1 character has no form"},
      {"CP866", "caf\xC3\xA9", Encoding::kUtf8, "caf\x82", ""},
      {"CP866", "caf\x82.zip", Encoding::kCp437, "caf\x82.zip", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.codePage) + ": " + c.bytes);
    ASSERT_TRUE(cleaner_.ChooseCodePage(c.codePage));
    streams_ = platform::FakeStandardStreams();
    EXPECT_EQ(cleaner_.Clean(c.bytes, c.encoding, "FILES.BBS, line 3"), c.expected);
    if (c.warning.empty()) {
      EXPECT_EQ(streams_.Error(), "");
    } else {
      EXPECT_EQ(streams_.Error().rfind("varnox-list: FILES.BBS, line 3: " + c.warning, 0), 0u)
          << streams_.Error();
    }
  }
}

// What a warning shows of a text: UTF-8 for the terminal, whatever the text's code page.
TEST_F(CleanerTest, TextsForTheTerminal) {
  const struct {
    const char* codePage;  // empty: none chosen
    std::string bytes;
    Encoding encoding;
    std::string shown;
  } cases[] = {
      {"", "caf\x82.zip", Encoding::kCp437, "caf\xC3\xA9.zip"},
      {"", "caf\x82.zip", Encoding::kCodePage, "caf\xC3\xA9.zip"},
      {"", "caf\xC3\xA9.zip", Encoding::kUtf8, "caf\xC3\xA9.zip"},
      // A control stays a control, for the rule of the warnings to show.
      {"", "x\x9BJ\x01", Encoding::kCp437, "x\xC2\xA2J\x01"},
      {"CP866", "\x8F\x82.zip", Encoding::kCodePage, "\xD0\x9F\xD0\x92.zip"},
      {"CP866", "caf\x82.zip", Encoding::kCp437, "caf\xC3\xA9.zip"},
  };
  for (const auto& c : cases) {
    platform::FakeStandardStreams streams;
    Warnings warnings(streams);
    TextCleaner cleaner(converter_, warnings);
    if (*c.codePage) {
      ASSERT_TRUE(cleaner.ChooseCodePage(c.codePage));
    }
    EXPECT_EQ(cleaner.ForTerminal(c.bytes, c.encoding), c.shown) << c.bytes;
  }
}

}  // namespace
}  // namespace varnox::list

namespace varnox::list {
namespace {

TEST(TextCleaner, LinesOfADrawnText) {
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
    std::string warning;
  } cases[] = {
      {"\r\n\r\n  One  \r\n\r\n Two\r\n\r\n\r\n", {"  One", "", " Two"}, ""},
      {"LF\nonly\n", {"LF", "only"}, ""},
      {"CR\ronly", {"CR", "only"}, ""},
      {"Before\r\n\x1a"
       "after the end\r\n",
       {"Before"},
       ""},
      {"\x1b[1;31mRed\x1b[0m\tand tab\r\n", {"Red and tab"}, "2 escape sequences left out"},
      {"bell\x07\r\n", {"bell"}, "1 control byte left out"},
      {"   \r\n \t \r\n", {}, ""},
      {"", {}, ""},
  };
  platform::posix::UseUtf8CharacterTypes();
  TextConverter converter;
  for (const auto& c : cases) {
    platform::FakeStandardStreams streams;
    Warnings warnings(streams);
    TextCleaner cleaner(converter, warnings);
    EXPECT_EQ(cleaner.CleanLines(c.bytes, Encoding::kCp437, "x.zip"), c.lines) << c.bytes;
    if (c.warning.empty()) {
      EXPECT_EQ(streams.Error(), "") << c.bytes;
    } else {
      EXPECT_EQ(streams.Error(), "varnox-list: x.zip: " + c.warning + "\n") << c.bytes;
    }
  }
  platform::FakeStandardStreams streams;
  Warnings warnings(streams);
  TextCleaner cleaner(converter, warnings);
  EXPECT_EQ(cleaner.CleanLines("\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\ncaf\xC3\xA9\n",
                               Encoding::kUtf8, "x.zip"),
            (std::vector<std::string>{"\xDA\xC4\xBF", "caf\x82"}));
}

// Each byte of a code page on its own: one character at once, or none, for a page whose text
// shows a glyph for every byte; the others make fewer characters than bytes.
TEST(TextConverter, TellsACodePageOfOneByteACharacter) {
  const struct {
    const char* codePage;
    bool oneByteACharacter;
  } cases[] = {
      {"CP437", true},
      {"CP850", true},
      {"CP866", true},
      {"CP1251", true},
      // Some bytes give no character: each is still none at once.
      {"CP1252", true},
      // A lead byte waits for its trail byte.
      {"CP932", false},
      {"CP936", false},
      {"UTF-8", false},
      // A letter is held back for the mark that may follow.
      {"CP1255", false},
      {"CP1258", false},
      // ESC begins an escape into a set of two bytes a character; "+" a run of base64.
      {"ISO-2022-JP", false},
      {"UTF-7", false},
  };
  platform::posix::UseUtf8CharacterTypes();
  TextConverter converter;
  EXPECT_FALSE(converter.ChosenCodePageIsOneByteACharacter()) << "none chosen";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    ASSERT_TRUE(converter.ChooseCodePage(c.codePage));
    EXPECT_EQ(converter.ChosenCodePageIsOneByteACharacter(), c.oneByteACharacter);
    // The test leaves nothing held back for the next text.
    std::string utf8;
    ASSERT_TRUE(converter.CodePageToUtf8("ok", CodePage::kChosen, utf8));
    EXPECT_EQ(utf8, "ok");
  }
}

// A text's last character is written even where the tables hold each letter back until they
// know whether a mark follows.
TEST(TextConverter, ACodePageTextKeepsItsLastCharacter) {
  const struct {
    const char* codePage;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"CP1255", "\xF9\xEC\xE5\xED", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},  // shalom
      {"CP1258", "ca\xEC", "c\xC3\xA1"},  // an a and a combining acute: one letter
      {"CP1258", "ca", "ca"},
      {"CP1252", "caf\xE9", "caf\xC3\xA9"},
  };
  platform::posix::UseUtf8CharacterTypes();
  TextConverter converter;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.codePage) + ": " + c.bytes);
    ASSERT_TRUE(converter.ChooseCodePage(c.codePage));
    std::string utf8 = "before ";
    ASSERT_TRUE(converter.CodePageToUtf8(c.bytes, CodePage::kChosen, utf8));
    EXPECT_EQ(utf8, "before " + c.utf8);
  }
  std::string utf8;
  ASSERT_TRUE(converter.CodePageToUtf8("caf\x82", CodePage::k437, utf8));
  EXPECT_EQ(utf8, "caf\xC3\xA9");
}

}  // namespace
}  // namespace varnox::list
