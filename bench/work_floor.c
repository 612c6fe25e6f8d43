/* The work floor of a varnox run: the I/O floor's transfers, and the least work that colouring
 * a list takes, with none of varnox's checks.
 *
 * usage: work_floor CONFIG
 *
 * Reads CONFIG as varnox does (header, list and output paths, then the eight palette numbers,
 * one to a CR LF line) and writes the output that varnox writes for a well-formed list, such
 * as bench/generate_list.py makes, byte for byte: the header's lines, the areas with their colour
 * sequences, the summary and the trailer. It reads the list and writes the output in 512-byte
 * transfers, as varnox must, and writes a line "Current Area: NAME" for each area to standard
 * output, those of about 4 KiB together. Nothing else: no name lookup, no locks, no line
 * counts, no error report, no screen; a list that is not well-formed gives status 2 or a
 * different output. So it shows what the work itself costs beside the transfers, and what is
 * left to varnox's own design is its time over this one.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kBlock = 512, kLongestLine = 32766 };

static void Fail(const char* what) {
  fprintf(stderr, "work_floor: %s: %s\n", what, errno ? strerror(errno) : "not a benchmark list");
  exit(2);
}

static void WriteAll(int fd, const char* data, size_t size) {
  ssize_t n;
  do {
    n = write(fd, data, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0 || (size_t)n != size) Fail("write");
}

/* --- The output: stored whole while it fits, a full block out when past it. --- */
static int output;
static char outputBuffer[2 * kBlock];
static size_t outputFill;

/* Small copies inline, as any tuned filter would make them. */
static inline void Copy(char* to, const char* from, size_t n) {
  if (n < 8) {
    if (n >= 4) {
      memcpy(to, from, 4);
      memcpy(to + n - 4, from + n - 4, 4);
    } else if (n > 0) {
      to[0] = from[0];
      to[n / 2] = from[n / 2];
      to[n - 1] = from[n - 1];
    }
  } else if (n < 16) {
    memcpy(to, from, 8);
    memcpy(to + n - 8, from + n - 8, 8);
  } else {
    for (size_t i = 0; i + 16 < n; i += 16) memcpy(to + i, from + i, 16);
    memcpy(to + n - 16, from + n - 16, 16);
  }
}

static inline void Put(const char* bytes, size_t n) {
  if (outputFill + n < sizeof outputBuffer) {
    Copy(outputBuffer + outputFill, bytes, n);
    outputFill += n;
    if (outputFill > kBlock) {
      WriteAll(output, outputBuffer, kBlock);
      outputFill -= kBlock;
      memmove(outputBuffer, outputBuffer + kBlock, outputFill);
    }
    return;
  }
  while (n > 0) {
    if (outputFill == kBlock) {
      WriteAll(output, outputBuffer, kBlock);
      outputFill = 0;
    }
    const size_t k = kBlock - outputFill < n ? kBlock - outputFill : n;
    memcpy(outputBuffer + outputFill, bytes, k);
    outputFill += k;
    bytes += k;
    n -= k;
  }
}

static void LineEnd(void) {
  Put("\r\n", 2);
}

static void PlainLine(const char* line, long n) {
  Put(line, (size_t)n);
  LineEnd();
}

/* Columns are 1-based, as varnox counts them: `count` bytes from `first`, those there are. */
static void PutMid(const char* line, long length, long first, long count) {
  if (first > length) return;
  long rest = length - (first - 1);
  if (count < rest) rest = count;
  if (rest > 0) Put(line + first - 1, (size_t)rest);
}

/* --- Colours: each slot's sequence for each bold state, made once. --- */
static char sequences[8][2][8];
static size_t sequenceLengths[8][2];
static int slotBright[8];
static int bold;

static void PrepareColours(const int palette[8]) {
  static const char* const kCodes[8] = {"30", "34", "32", "36", "31", "35", "33", "37"};
  for (int slot = 0; slot < 8; ++slot) {
    const int index = palette[slot];
    slotBright[slot] = index > 7;
    for (int state = 0; state < 2; ++state) {
      char* s = sequences[slot][state];
      size_t n = 0;
      s[n++] = '\x1b';
      s[n++] = '[';
      if (slotBright[slot] != state) {
        s[n++] = slotBright[slot] ? '1' : '0';
        s[n++] = ';';
      }
      const char* code = index >= 0 && index <= 15 ? kCodes[index % 8] : "0";
      while (*code) s[n++] = *code++;
      s[n++] = 'm';
      sequenceLengths[slot][state] = n;
    }
  }
}

static inline void Colour(int slot) {
  Put(sequences[slot - 1][bold], sequenceLengths[slot - 1][bold]);
  bold = slotBright[slot - 1];
}

static void ColouredLine(int slot, const char* line, long n) {
  Colour(slot);
  PlainLine(line, n);
}

/* A colour by index, for the trailer, with the same bold rule. */
static void ColourIndex(int index) {
  static const char* const kCodes[8] = {"30", "34", "32", "36", "31", "35", "33", "37"};
  const int bright = index > 7;
  Put("\x1b[", 2);
  if (bright != bold) Put(bright ? "1;" : "0;", 2);
  bold = bright;
  Put(kCodes[index % 8], 2);
  Put("m", 1);
}

