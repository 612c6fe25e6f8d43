// The console's line printer when standard output is a file or a pipe: the bytes as printed,
// with CR LF line ends and the fit rule on the output column, and nothing that acts on a
// screen.
//
// A line goes out in one write, however many prints it was made of: what a print leaves without
// a line end waits for the rest of its line, or for a Flush. Paced, the lines printed within a
// frame time go out together, in one write from the pacer's thread; on demand, each line in a
// write of its own as it ends.
//
// Standard output may be a file that turns out to be one of the run's inputs: what is written
// there may wait, unchanged, until the run knows its files (Hold), then go out (Release, and at
// the latest Finish), or be dropped with all that comes after it (Drop), leaving the file as it
// was.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/terminal.h"
#include "services/console/frame_pacer.h"

namespace varnox {

class RedirectedOutput {
 public:
  // The terminal and the clock must outlive the printer.
  RedirectedOutput(platform::Terminal& terminal, platform::Clock& clock, Frames frames);
  ~RedirectedOutput();
  RedirectedOutput(const RedirectedOutput&) = delete;
  RedirectedOutput& operator=(const RedirectedOutput&) = delete;

  // What ConsolePrint and ConsolePrintLine write for `text`.
  void Print(std::string_view text);
  void PrintLine(std::string_view text);
  // Writes what waits, the part of a line that no line end has followed yet included: before
  // anything that must not find it unwritten (a bell, a wait, raw bytes).
  void Flush();
  // Flush, then `bytes` unchanged in a write of their own; the column is left as it was.
  void WriteRaw(std::string_view bytes);

  void Hold();
  void Release();
  void Drop();

  // The end: no more pacing; what waits goes out, and then what was held.
  void Finish();

  // The column that the next byte printed will take, from 1.
  int Column() const { return column_; }

 private:
  // The fit rule and the bytes of `text`, added to pendingLine_.
  void Append(std::string_view text);
  // A line has ended in pendingLine_: it goes out now, or with the other lines of its frame.
  void LineEnded();
  // From the pacer: writes the waiting lines.
  void WriteWaitingLines();
  // With mutex_ held.
  void WriteWaitingLinesLocked();
  // With mutex_ held: `bytes` to standard output, or held, or dropped.
  void WriteOut(std::string_view bytes);

  platform::Terminal& terminal_;
  int column_ = 1;
  std::string pendingLine_;  // printed bytes whose line has not ended yet

  // Held while lines, bells and raw bytes are written, so that they reach standard output whole
  // and in order; guards what follows.
  std::mutex mutex_;
  std::string waitingLines_;  // paced: whole lines waiting for the next frame
  // Whether standard output is written, held back or dropped.
  enum class Way { kWrite, kHold, kDrop };
  Way way_ = Way::kWrite;
  std::string held_;

  // Last: its thread is stopped before the rest goes.
  std::unique_ptr<FramePacer> pacer_;
};

}  // namespace varnox
