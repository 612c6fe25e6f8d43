// The list colourizer: writes the header, then every line of the list with colour sequences in
// front of its fields, then the trailer. What each palette slot colours is PaletteSlot's
// (config_file.h).
#pragma once

#include <cstdint>
#include <string>

#include "colorize/ansi_color.h"
#include "colorize/config_file.h"
#include "services/console/text_console.h"
#include "services/files/line_files.h"
#include "services/text/errors.h"

namespace varnox {

// Where the walk was when an error ended it: the part the walker adds to the error, each step
// of it adding what it knows on top of what the steps inside it added. List lines are counted
// by the line files.
struct WalkPlace : ErrorPart {
  enum class Step {
    kOpening,   // the list, the header and the output
    kPreamble,  // skipping to the first box top
    kHeader,    // copying the header
    kArea,      // box top, title line, box bottom
    kScan,      // gap lines and entry blocks
    kSummary,   // the summary rule and the five lines after it
    kTrailer,   // the trailer, and closing the files
  };
  Step step = Step::kOpening;
  int64_t areas = 0;          // areas begun
  int64_t areaTopLine = 0;    // the list line of the current area's box top
  int64_t blockLine = 0;      // the list line of the current entry block's lead line, or 0
  int64_t summaryLine = 0;    // the list line of the summary rule
  int16_t titleFirstBar = 0;  // the title line's first bar at or after column 3; 0 for none

  // The preamble: the first line shaped like a box top whose corner is not its second byte,
  // and the first one that holds UTF-8 box drawing.
  int64_t boxShapedPreambleLine = 0;
  int64_t utf8BoxPreambleLine = 0;

  // An output refused before anything was opened for output, as the same file as the
  // configuration. (One that is the list or the header is refused by its own open.)
  enum class SameFile { kNone, kConfiguration };
  SameFile outputSameAs = SameFile::kNone;
};

// What a finished walk passed over silently that most likely was not meant, for the warnings
// after "Done!".
struct ColorizerFindings {
  // The preamble: lines skipped, and the first line shaped like a box top whose corner is not
  // its second byte that is followed by a line shaped like an area title (two bars at or after
  // column 3: an area most likely lost).
  int64_t preambleLines = 0;
  int64_t lostAreaPreambleLine = 0;

  // The header, when it is UTF-8 rather than code page 437: the line of its first sequence of
  // three or four bytes, and those bytes.
  int64_t utf8HeaderLine = 0;
  std::string utf8HeaderSequence;
  // The header and the output, as they were closed.
  LineFileFacts header;
  LineFileFacts output;

  // Entry blocks that most likely are none, each the first of its kind with the block rule
  // that ended it and how many there were: a line of blanks where a gap line could stand, and
  // a line shaped like a box top (0xC4 and the corner 0xBF at its end) whose corner 0xDA is
  // not its second byte.
  struct OddBlock {
    int64_t line = 0;
    int64_t ruleLine = 0;
    int64_t count = 0;
  };
  OddBlock blankBlock;
  OddBlock boxTopBlock;
};

// Opens the list (file 1), the header (file 3) and then the output (file 2), copies the header
// and closes it, colours the list through its summary, writes the trailer, closes every file and
// shows "Done!". Every failure is raised, with the walk's place added; when it returns, all that
// is left is to end the run.
ColorizerFindings RunColorizer(const ConfigFile& configuration, LineFileTable& files,
                               TextConsole& console, AnsiColorBuilder& colors);

}  // namespace varnox