/* --- The list: lines ending in CR (LF), handed out where they lie in the buffer. --- */
static int list;
static char listBuffer[2 * kBlock + 16];
static size_t listPosition, listFill;
static int listEnded;
static char gathered[kLongestLine + 1];

static size_t ReadBlock(char* into) {
  ssize_t n;
  do {
    n = read(list, into, kBlock);
  } while (n < 0 && errno == EINTR);
  if (n < 0) Fail("read");
  if (n == 0) listEnded = 1;
  return (size_t)n;
}

static long ReadLine(const char** line) {
  for (;;) {
    char* start = listBuffer + listPosition;
    const size_t left = listFill - listPosition;
    char* cr = left > 0 ? memchr(start, '\r', left) : NULL;
    if (cr != NULL && cr + 1 < listBuffer + listFill) {
      listPosition = (size_t)(cr + 1 - listBuffer);
      if (listBuffer[listPosition] == '\n') ++listPosition;
      *line = start;
      return cr - start;
    }
    if (listEnded || left > kBlock) break;
    /* The block's end cut the line: its start moves to the front and the next block follows. */
    memmove(listBuffer, start, left);
    listPosition = 0;
    listFill = left + ReadBlock(listBuffer + left);
    if (listEnded) break;
  }
  /* A long line, or the last one: gathered. */
  size_t n = 0;
  for (;;) {
    if (listPosition == listFill) {
      if (listEnded) break;
      listPosition = 0;
      listFill = ReadBlock(listBuffer);
      if (listFill == 0) break;
    }
    char* start = listBuffer + listPosition;
    char* cr = memchr(start, '\r', listFill - listPosition);
    const size_t k = (size_t)((cr ? cr : listBuffer + listFill) - start);
    if (n + k > kLongestLine) Fail("list line");
    memcpy(gathered + n, start, k);
    n += k;
    listPosition += k;
    if (cr == NULL) continue;
    ++listPosition;
    if (listPosition == listFill && !listEnded) {
      listPosition = 0;
      listFill = ReadBlock(listBuffer);
    }
    if (listPosition < listFill && listBuffer[listPosition] == '\n') ++listPosition;
    break;
  }
  *line = gathered;
  return (long)n;
}

/* --- The console lines, about 4 KiB to a write. --- */
static char console[8192];
static size_t consoleFill;

static void ConsoleWrite(void) {
  if (consoleFill > 0) WriteAll(1, console, consoleFill);
  consoleFill = 0;
}

static void ConsoleLine(const char* name, size_t n) {
  static const char kLead[] = "Current Area: ";
  if (n > sizeof console - sizeof kLead - 2) n = sizeof console - sizeof kLead - 2;
  if (consoleFill + sizeof kLead + n + 2 > sizeof console) ConsoleWrite();
  memcpy(console + consoleFill, kLead, sizeof kLead - 1);
  consoleFill += sizeof kLead - 1;
  memcpy(console + consoleFill, name, n);
  consoleFill += n;
  memcpy(console + consoleFill, "\r\n", 2);
  consoleFill += 2;
  if (consoleFill >= 4096) ConsoleWrite();
}

/* --- The walk. --- */
static int HasAt(const char* line, long length, long column, const char* mark, long n) {
  return length >= column - 1 + n && line[column - 1] == mark[0] &&
         memcmp(line + column - 1, mark, (size_t)n) == 0;
}

static char summaryRule[30], blockRule[20];

static int IsSummaryRule(const char* line, long n) {
  return HasAt(line, n, 3, summaryRule, 30);
}
static int IsBoxTop(const char* line, long n) {
  return n >= 2 && line[1] == '\xDA';
}
static int IsBlockRule(const char* line, long n) {
  return n > 34 && HasAt(line, n, 14, blockRule, 20);
}

static long FindBar(const char* line, long n, long from) {
  for (long i = from - 1; i < n; ++i) {
    if (line[i] == '\xB3') return i + 1;
  }
  return 0;
}

static long TrimmedLength(const char* line, long n) {
  while (n > 0 && line[n - 1] == ' ') --n;
  return n;
}

static char title[kLongestLine + 1];

static void Area(const char* line, long n) {
  ColouredLine(1, line, n);
  n = ReadLine(&line);
  memcpy(title, line, (size_t)n);
  const long firstBar = FindBar(title, n, 3);
  const long secondBar = FindBar(title, n, firstBar + 1);
  if (firstBar < 3 || secondBar <= firstBar) Fail("area title");
  const char* name = title + firstBar;
  const long nameLength = secondBar - firstBar - 1;
  ConsoleLine(name, (size_t)nameLength);
  const long trimmed = TrimmedLength(title, n);
  PutMid(title, n, 1, 2);
  Colour(2);
  PutMid(title, n, 3, firstBar - 3);
  Colour(1);
  PutMid(title, n, 13, 1);
  Colour(3);
  Put(name, (size_t)nameLength);
  Colour(1);
  if (trimmed > 0) Put(title + trimmed - 1, 1);
  LineEnd();
  n = ReadLine(&line);
  PlainLine(line, n);
}

