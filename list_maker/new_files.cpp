#include "list_maker/new_files.h"

#include <charconv>
#include <tuple>

#include "list_maker/layout_writer.h"
#include "list_maker/line_check.h"
#include "list_maker/tsv_reader.h"

namespace varnox::list {

namespace {

bool OnOrAfter(const platform::CalendarDate& date, const platform::CalendarDate& from) {
  return std::tie(date.year, date.month, date.day) >= std::tie(from.year, from.month, from.day);
}

}  // namespace

bool TakeNewFilesOption(std::string_view name, const std::string& value, NewFilesRequest& request,
                        std::string& error) {
  if (name == "new") {
    unsigned days = 0;
    const char* end = value.data() + value.size();
    const auto [stop, failed] = std::from_chars(value.data(), end, days);
    if (value.empty() || failed != std::errc() || stop != end || days < 1 || days > kMostNewDays) {
      error = "option --new takes a whole number of days from 1 to " +
              std::to_string(kMostNewDays) + ", not \"" + value + "\"";
      return false;
    }
    request.days = static_cast<int>(days);
  } else if (name == "since") {
    request.since = ReadIsoDate(value);
    if (!request.since) {
      error = "option --since takes a date YYYY-MM-DD, not \"" + value + "\"";
      return false;
    }
  } else {
    if (value.empty()) {
      error = "option --new-since-list needs a file name";
      return false;
    }
    // The list is read from its file, whose date says when it was made; standard input has
    // none, and the nightly run has no earlier list to pipe.
    if (value == "-") {
      error = "option --new-since-list takes the file of an earlier list, not standard input";
      return false;
    }
    request.earlierList = value;
  }
  if (request.days && request.since) {
    error = "options --new and --since cannot be given together";
    return false;
  }
  return true;
}

NewFiles::NewFiles(const NewFilesRequest& request, platform::CalendarDate today, DateFormat format,
                   std::string earlierListName)
    : active_(request.Any()),
      days_(request.days),
      againstEarlierList_(request.earlierList.has_value()),
      format_(format),
      earlierListName_(std::move(earlierListName)),
      earlierMade_(today) {
  if (request.days) from_ = DaysBefore(today, *request.days - 1);
  if (request.since) from_ = request.since;
}

void NewFiles::TakeEarlierList(std::optional<EarlierListEntries> entries,
                               platform::CalendarDate made) {
  earlier_ = std::move(entries);
  earlierMade_ = made;
}

bool NewFiles::IsNew(const FileEntry& file, const AreaListing& area,
                     const ListSettings& settings) const {
  if (!active_) return true;
  if (file.offline) return false;
  if (from_ && !OnOrAfter(file.date, *from_)) return false;
  if (!earlier_) return true;
  // The name and size field as this run lays them out, read back as the earlier list's are:
  // a byte the layout mends is mended on both sides alike.
  FileEntry probe;
  probe.name = file.name;
  probe.size = file.size;
  probe.date = file.date;
  const Layout layout = LayoutEntry(probe, area, settings);
  std::string_view next;
  if (layout.lines.size() > 1 && MisreadColumn(LineKind::kBlockRule, layout.lines[1]) != 0) {
    next = layout.lines[1];
  }
  std::string name, size;
  if (!ListedEntry(layout.lines[0], next, name, size)) return true;
  return !earlier_->Holds(area.title, name, size);
}

std::string NewFiles::Holds() const {
  std::string holds;
  if (days_ == 1) {
    holds = "today's files";
  } else if (days_) {
    holds =
        "files of the last " + std::to_string(*days_) + " days, since " + DateText(*from_, format_);
  } else if (from_) {
    holds = "files since " + DateText(*from_, format_);
  }
  if (againstEarlierList_) {
    holds += holds.empty() ? "files not in " : ", not in ";
    holds += earlierListName_;
  }
  return holds;
}

AreaListing NewFiles::NoneNew() const {
  AreaListing area;
  area.number = 1;
  area.title = "No new files since " + DateText(from_ ? *from_ : earlierMade_, format_);
  area.folder = "the new files";
  area.standsForNone = true;
  return area;
}

}  // namespace varnox::list
