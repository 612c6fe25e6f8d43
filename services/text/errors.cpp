/*
 * Turns an error number into a thrown RaisedError, a message text and a printable location.
 * RaiseError packs the number with the raising place and throws; the text is looked up in one
 * constant table only when asked for. The location value needs just the recorded file and line, so
 * it can be worked out at any time after the raise.
 */
#include "services/text/errors.h"

#include <cstdio>

namespace varnox {

namespace {

struct ErrorRow {
  uint16_t number;
  std::string_view message;
};

constexpr ErrorRow kErrorTable[] = {
    {kIllegalFunctionCall, "Illegal function call"},
    {kOverflow, "Overflow"},
    {kOutOfMemory, "Out of memory"},
    {kTypeMismatch, "Type mismatch"},
    {kOutOfStringSpace, "Out of string space"},
    {kDeviceFault, "Device fault"},
    {kBadFileNameOrNumber, "Bad file name or number"},
    {kFileNotFound, "File not found"},
    {kBadFileMode, "Bad file mode"},
    {kFileAlreadyOpen, "File already open"},
    {kDeviceIoError, "Device I/O error"},
    {kDiskFull, "Disk full"},
    {kInputPastEndOfFile, "Input past end of file"},
    {kBadFileName, "Bad file name"},
    {kTooManyFiles, "Too many files"},
    {kDeviceUnavailable, "Device unavailable"},
    {kPermissionDenied, "Permission denied"},
    {kDiskNotReady, "Disk not ready"},
    {kDiskMediaError, "Disk-media error"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
};

constexpr std::string_view kUnprintable = "Unprintable error";

}  // namespace

// data() can stand as a C string because the table messages and the fallback are whole string
// literals, which end in NUL.
const char* RaisedError::what() const noexcept {
  return ErrorMessage(number_).data();
}

void RaiseError(uint16_t number, RaiseSite where) {
  throw RaisedError(number, where);
}

std::string_view ErrorMessage(uint16_t number) {
  for (const ErrorRow& row : kErrorTable) {
    if (row.number == number) return row.message;
  }
  return kUnprintable;
}

std::string ErrorLocationValue(const RaiseSite& where) {
  // FNV-1a over the file's base name, folded to 16 bits.
  std::string_view file = where.file;
  // A path without a slash is hashed whole. Files with the same base name share the first four
  // digits.
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  uint32_t hash = 2166136261u;
  for (unsigned char byte : file) {
    hash = (hash ^ byte) * 16777619u;
  }
  const unsigned segment = (hash ^ (hash >> 16)) & 0xFFFFu;
  const unsigned offset = where.line & 0xFFFFu;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04X:%04X", segment, offset);
  return buffer;
}

}  // namespace varnox
