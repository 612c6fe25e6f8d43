#include "list_maker/run_list_maker.h"

#include <map>
#include <memory>

#include "list_maker/area_reader.h"
#include "list_maker/command_line.h"
#include "list_maker/layout_writer.h"
#include "list_maker/list_output.h"
#include "list_maker/text_cleanup.h"
#include "list_maker/tsv_reader.h"
#include "list_maker/warnings.h"

namespace varnox::list {

namespace {

// The run's state: the request, the host, the warnings and the totals so far.
class ListRun {
 public:
  ListRun(ListMakerHost& host, const ListRequest& request)
      : host_(host),
        request_(request),
        warnings_(host.streams),
        cleaner_(host.converter, warnings_),
        reader_(host.files, host.clock, host.archives, cleaner_, warnings_) {}

  int Run() {
    Settings();
    // Every folder is tried, and every row read, before a byte is written, so that a missing
    // folder or a malformed row fails the run before its output is begun.
    for (const AreaArgument& area : request_.areas) {
      std::string reason;
      if (!reader_.CanList(area.folder, reason)) return Failed(area.folder, reason);
    }
    std::vector<AreaListing> tsvAreas;
    if (request_.fromTsv && !ReadRows(*request_.fromTsv, tsvAreas)) return kListNotMade;
    std::unique_ptr<ListOutput> output;
    std::optional<platform::FileInfo> outputFile;
    if (request_.output) {
      const std::string target = Absolute(*request_.output);
      platform::FileInfo info;
      if (host_.files.Stat(target, info) == platform::HostCondition::kNone) outputFile = info;
      auto file = std::make_unique<ReplacedFile>(host_.files, target);
      std::string reason;
      if (!file->Begin(reason)) return Failed(*request_.output, reason);
      if (const std::string inPlace = file->InPlaceReasonText(); !inPlace.empty()) {
        warnings_.Warn(*request_.output,
                       "is written in place once the list is complete, not "
                       "replaced: " +
                           inPlace);
      }
      output = std::move(file);
    } else {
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
      if (!Put(*output, LayoutArea(listing, settings_))) return kListNotMade;
    }
    for (const AreaArgument& argument : request_.areas) {
      AreaRequest area;
      area.folder = argument.folder;
      area.title = argument.title;
      area.number = ++number;
      area.sort = request_.sort;
      area.skipMissing = request_.skipMissing;
      area.diz = request_.diz;
      area.output = outputFile;
      AreaListing listing;
      std::string reason;
      if (!reader_.Read(area, listing, reason)) return Failed(argument.folder, reason);
      ++totals.areas;
      for (const FileEntry& file : listing.files) {
        if (file.offline) continue;
        ++totals.files;
        totals.bytes += file.size;
      }
      if (!Put(*output, LayoutArea(listing, settings_))) return kListNotMade;
    }
    reader_.WarnPassedOver();
    if (!Put(*output, LayoutSummary(totals, settings_))) return kListNotMade;
    std::string reason;
    if (!output->Finish(reason)) return Failed(*request_.output, reason);
    return kListWritten;
  }

 private:
  void Settings() {
    const auto clean = [&](const std::string& text, const char* what) {
      return cleaner_.Clean(text, TextEncoding(text), what);
    };
    settings_.today = host_.clock.LocalDate(host_.clock.NowSeconds());
    if (request_.board) settings_.board = clean(*request_.board, "the board's name (--board)");
    if (request_.note) {
      settings_.note = clean(*request_.note, "the note (--note)");
    } else {
      settings_.note =
          settings_.board.empty() ? "Call again soon" : "Call " + settings_.board + " again soon";
    }
    settings_.uploader = clean(request_.uploader, "the uploader (--uploader)");
    settings_.uploader.erase(settings_.uploader.find_last_not_of(' ') + 1);
  }