static void EntryBlock(const char* line, long n) {
  Colour(4);
  PutMid(line, n, 1, 13);
  Colour(5);
  PutMid(line, n, 14, kLongestLine);
  LineEnd();
  for (;;) {
    n = ReadLine(&line);
    if (IsBlockRule(line, n)) break;
    if (listEnded && n == 0) Fail("entry block");
    PlainLine(line, n);
  }
  ColouredLine(6, line, n);
  n = ReadLine(&line);
  Colour(7);
  PutMid(line, n, 1, 18);
  Colour(8);
  PutMid(line, n, 19, 9);
  Colour(7);
  PutMid(line, n, 28, 8);
  Colour(8);
  PutMid(line, n, 36, 9);
  Colour(7);
  PutMid(line, n, 45, 12);
  Colour(8);
  PutMid(line, n, 57, kLongestLine);
  LineEnd();
}

static void TrailerLine(int colour, const char* text) {
  ColourIndex(9);
  Put("                \xB0\xB1\xB2", 19);
  ColourIndex(11);
  Put("\xDD", 1);
  ColourIndex(colour);
  Put(text, strlen(text));
  ColourIndex(11);
  Put("\xDE", 1);
  ColourIndex(9);
  Put("\xB2\xB1\xB0", 3);
  LineEnd();
}

static void Summary(const char* line, long n) {
  ColouredLine(6, line, n);
  n = ReadLine(&line);
  ColouredLine(8, line, n);
  n = ReadLine(&line);
  ColouredLine(1, line, n);
  n = ReadLine(&line);
  const long framed = TrimmedLength(line, n);
  Colour(1);
  PutMid(line, framed, 1, 2);
  Colour(3);
  PutMid(line, framed, 3, framed - 3);
  Colour(1);
  if (framed > 0) Put(line + framed - 1, 1);
  LineEnd();
  n = ReadLine(&line);
  PlainLine(line, n);
  n = ReadLine(&line);
  ColouredLine(2, line, n);
}

/* The configuration's first eleven lines. */
static void ReadConfig(const char* path, char* lines[11]) {
  static char text[4096];
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(path);
  const ssize_t n = read(fd, text, sizeof text - 1);
  if (n < 0) Fail(path);
  close(fd);
  text[n] = '\0';
  char* at = text;
  for (int i = 0; i < 11; ++i) {
    char* end = strstr(at, "\r\n");
    if (end == NULL) Fail("configuration");
    *end = '\0';
    lines[i] = at;
    at = end + 2;
  }
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: work_floor CONFIG\n");
    return 2;
  }
  char* config[11];
  ReadConfig(argv[1], config);
  int palette[8];
  for (int i = 0; i < 8; ++i) palette[i] = atoi(config[3 + i]);
  PrepareColours(palette);
  memset(summaryRule, '\xC4', sizeof summaryRule);
  memset(blockRule, '-', sizeof blockRule);

  list = open(config[1], O_RDONLY | O_CLOEXEC);
  if (list < 0) Fail(config[1]);
  const int header = open(config[0], O_RDONLY | O_CLOEXEC);
  if (header < 0) Fail(config[0]);
  output = open(config[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (output < 0) Fail(config[2]);

  const char* line;
  long n;
  do {
    n = ReadLine(&line);
    if (listEnded && n == 0) Fail("no area");
  } while (!IsBoxTop(line, n));

  /* The header is small: its lines, then an empty one. */
  static char headerText[1 << 16];
  const ssize_t headerLength = read(header, headerText, sizeof headerText);
  if (headerLength < 0) Fail(config[0]);
  close(header);
  for (ssize_t start = 0, i = 0; i + 1 < headerLength; ++i) {
    if (headerText[i] == '\r' && headerText[i + 1] == '\n') {
      Put(headerText + start, (size_t)(i - start));
      LineEnd();
      start = i + 2;
    }
  }
  LineEnd();

  for (;;) {
    Area(line, n);
    for (;;) {
      n = ReadLine(&line);
      if (IsSummaryRule(line, n) || IsBoxTop(line, n)) break;
      if (listEnded && n == 0) Fail("list end");
      if (n == 0) {
        LineEnd();
      } else {
        EntryBlock(line, n);
      }
    }
    if (IsSummaryRule(line, n)) break;
  }
  Summary(line, n);
  TrailerLine(13, "Colorized by The Pralund Colorizer v1.00");
  TrailerLine(10, "   Freeware for bulletin board sysops   ");
  Put("\x1b[0m", 4);
  LineEnd();
  if (outputFill > 0) WriteAll(output, outputBuffer, outputFill);
  /* varnox brings its finished output to the disk before it takes the output's name. */
  if (fsync(output) != 0) Fail("fsync");
  if (close(output) != 0) Fail("close");
  close(list);
  ConsoleWrite();
  return 0;
}
