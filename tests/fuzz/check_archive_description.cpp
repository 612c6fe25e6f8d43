// The reading of an archive's description on arbitrary bytes, by the real libarchive through
// the Linux host: it ends (no crash, no hang, no sanitizer report), within its bounds, and what
// it finds, cleaned and laid out, makes a list that varnox reads part for part. The bytes are a
// file in memory (memfd), so nothing is written to disk.
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "list_maker/archive_description.h"
#include "list_maker/layout_writer.h"
#include "list_maker/text_cleanup.h"
#include "platform/fake/fake_standard_streams.h"
#include "platform/posix/posix_archive_reader.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_text_locale.h"
#include "tests/fuzz/fuzz_checks.h"
#include "tests/fuzz/list_walk.h"

namespace varnox::fuzzing {

std::string CheckArchiveDescription(std::string_view input) {
  const int fd = memfd_create("archive", MFD_CLOEXEC);
  if (fd < 0) return "";  // no memory file on this host: nothing to try
  for (size_t done = 0; done < input.size();) {
    const ssize_t n = write(fd, input.data() + done, input.size() - done);
    if (n <= 0) {
      close(fd);
      return "";
    }
    done += static_cast<size_t>(n);
  }
  platform::PosixFileSystem files;
  platform::PosixArchiveReader archives;
  const list::ArchiveBounds bounds;
  uint64_t runUnpacked = 0;
  const list::ArchiveDescription read = list::ReadArchiveDescription(
      files, archives, "/proc/self/fd/" + std::to_string(fd), bounds, runUnpacked);
  close(fd);

  using Outcome = list::ArchiveDescription::Outcome;
  if (read.outcome == Outcome::kFailed && read.reason.empty()) return "a failure without reason";
  // One archive's own bound stops it long before the run's.
  if (read.outcome == Outcome::kPassedOver) return "one archive past the run's bound";
  if (read.outcome != Outcome::kFound) return "";
  if (read.text.size() > bounds.mostTextBytes) return "a description past its bound";
  if (list::DescriptionRank(read.inside) == 0) return "a description from another entry";

  // In the locale of the program's own run.
  platform::posix::UseUtf8CharacterTypes();
  static list::TextConverter converter;
  platform::FakeStandardStreams streams;
  list::Warnings warnings(streams);
  list::TextCleaner cleaner(converter, warnings);
  list::ListSettings settings;
  settings.today = {2026, 12, 22};
  settings.uploader = "Sysop";
  settings.note = "Call again soon";
  list::AreaListing area;
  area.folder = "uploads";
  area.title = "Uploads";
  list::FileEntry entry;
  // A long name puts the description's first line on the line after it.
  entry.name = entry.hostName = input.size() % 2 == 0 ? "UPLOAD.ZIP" : "an_upload_of_the_night.zip";
  entry.size = input.size();
  entry.lines = cleaner.CleanLines(read.text, list::DescriptionFileEncoding(read.text), "diz");
  entry.form = list::TextForm::kDrawn;
  if (!entry.lines.empty() && (entry.lines.front().empty() || entry.lines.back().empty())) {
    return "a blank line kept at an end of the description";
  }
  area.files.push_back(entry);
  std::vector<std::string> lines = list::LayoutPreamble(settings).lines;
  for (const std::string& line : list::LayoutArea(area, settings).lines) lines.push_back(line);
  for (const std::string& line : list::LayoutSummary({1, 1, entry.size}, settings).lines) {
    lines.push_back(line);
  }
  return WalkAsVarnox(lines, 1);
}

}  // namespace varnox::fuzzing
