#include "list_maker/run_list_maker.h"

#include <map>
#include <memory>

#include "list_maker/area_reader.h"
#include "list_maker/command_line.h"
#include "list_maker/layout_writer.h"
#include "list_maker/list_destination.h"
#include "list_maker/list_output.h"
#include "list_maker/new_files.h"
#include "list_maker/text_cleanup.h"
#include "list_maker/tsv_reader.h"
#include "list_maker/warnings.h"

namespace varnox::list {

namespace {

// The most of an area's lines held before they are written: a list of some 35,000 files.
constexpr size_t kMostHeldArea = 8 * 1024 * 1024;

// The run's state: the request, the host, the warnings and the totals so far.
class ListRun {
 public:
  ListRun(ListMakerHost& host, const ListRequest& request)
      : host_(host),
        request_(request),
        warnings_(host.streams),
        cleaner_(converter_, warnings_),
        destination_(host.files),
        reader_(host.files, host.clock, host.archives, cleaner_, warnings_, destination_) {}

  int Run() {
    // The code page is tried once, before anything is read: a name the host does not know, or
    // a code page that ChooseCodePage does not take, is bad usage, as an unknown option is.
    if (request_.codePage && !cleaner_.ChooseCodePage(*request_.codePage)) {
      warnings_.Fail(
          "option --code-page takes a code page that iconv knows, of one byte a character "
          "and with ASCII as ASCII (such as CP850 or CP866), not \"" +
          *request_.codePage + "\"");
      return kBadUsage;
    }
    Settings();
    const std::string target = request_.output ? Absolute(*request_.output) : "";
    WatchWhereTheListGoes(target);
    // Every folder is tried, and every row read, before a byte is written, so that a missing
    // folder or a malformed row fails the run before its output is begun. A file the run reads
    // or lists that is where the list goes stops it before that file is touched: the -o file
    // is replaced only at the end, and standard output is held to the rule here.
    if (!FindAreas()) return kListNotMade;
    for (const AreaArgument& area : areas_) {
      ReadFailure failure;
      if (!reader_.CanList(area.folder, failure)) return Failed(failure.subject, failure.reason);
    }
    if (request_.newFiles.earlierList && !TakeEarlierList(*request_.newFiles.earlierList)) {
      return kListNotMade;
    }
    std::vector<AreaListing> tsvAreas;
    if (request_.fromTsv && !ReadRows(*request_.fromTsv, tsvAreas)) return kListNotMade;
    std::unique_ptr<ListOutput> output;
    const ReplacedFile* replaced = nullptr;
    if (request_.output) {
      // A new file is never made through a link, as varnox never makes one.
      platform::FileInfo info;
      bool taken = false;
      if (host_.files.Stat(target, info) == platform::HostCondition::kNotFound &&
          host_.files.NameTaken(target, taken) == platform::HostCondition::kNone && taken) {
        return Failed(*request_.output,
                      "is a symbolic link that leads nowhere, and no file is made through one");
      }
      auto file = std::make_unique<ReplacedFile>(host_.files, target);
      std::string reason;
      if (!file->Begin(reason)) return Failed(*request_.output, reason);
      replaced = file.get();
      output = std::move(file);
    } else {
      platform::FileSystemKind kind = platform::FileSystemKind::kOrdinary;
      if (host_.files.FileSystemOfStandardStream(platform::StandardStream::kOutput, kind) ==
              platform::HostCondition::kNone &&
          kind != platform::FileSystemKind::kOrdinary) {
        return Failed("standard output", PseudoFileSystemReason(kind));
      }
      output = std::make_unique<StandardOutput>(host_.streams);
    }

    if (!Put(*output, LayoutPreamble(settings_))) return kListNotMade;
    ListTotals totals;
    int number = 0;
    for (const AreaListing& listing : tsvAreas) {
      ++totals.areas;
      for (const FileEntry& file : listing.files) {
        ++totals.files;
        totals.bytes += file.size;
      }
      if (!PutArea(*output, listing)) return kListNotMade;
    }
    for (const AreaArgument& argument : areas_) {
      AreaRequest area;
      area.folder = argument.folder;
      area.title = argument.title;
      area.number = ++number;
      area.sort = request_.sort;
      area.reverse = request_.reverse;
      area.skipMissing = request_.skipMissing;
      area.diz = request_.diz;
      area.exclude = request_.exclude;
      if (newFiles_.Active()) {
        // An offline entry has no date, and is never a new file.
        area.skipMissing = true;
        area.keep = [this](const FileEntry& file, const AreaListing& listing) {
          return newFiles_.IsNew(file, listing, settings_);
        };
      }
      AreaListing listing;
      ReadFailure failure;
      if (!reader_.Read(area, listing, failure)) return Failed(failure.subject, failure.reason);
      if (newFiles_.Active() && listing.files.empty()) continue;
      ++totals.areas;
      for (const FileEntry& file : listing.files) {
        if (file.offline) continue;
        ++totals.files;
        totals.bytes += file.size;
      }
      if (!PutArea(*output, listing)) return kListNotMade;
    }
    // A list with no area is one varnox cannot colour: one without a new file says so in its
    // one area, which holds no file and is no area of the board's.
    if (newFiles_.Active() && totals.areas == 0 && !PutArea(*output, newFiles_.NoneNew())) {
      return kListNotMade;
    }
    reader_.WarnPassedOver();
    if (!Put(*output, LayoutSummary(totals, settings_))) return kListNotMade;
    if (std::string reason; !output->Finish(reason)) {
      warnings_.Fail(request_.output.value_or("standard output") + ": " + reason);
      return kListNotMade;
    }
    // Told once the list is there, so that a run refused on the way says only why.
    if (replaced != nullptr) {
      if (const std::string inPlace = replaced->InPlaceReasonText(); !inPlace.empty()) {
        warnings_.Warn(*request_.output, "was written in place, not replaced: " + inPlace);
      }
    }
    return kListWritten;
  }

