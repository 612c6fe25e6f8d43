// What a list of new files holds: the files dated from a day on (--new DAYS, --since DATE), the
// files an earlier list does not hold (--new-since-list), or the files that are both. A file's
// date is its modification time's local day, or its row's date; an offline entry has none, and
// is never new.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "list_maker/earlier_list.h"
#include "list_maker/records.h"
#include "platform/wall_clock.h"

namespace varnox::list {

// The most days --new takes: some 270 years, far past any board's files.
inline constexpr int kMostNewDays = 99999;

struct NewFilesRequest {
  std::optional<int> days;                      // --new DAYS: 1 is today's files
  std::optional<platform::CalendarDate> since;  // --since YYYY-MM-DD
  std::optional<std::string> earlierList;       // --new-since-list OLD.TXT, as given
  bool Any() const { return days || since || earlierList; }
};

// Takes the value of the option `name` (new, since or new-since-list) into `request`; false,
// with `error`, when the value is not one the option takes, or --new and --since are both given.
bool TakeNewFilesOption(std::string_view name, const std::string& value, NewFilesRequest& request,
                        std::string& error);

class NewFiles {
 public:
  NewFiles() = default;
  // `earlierListName`: the earlier list's name as the list shows it, code page 437; `format`
  // that of the list's dates.
  NewFiles(const NewFilesRequest& request, platform::CalendarDate today, DateFormat format,
           std::string earlierListName);

  // Whether the list holds only new files.
  bool Active() const { return active_; }
  // The entries of the earlier list and the day it was made; none (there is no earlier list
  // yet): every file is new to it.
  void TakeEarlierList(std::optional<EarlierListEntries> entries, platform::CalendarDate made);

  bool IsNew(const FileEntry& file, const AreaListing& area, const ListSettings& settings) const;
  // Which files the list holds, for its second line: "files since 12-01-26".
  std::string Holds() const;
  // The one area of a list in which no file is new: titled, and empty.
  AreaListing NoneNew() const;

 private:
  bool active_ = false;
  std::optional<int> days_;
  std::optional<platform::CalendarDate> from_;  // the first day whose files are new
  bool againstEarlierList_ = false;
  DateFormat format_ = DateFormat::kMdy;
  std::string earlierListName_;
  std::optional<EarlierListEntries> earlier_;
  platform::CalendarDate earlierMade_;
};

}  // namespace varnox::list
