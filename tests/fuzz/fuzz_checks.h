// What every input must keep, whatever its bytes: shared by the fuzz targets and by the test
// that replays the kept inputs. Each check gives an empty string when the input keeps
// everything, otherwise what went wrong. A crash, a hang or a sanitizer report is a failure
// of its own.
#pragma once

#include <string>
#include <string_view>

namespace varnox::fuzzing {

// The text conversion of a number on arbitrary bytes.
std::string CheckTextToNumber(std::string_view input);

// Path resolution and the file search on arbitrary path bytes. The first byte picks the
// working directory.
std::string CheckResolvePath(std::string_view input);

// The line reader on arbitrary file bytes. The first byte picks how reads are delivered.
std::string CheckLineReader(std::string_view input);

// A whole run against the in-memory host. Layout of the input: four setting bytes, then the
// configuration, the list and the header (see whole_run_input.h).
std::string CheckWholeRun(std::string_view input);

// varnox-list's FILES.BBS and DESCRIPT.ION readers, the clean-up and the layout writer's line
// check on arbitrary file bytes. The first byte picks the file's kind and the layout's settings.
std::string CheckDescriptionFiles(std::string_view input);

// varnox-list's reader of a board's exported rows, its clean-up and layout, on arbitrary bytes.
std::string CheckTsvReader(std::string_view input);

// The reading of an archive's description on arbitrary bytes, as the file it is handed.
std::string CheckArchiveDescription(std::string_view input);

}  // namespace varnox::fuzzing