 private:
  void Settings() {
    const auto clean = [&](const std::string& text, const char* what) {
      return cleaner_.Clean(text, TextEncoding(text), what);
    };
    settings_.today = host_.clock.LocalDate(host_.clock.NowSeconds());
    settings_.dateFormat = request_.dateFormat;
    settings_.areaTotals = request_.areaTotals;
    if (request_.board) settings_.board = clean(*request_.board, "the board's name (--board)");
    if (request_.note) {
      settings_.note = clean(*request_.note, "the note (--note)");
    } else {
      settings_.note =
          settings_.board.empty() ? "Call again soon" : "Call " + settings_.board + " again soon";
    }
    settings_.uploader = cleaner_.CleanUploader(request_.uploader, TextEncoding(request_.uploader),
                                                "the uploader (--uploader)");
    std::string earlierListName;
    if (const std::optional<std::string>& path = request_.newFiles.earlierList) {
      // The list's readers need its name, not the folder it stands in on the board's disk.
      const std::string name = path->substr(path->find_last_of('/') + 1);
      earlierListName = clean(name.empty() ? *path : name, "the earlier list's name");
    }
    newFiles_ = NewFiles(request_.newFiles, settings_.today, settings_.dateFormat,
                         std::move(earlierListName));
    settings_.holds = newFiles_.Holds();
  }

  // The earlier list of --new-since-list, read whole before a byte is written. A missing one is
  // the first run's: every file is new.
  bool TakeEarlierList(const std::string& path) {
    EarlierListEntries entries;
    platform::FileInfo info;
    ReadFailure failure;
    switch (ReadEarlierList(host_.files, destination_, path, entries, info, failure)) {
      case EarlierListRead::kRead:
        destination_.SetEarlierList(info);
        newFiles_.TakeEarlierList(std::move(entries), host_.clock.LocalDate(info.modifiedSeconds));
        return true;
      case EarlierListRead::kMissing:
        // The first night's list must not become the earlier list of the next: a new-files
        // list would be compared with.
        if (request_.output && SameName(host_.files, Absolute(path), Absolute(*request_.output))) {
          Failed(*request_.output, "is the same file as " + path +
                                       ", the earlier list the run compares with, which the "
                                       "list would replace");
          return false;
        }
        warnings_.Warn(path, "no such file; every file is taken as new, as on a first run");
        newFiles_.TakeEarlierList(std::nullopt, settings_.today);
        return true;
      case EarlierListRead::kRefused:
        break;
    }
    Failed(failure.subject, failure.reason);
    return false;
  }

  // The file the list goes to, as it stands before the run: the -o file at `target`, else a
  // standard output that is a file.
  void WatchWhereTheListGoes(const std::string& target) {
    platform::FileInfo info;
    if (request_.output) {
      if (host_.files.Stat(target, info) == platform::HostCondition::kNone &&
          info.type == platform::FileType::kRegular) {
        destination_.SetOutput(*request_.output, info);
      }
    } else if (host_.files.DescribeStandardStream(platform::StandardStream::kOutput, info) ==
                   platform::HostCondition::kNone &&
               info.type == platform::FileType::kRegular) {
      destination_.SetStandardOutput(info);
    }
  }

