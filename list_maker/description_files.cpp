#include "list_maker/description_files.h"

#include <algorithm>

#include "list_maker/layout_writer.h"
#include "list_maker/line_check.h"
#include "list_maker/text_cleanup.h"

namespace varnox::list {

namespace {

constexpr unsigned char kEscape = 0x1B;
// The most of a description's bytes an entry keeps where it cannot tell how many will show.
constexpr size_t kMostKeptBytes = 64 * 1024;
// The most of a line that is kept: that much text after the lead a line can begin with (a name,
// which a file system holds to 255 bytes, quoted or not; a count in brackets; the blanks around
// them), with room to spare. A line's further bytes are judged for its code page and dropped.
constexpr size_t kMostLineBytes = kMostKeptBytes + 1024;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view TrimBlanksRight(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// "[ 12 ]" at the start of `text`: the count, and `text` moved past it. Anything else in the
// brackets leaves `text` as it was, the brackets part of the description.
std::optional<uint64_t> DownloadCount(std::string_view& text) {
  if (text.empty() || text.front() != '[') return std::nullopt;
  const size_t close = text.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view inside = TrimBlanksRight(SkipBlanks(text.substr(1, close - 1)));
  if (inside.empty()) return std::nullopt;
  uint64_t count = 0;
  for (char c : inside) {
    if (c < '0' || c > '9') return std::nullopt;
    count = count >= kMostDownloads ? kMostDownloads
                                    : std::min<uint64_t>(count * 10 + (c - '0'), kMostDownloads);
  }
  text.remove_prefix(close + 1);
  return count;
}

// How many of the last bytes of `bytes` begin a UTF-8 sequence that `bytes` cuts short: a lead
// byte among the last three whose sequence is longer than what follows it. Cut before them, text
// is never cut inside a character; a sequence that could not be valid anyway counts as cut or
// not alike, since it is invalid either way.
size_t CutSequenceBytes(std::string_view bytes) {
  for (size_t back = 1; back <= std::min<size_t>(3, bytes.size()); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if (byte >= 0x80 && byte <= 0xBF) continue;  // a continuation byte: the lead is further back
    const size_t length = byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace

void DescriptionReader::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    if (afterCr_ && bytes.front() == '\n') bytes.remove_prefix(1);
    afterCr_ = false;
    size_t end = 0;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    const bool ends = end < bytes.size();
    Judge(bytes.substr(0, end), ends);
    if (!ends) {
      KeepPart(bytes);
      return;
    }
    if (partial_.empty()) {
      Line(bytes.substr(0, end));
    } else {
      KeepPart(bytes.substr(0, end));
      Line(partial_);
      partial_.clear();
    }
    afterCr_ = bytes[end] == '\r';
    bytes.remove_prefix(end + 1);
  }
}

void DescriptionReader::Finish() {
  Judge("", true);
  if (!partial_.empty()) Line(partial_);
  std::string().swap(partial_);
  afterCr_ = false;
}

void DescriptionReader::KeepPart(std::string_view bytes) {
  // A byte past the most a line keeps, so that the line is known to be cut.
  partial_.append(bytes.substr(0, kMostLineBytes + 1 - partial_.size()));
}

void DescriptionReader::Judge(std::string_view bytes, bool lineEnds) {
  // The evidence takes a line in parts as well as whole, as long as no character is cut: the
  // bytes of one that the end of a piece cuts wait for the rest of it.
  while (!cutSequence_.empty() && !bytes.empty() &&
         CutSequenceBytes(cutSequence_) == cutSequence_.size()) {
    cutSequence_ += bytes.front();
    bytes.remove_prefix(1);
  }
  if (!cutSequence_.empty()) {
    if (!lineEnds && CutSequenceBytes(cutSequence_) == cutSequence_.size()) return;
    evidence_.FeedLine(cutSequence_);
    cutSequence_.clear();
  }
  const size_t cut = lineEnds ? 0 : CutSequenceBytes(bytes);
  evidence_.FeedLine(bytes.substr(0, bytes.size() - cut));
  cutSequence_ = bytes.substr(bytes.size() - cut);
}

void DescriptionReader::Line(std::string_view line) {
  ++lines_;
  if (line.size() > kMostLineBytes) {
    line = line.substr(0, kMostLineBytes);
    line.remove_suffix(CutSequenceBytes(line));
  }
  if (kind_ == DescriptionKind::kFilesBbs) {
    FilesBbsLine(line);
  } else {
    DescriptIonLine(line);
  }
}

void DescriptionReader::FilesBbsLine(std::string_view line) {
  if (line.empty() || line.front() == '-') return;
  if (IsBlank(line.front()) || line.front() == '|' || line.front() == '+') {
    // A continuation, of the entry before it; one before any entry has nothing to go on.
    if (entries_.empty() || kept_.full) return;
    std::string_view text = SkipBlanks(line);
    if (!text.empty() && (text.front() == '|' || text.front() == '+')) text.remove_prefix(1);
    if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    Append(text);
    return;
  }
  DescriptionEntry& entry = entries_.emplace_back();
  kept_ = Kept();
  entry.line = lines_;
  size_t end = 0;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  entry.name = std::string(line.substr(0, end));
  std::string_view rest = SkipBlanks(line.substr(end));
  entry.downloads = DownloadCount(rest);
  Append(SkipBlanks(rest));
}

void DescriptionReader::DescriptIonLine(std::string_view line) {
  line = SkipBlanks(line);
  if (line.empty()) return;
  std::string name;
  std::string_view rest;
  if (line.front() == '"') {
    const size_t close = line.find('"', 1);
    if (close == std::string_view::npos) {
      name = std::string(line.substr(1));
    } else {
      name = std::string(line.substr(1, close - 1));
      rest = line.substr(close + 1);
    }
  } else {
    size_t end = 0;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    name = std::string(line.substr(0, end));
    rest = line.substr(end);
  }
  if (name.empty()) return;
  DescriptionEntry& entry = entries_.emplace_back();
  kept_ = Kept();
  entry.line = lines_;
  entry.name = std::move(name);
  Append(SkipBlanks(rest));
}

void DescriptionReader::Append(std::string_view text) {
  text = TrimBlanksRight(text);
  if (text.empty()) return;
  std::string& description = entries_.back().description;
  if (!description.empty()) description += ' ';
  description += text;
  bool ascii = true;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == kEscape) kept_.escape = true;
    if (byte <= ' ' || byte == 0x7F) continue;
    ++kept_.shownAsCp437;
    if (byte < 0x80) {
      ++kept_.shownAscii;
    } else {
      ascii = false;
    }
  }
  if (!ascii) kept_.validUtf8 = kept_.validUtf8 && IsValidUtf8(text);
  // Without an escape sequence, the clean-up takes none of the bytes counted, and a line of a
  // description holds fewer than a list line's columns.
  const uint64_t shown = kept_.validUtf8 ? kept_.shownAscii : kept_.shownAsCp437;
  kept_.full = description.size() >= kMostKeptBytes ||
               (!kept_.escape && shown > kMostDescriptionLines * kMostColumns);
}

std::vector<DescriptionEntry> ReadFilesBbs(std::string_view bytes) {
  DescriptionReader reader(DescriptionKind::kFilesBbs);
  reader.Feed(bytes);
  reader.Finish();
  return std::move(reader.Entries());
}

std::vector<DescriptionEntry> ReadDescriptIon(std::string_view bytes) {
  DescriptionReader reader(DescriptionKind::kDescriptIon);
  reader.Feed(bytes);
  reader.Finish();
  return std::move(reader.Entries());
}

}  // namespace varnox::list
