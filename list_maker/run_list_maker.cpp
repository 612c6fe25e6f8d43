#include "list_maker/run_list_maker.h"

#include <memory>

#include "list_maker/area_reader.h"
#include "list_maker/command_line.h"
#include "list_maker/layout_writer.h"
#include "list_maker/list_output.h"
#include "list_maker/text_cleanup.h"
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
        reader_(host.files, host.clock, cleaner_, warnings_) {}

  int Run() {
    Settings();
    // Every folder is tried before a byte is written, so that a missing one fails the run
    // before its output is begun.
    for (const AreaArgument& area : request_.areas) {
      std::string reason;
      if (!reader_.CanList(area.folder, reason)) return Failed(area.folder, reason);
    }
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
    for (const AreaArgument& argument : request_.areas) {
      AreaRequest area;
      area.folder = argument.folder;
      area.title = argument.title;
      area.number = ++number;
      area.sort = request_.sort;
      area.skipMissing = request_.skipMissing;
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