  // The areas of the run in the order given, each --areas-from's folders in its place. False,
  // with the reason given, when a folder of areas cannot be listed, or the areas are too many
  // or none.
  bool FindAreas() {
    std::vector<std::string> holders;  // the --areas-from folders, as given
    for (const AreaArgument& argument : request_.areas) {
      if (!argument.holdsAreas) {
        areas_.push_back(argument);
      } else {
        holders.push_back(argument.folder);
        std::vector<std::string> folders;
        if (ReadFailure failure; !reader_.FindAreas(argument.folder, folders, failure)) {
          Failed(failure.subject, failure.reason);
          return false;
        }
        for (std::string& folder : folders) {
          AreaArgument area;
          area.folder = std::move(folder);
          areas_.push_back(std::move(area));
        }
      }
      if (areas_.size() > kMostAreas) {
        Failed(argument.folder, "brings the list past " + std::to_string(kMostAreas) + " areas");
        return false;
      }
    }
    if (!areas_.empty() || request_.fromTsv) return true;
    // Only folders of areas were given, and none holds a folder: a list without an area is one
    // varnox cannot colour, and an emptied board must not replace a good list.
    std::string named;
    for (size_t i = 0; i < holders.size(); ++i) {
      named += i == 0 ? "" : i + 1 == holders.size() ? " and " : ", ";
      named += holders[i];
    }
    Failed(named, std::string(holders.size() == 1 ? "holds" : "hold") +
                      " no folder, and a list needs at least one area");
    return false;
  }

  // The board's file base as rows: the areas in the order they first appear, each file's texts
  // cleaned as those of a folder are. False, with the reason given, when the rows cannot be
  // read, one is malformed, there are none, or they are the file the list goes to.
  bool ReadRows(const std::string& source, std::vector<AreaListing>& areas) {
    const bool standardInput = source == "-";
    const std::string shown = standardInput ? "standard input" : source;
    std::string bytes;
    platform::FileInfo read;
    if (standardInput) {
      if (!host_.streams.ReadInput(bytes)) {
        Failed(shown, "cannot be read");
        return false;
      }
      if (host_.files.DescribeStandardStream(platform::StandardStream::kInput, read) !=
          platform::HostCondition::kNone) {
        read = platform::FileInfo();
      }
    } else if (platform::HostCondition condition = ReadWholeFile(host_.files, source, bytes, &read);
               condition != platform::HostCondition::kNone) {
      Failed(shown, HostReason(condition));
      return false;
    }
    std::string subject, reason;
    if (destination_.Judge(shown, read, ListDestination::Part::kRows, subject, reason) !=
        ListDestination::Verdict::kUse) {
      Failed(subject, reason);
      return false;
    }
    const ByteOrderMark mark = LeadingByteOrderMark(bytes);
    if (mark != ByteOrderMark::kNone) {
      std::string utf8;
      if (!Utf16Decoder(converter_, mark)
               .Decode(std::string_view(bytes).substr(kByteOrderMarkSize), true, utf8)) {
        Failed(shown, "UTF-16 cannot be converted here");
        return false;
      }
      bytes = std::move(utf8);
    }
    TsvFile file = ReadTsv(bytes);
    if (!file.error.empty()) {
      Failed(shown, file.error);
      return false;
    }
    // A list without an area is one varnox cannot colour: an empty export, or a failed query
    // upstream, must not replace a good list.
    if (file.rows.empty()) {
      Failed(shown, "holds no row, and a list needs at least one area");
      return false;
    }
    // A UTF-16 file is Unicode whatever its characters: its UTF-8 is not told by the rule.
    const Encoding encoding =
        mark != ByteOrderMark::kNone ? Encoding::kUtf8 : DescriptionFileEncoding(bytes);
    std::map<std::string, size_t> byName;
    for (TsvRow& row : file.rows) {
      const std::string subject = shown + ", line " + std::to_string(row.line);
      auto [at, isNew] = byName.try_emplace(row.area, areas.size());
      if (isNew) {
        if (areas.size() == kMostAreas) {
          Failed(subject, "more than " + std::to_string(kMostAreas) + " areas");
          return false;
        }
        AreaListing area;
        area.number = static_cast<int>(areas.size()) + 1;
        area.title = cleaner_.CleanTitle(row.area, encoding, subject);
        area.folder = shown + " (" + Printable(cleaner_.ForTerminal(row.area, encoding)) + ")";
        areas.push_back(std::move(area));
      }
      FileEntry entry;
      // The rows are not the host's names: a warning shows the file's spelling as UTF-8, and
      // the patterns of --exclude are matched on it. The row's area stays, even left empty.
      entry.hostName = cleaner_.ForTerminal(row.name, encoding);
      if (Excluded(request_.exclude, entry.hostName)) continue;
      entry.name = cleaner_.Clean(row.name, encoding, subject);
      entry.size = row.size;
      entry.date = row.date;
      entry.modifiedSeconds = row.dateSeconds;
      entry.downloads = row.downloads;
      entry.rating = row.rating;
      entry.uploader = cleaner_.CleanUploader(row.uploader, encoding, subject);
      entry.lines = cleaner_.CleanLines(row.description, encoding, subject);
      entry.form = TextForm::kWritten;
      areas[at->second].files.push_back(std::move(entry));
    }
    if (newFiles_.Active()) {
      for (AreaListing& area : areas) {
        std::erase_if(area.files, [&](const FileEntry& file) {
          return !newFiles_.IsNew(file, area, settings_);
        });
      }
      std::erase_if(areas, [](const AreaListing& area) { return area.files.empty(); });
    }
    for (AreaListing& area : areas) SortEntries(area.files, request_.sort, request_.reverse);
    return true;
  }