  // The board's file base as rows: the areas in the order they first appear, each file's texts
  // cleaned as those of a folder are. False, with the reason given, when the rows cannot be
  // read or one is malformed.
  bool ReadRows(const std::string& source, std::vector<AreaListing>& areas) {
    const bool standardInput = source == "-";
    const std::string shown = standardInput ? "standard input" : source;
    std::string bytes;
    if (standardInput) {
      if (!host_.streams.ReadInput(bytes)) {
        Failed(shown, "cannot be read");
        return false;
      }
    } else if (platform::HostCondition read = ReadWholeFile(host_.files, source, bytes);
               read != platform::HostCondition::kNone) {
      Failed(shown, HostReason(read));
      return false;
    }
    TsvFile file = ReadTsv(bytes);
    if (!file.error.empty()) {
      Failed(shown, file.error);
      return false;
    }
    const Encoding encoding = DescriptionFileEncoding(bytes);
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
        area.folder = shown + " (" + Printable(area.title) + ")";
        areas.push_back(std::move(area));
      }
      FileEntry entry;
      entry.hostName = row.name;
      entry.name = cleaner_.Clean(row.name, encoding, subject);
      entry.size = row.size;
      entry.date = row.date;
      entry.modifiedSeconds = row.dateSeconds;
      entry.downloads = row.downloads;
      entry.rating = row.rating;
      entry.uploader = cleaner_.Clean(row.uploader, encoding, subject);
      entry.uploader.erase(entry.uploader.find_last_not_of(' ') + 1);
      entry.lines = cleaner_.CleanLines(row.description, encoding, subject);
      areas[at->second].files.push_back(std::move(entry));
    }
    for (AreaListing& area : areas) SortEntries(area.files, request_.sort);
    return true;
  }

  // The replacement of an output works on absolute paths: a new file is made in the output's
  // own folder.
  std::string Absolute(const std::string& path) {
    std::string working;
    if (path.empty() || path[0] == '/' ||
        host_.files.WorkingDirectory(working) != platform::HostCondition::kNone) {
      return path;
    }
    return working == "/" ? "/" + path : working + "/" + path;
  }

  // The lines of one part of the list, each with its CR LF, and the warnings its layout gave.
  bool Put(ListOutput& output, const Layout& layout) {
    for (const LayoutWarning& warning : layout.warnings) {
      warnings_.Warn(warning.subject, warning.what);
    }
    std::string bytes;
    for (const std::string& line : layout.lines) {
      bytes += line;
      bytes += "\r\n";
    }
    std::string reason;
    if (output.Write(bytes, reason)) return true;
    Failed(request_.output.value_or("standard output"), reason);
    return false;
  }

  int Failed(const std::string& subject, const std::string& reason) {
    warnings_.Fail(Printable(subject) + ": " + reason + "; no list was made");
    return kListNotMade;
  }

  ListMakerHost& host_;
  const ListRequest& request_;
  Warnings warnings_;
  TextCleaner cleaner_;
  AreaReader reader_;
  ListSettings settings_;
};

}  // namespace

int RunListMaker(ListMakerHost& host, const std::vector<std::string>& arguments) {
  const CommandLine line = ParseCommandLine(arguments, host.options);
  switch (line.action) {
    case CommandLine::Action::kHelp:
    case CommandLine::Action::kVersion:
      // Text that standard output does not take was not given, as the core utilities say.
      if (const std::string failed = host.streams.WriteOutput(
              line.action == CommandLine::Action::kHelp ? HelpText() : VersionText());
          !failed.empty()) {
        host.streams.WriteError("varnox-list: write error: " + failed + "\n");
        return kListNotMade;
      }
      return kListWritten;
    case CommandLine::Action::kUsageError:
      host.streams.WriteError("varnox-list: " + line.error + "\n");
      return kBadUsage;
    case CommandLine::Action::kMakeList:
      break;
  }
  return ListRun(host, line.request).Run();
}

}  // namespace varnox::list
