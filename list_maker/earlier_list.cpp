#include "list_maker/earlier_list.h"

#include <algorithm>

#include "list_maker/layout_writer.h"
#include "list_maker/line_check.h"

namespace varnox::list {

namespace {

using platform::HostCondition;

// The longest line read as a line of the list: one of varnox-list's is at most a long name's
// lead line, its name cut where the description reader cuts a line; a longer one is taken for
// no line of an entry, and only its first bytes are held.
constexpr size_t kMostLineBytes = 64 * 1024;

std::string_view TrimmedRight(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A size field: "offline", or digits with a K or an M after them, right-aligned in 8 columns.
bool IsSizeField(std::string_view field) {
  if (field.size() != kSizeFieldWidth) return false;
  if (field == " offline") return true;
  size_t i = field.find_first_not_of(' ');
  if (i == std::string_view::npos || !IsDigit(field[i])) return false;
  while (i < field.size() && IsDigit(field[i])) ++i;
  if (i < field.size() && (field[i] == 'K' || field[i] == 'M')) ++i;
  return i == field.size();
}

// A date field: NN-NN-NN (whichever order the day, the month and the year stand in), or blank
// for an offline entry.
bool IsDateField(std::string_view field) {
  if (field == std::string_view("        ")) return true;
  if (field.size() != kSizeFieldWidth) return false;
  for (size_t i = 0; i < field.size(); ++i) {
    if (i == 2 || i == 5 ? field[i] != '-' : !IsDigit(field[i])) return false;
  }
  return true;
}

HostCondition ReadLines(platform::FileSystem& files, platform::FileHandle handle,
                        EarlierListEntries& entries) {
  char buffer[65536];
  std::string partial;  // a line that the last piece ended in the middle of
  bool overlong = false;
  // Enough of a line to tell one that is longer than the bound, its CR not counted.
  constexpr size_t kHeld = kMostLineBytes + 2;
  const auto take = [&](std::string_view line) {
    line = WithoutCr(line);
    if (overlong || line.size() > kMostLineBytes) {
      entries.TakeOverlongLine();
    } else {
      entries.TakeLine(line);
    }
    partial.clear();
    overlong = false;
  };
  uint64_t offset = 0;
  for (;;) {
    size_t count = 0;
    if (const HostCondition condition = files.ReadAt(handle, buffer, sizeof buffer, offset, count);
        condition != HostCondition::kNone) {
      return condition;
    }
    if (count == 0) break;
    offset += count;
    std::string_view bytes(buffer, count);
    for (size_t end; (end = bytes.find('\n')) != std::string_view::npos;
         bytes.remove_prefix(end + 1)) {
      if (partial.empty() && !overlong) {
        take(bytes.substr(0, end));
      } else {
        partial.append(bytes.substr(0, std::min(end, kHeld - partial.size())));
        take(partial);
      }
    }
    // Past the bound only that there was more is kept.
    partial.append(bytes.substr(0, std::min(bytes.size(), kHeld - partial.size())));
    if (partial.size() == kHeld) overlong = true;
  }
  if (!partial.empty() || overlong) take(partial);
  return HostCondition::kNone;
}

}  // namespace

bool ListedEntry(std::string_view lead, std::string_view next, std::string& name,
                 std::string& size) {
  // A long name alone on its lead line: 13 blanks and its size field begin the next line.
  if (lead.size() > kNameWidth && next.size() >= kNameWidth + 1 + kSizeFieldWidth &&
      next.find_first_not_of(' ') >= kNameWidth + 1 &&
      IsSizeField(next.substr(kNameWidth + 1, kSizeFieldWidth))) {
    name = lead;
    size = next.substr(kNameWidth + 1, kSizeFieldWidth);
    return true;
  }
  // A short name in its 12 columns, or a long one whole, then a blank, the size field, and a
  // blank and the date where there is more.
  for (size_t at = kNameWidth; at + 1 + kSizeFieldWidth <= lead.size(); ++at) {
    if (lead[at] != ' ' || !IsSizeField(lead.substr(at + 1, kSizeFieldWidth))) continue;
    const std::string_view rest = lead.substr(at + 1 + kSizeFieldWidth);
    const bool dated = rest.size() >= 1 + kSizeFieldWidth && rest[0] == ' ' &&
                       IsDateField(rest.substr(1, kSizeFieldWidth)) &&
                       (rest.size() == 1 + kSizeFieldWidth || rest[1 + kSizeFieldWidth] == ' ');
    if (!rest.empty() && !dated) continue;
    name = at == kNameWidth ? TrimmedRight(lead.substr(0, kNameWidth)) : lead.substr(0, at);
    size = lead.substr(at + 1, kSizeFieldWidth);
    return true;
  }
  return false;
}

std::string ComparedTitle(std::string_view title) {
  title = TitleWithoutTotals(title.substr(0, kTitleWidth));
  title.remove_prefix(std::min(title.find_first_not_of(' '), title.size()));
  return std::string(title);
}

namespace {

std::string WithoutLeadingBlanks(std::string title) {
  title.erase(0, std::min(title.find_first_not_of(' '), title.size()));
  return title;
}

}  // namespace

std::string EarlierListEntries::Key(std::string_view title, size_t totalsWidth,
                                    std::string_view name, std::string_view size) {
  const std::string width = std::to_string(totalsWidth);
  std::string key;
  key.reserve(title.size() + width.size() + name.size() + size.size() + 3);
  // A cleaned text holds no NUL: the parts cannot run into each other.
  key.append(title).append(1, '\0').append(width).append(1, '\0').append(name);
  key.append(1, '\0').append(size);
  return key;
}

void EarlierListEntries::TakeTitle(std::string_view field) {
  // The field as it stands is the title of a list without totals; where it ends in figures
  // of the form --area-totals writes, it may as well be a shorter title, cut to make room for
  // them. Both are kept: a title of the first kind that ends like figures is not lost.
  field = field.substr(0, kTitleWidth);
  field = field.substr(0, field.find_last_not_of(' ') + 1);
  titles_.clear();
  titles_.push_back({WithoutLeadingBlanks(std::string(field)), 0});
  if (const std::string_view before = TitleWithoutTotals(field); before.size() != field.size()) {
    const size_t width = field.size() - (before.empty() ? 0 : before.size() + 1);
    titles_.push_back({WithoutLeadingBlanks(std::string(before)), width});
  }
  for (const auto& [title, width] : titles_) {
    if (std::find(widths_.begin(), widths_.end(), width) == widths_.end()) {
      widths_.push_back(width);
    }
  }
}

void EarlierListEntries::TakeLine(std::string_view line) {
  const bool boxTop = line.size() >= 2 && line[1] == kBoxTopLeft;
  switch (at_) {
    case At::kPreamble:
      if (boxTop) at_ = At::kTitle;
      return;
    case At::kTitle: {
      std::string_view field = TrimmedRight(line.substr(std::min(line.size(), kTitleColumn - 1)));
      if (!field.empty() && field.back() == kBoxBar) field.remove_suffix(1);
      TakeTitle(field);
      at_ = At::kBoxBottom;
      return;
    }
    case At::kBoxBottom:
      at_ = At::kBetween;
      return;
    case At::kBetween:
      if (line.empty()) return;
      if (MisreadColumn(LineKind::kSummaryRule, line) == 0) {
        at_ = At::kEnd;
      } else if (boxTop) {
        at_ = At::kTitle;
      } else {
        lead_ = line;
        at_ = At::kAfterLead;
      }
      return;
    case At::kAfterLead:
    case At::kBlock: {
      const bool rule = MisreadColumn(LineKind::kBlockRule, line) == 0;
      if (at_ == At::kAfterLead) {
        std::string name, size;
        if (ListedEntry(lead_, rule ? std::string_view() : line, name, size)) {
          for (const auto& [title, width] : titles_) entries_.insert(Key(title, width, name, size));
          ++count_;
        }
      }
      at_ = rule ? At::kTotals : At::kBlock;
      return;
    }
    case At::kTotals:
      at_ = At::kBetween;
      return;
    case At::kLost:
      if (boxTop) at_ = At::kTitle;
      if (MisreadColumn(LineKind::kSummaryRule, line) == 0) at_ = At::kEnd;
      return;
    case At::kEnd:
      return;
  }
}

void EarlierListEntries::TakeOverlongLine() {
  if (at_ != At::kPreamble && at_ != At::kEnd) at_ = At::kLost;
}

bool EarlierListEntries::Holds(std::string_view title, std::string_view name,
                               std::string_view size) const {
  // The title as the box of each width of totals the list has shows it.
  return std::any_of(widths_.begin(), widths_.end(), [&](size_t width) {
    return entries_.count(
               Key(WithoutLeadingBlanks(TitleBeforeTotals(title, width)), width, name, size)) != 0;
  });
}

EarlierListRead ReadEarlierList(platform::FileSystem& files, ListDestination& destination,
                                const std::string& path, EarlierListEntries& entries,
                                platform::FileInfo& info, ReadFailure& failure) {
  platform::FileHandle handle = -1;
  if (const HostCondition opened = OpenRegularFile(files, path, handle, info);
      opened != HostCondition::kNone) {
    if (opened == HostCondition::kNotFound) return EarlierListRead::kMissing;
    failure = {path, HostReason(opened)};
    if (platform::FileInfo facts; opened == HostCondition::kOther &&
                                  files.Stat(path, facts) == HostCondition::kNone &&
                                  facts.type == platform::FileType::kOther) {
      failure.reason = "is not a regular file, as a list that varnox-list made is";
    }
    return EarlierListRead::kRefused;
  }
  EarlierListRead read = EarlierListRead::kRead;
  if (destination.Judge(path, info, ListDestination::Part::kEarlierList, failure.subject,
                        failure.reason) != ListDestination::Verdict::kUse) {
    read = EarlierListRead::kRefused;
  } else if (!FileMadeByVarnoxList(files, handle, info.size)) {
    failure = {path,
               "is not a list that varnox-list made: its first line does not end with \"Master "
               "File Listing\", or its last does not begin with \"   This list was made on\""};
    read = EarlierListRead::kRefused;
  } else if (const HostCondition condition = ReadLines(files, handle, entries);
             condition != HostCondition::kNone) {
    failure = {path, HostReason(condition)};
    read = EarlierListRead::kRefused;
  }
  files.Close(handle);
  return read;
}

}  // namespace varnox::list