  // The replacement of an output works on absolute paths: a new file is made in the output's
  // own folder.
  std::string Absolute(const std::string& path) {
    std::string working;
    // An empty or absolute path is returned unchanged, as is a relative one when the working
    // directory cannot be found. Otherwise "out.txt" in "/home" becomes "/home/out.txt"; the root
    // is treated apart so that it does not give "//out.txt".
    if (path.empty() || path[0] == '/' ||
        host_.files.WorkingDirectory(working) != platform::HostCondition::kNone) {
      return path;
    }
    return working == "/" ? "/" + path : working + "/" + path;
  }

  // The lines of one part of the list, each with its CR LF, and the warnings its layout gave.
  bool Put(ListOutput& output, const Layout& layout) {
    Warn(layout);
    std::string bytes;
    AddLines(bytes, layout);
    return Write(output, bytes);
  }

  // An area, laid out a file at a time. Its lines are held until it is complete, so that its
  // warnings come before them as those of every part do, unless they pass kMostHeldArea: a
  // larger area goes out in pieces of that size, each after the warnings of its files.
  bool PutArea(ListOutput& output, const AreaListing& area) {
    std::string bytes;
    bytes.reserve(kMostHeldArea + kMostHeldArea / 8);
    const Layout box = LayoutAreaBox(area, settings_);
    Warn(box);
    AddLines(bytes, box);
    for (const FileEntry& file : area.files) {
      const Layout entry = LayoutEntry(file, area, settings_);
      Warn(entry);
      AddLines(bytes, entry);
      if (bytes.size() < kMostHeldArea) continue;
      if (!Write(output, bytes)) return false;
      bytes.clear();
    }
    return Write(output, bytes);
  }

  void Warn(const Layout& layout) {
    for (const LayoutWarning& warning : layout.warnings) {
      warnings_.Warn(warning.subject, warning.what);
    }
  }

  static void AddLines(std::string& bytes, const Layout& layout) {
    for (const std::string& line : layout.lines) {
      bytes += line;
      bytes += "\r\n";
    }
  }

  bool Write(ListOutput& output, const std::string& bytes) {
    std::string reason;
    if (output.Write(bytes, reason)) return true;
    Failed(request_.output.value_or("standard output"), reason);
    return false;
  }

  int Failed(const std::string& subject, const std::string& reason) {
    warnings_.Fail(subject + ": " + reason + "; no list was made");
    return kListNotMade;
  }

  ListMakerHost& host_;
  const ListRequest& request_;
  Warnings warnings_;
  TextConverter converter_;
  TextCleaner cleaner_;
  ListDestination destination_;
  AreaReader reader_;
  ListSettings settings_;
  std::vector<AreaArgument> areas_;  // each an area, --areas-from's found
  NewFiles newFiles_;
};

}  // namespace

int RunListMaker(ListMakerHost& host, const std::vector<std::string>& arguments) {
  const CommandLine line = ParseCommandLine(arguments);
  Warnings usage(host.streams);
  switch (line.action) {
    case CommandLine::Action::kHelp:
    case CommandLine::Action::kVersion:
      // Text that standard output does not take was not given, as the core utilities say.
      if (const std::string failed = host.streams.WriteOutput(
              line.action == CommandLine::Action::kHelp ? HelpText() : VersionText());
          !failed.empty()) {
        usage.Fail("write error: " + failed);
        return kListNotMade;
      }
      return kListWritten;
    case CommandLine::Action::kUsageError:
      // An unknown option or a value is shown as typed, its terminal controls escaped.
      usage.Fail(line.error);
      return kBadUsage;
    case CommandLine::Action::kMakeList:
      break;
  }
  return ListRun(host, line.request).Run();
}

}  // namespace varnox::list
