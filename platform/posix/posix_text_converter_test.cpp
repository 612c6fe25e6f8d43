#include "platform/posix/posix_text_converter.h"

#include <gtest/gtest.h>

#include <string>

namespace varnox::platform {
namespace {

// Each byte of a code page on its own: one character at once, or none, for a page whose text
// shows a glyph for every byte; the others make fewer characters than bytes.
TEST(PosixTextConverter, TellsACodePageOfOneByteACharacter) {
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
  PosixTextConverter converter;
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
TEST(PosixTextConverter, ACodePageTextKeepsItsLastCharacter) {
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
  PosixTextConverter converter;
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
}  // namespace varnox::platform
