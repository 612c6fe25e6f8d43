// Numbered errors: how every failing operation of the program reports itself.
//
// No operation returns a status. A failure raises its number with RaiseError, which throws a
// RaisedError that only the run's error trap catches; the work in progress is abandoned.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace varnox {

// The numbers this program raises, with the message texts of ErrorMessage.
enum ErrorCode : uint16_t {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
  kDeviceFault = 25,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// A place in the program's code: where an error was raised. (Built from the compiler's
// __builtin_FILE and __builtin_LINE, which every compiler used here has, unlike
// std::source_location in clang 14.)
struct RaiseSite {
  const char* file = "";
  unsigned line = 0;
  static constexpr RaiseSite Here(const char* file = __builtin_FILE(),
                                  unsigned line = __builtin_LINE()) {
    return RaiseSite{file, line};
  }
};

// What a layer that knows more of a failure adds to its error on the way to the trap: the file
// and the line it was at, the place in the list, the step of the run. Each layer has its own
// kinds of part; the run's diagnostic reads the kinds it knows.
class ErrorPart {
 public:
  virtual ~ErrorPart() = default;
};

// A raised error: its number, the place in the code that raised it, and the parts the layers it
// passed through added. Copies share the parts.
class RaisedError : public std::exception {
 public:
  RaisedError(uint16_t number, RaiseSite where) : number_(number), where_(where) {}
  uint16_t Number() const { return number_; }
  const RaiseSite& Where() const { return where_; }
  const char* what() const noexcept override;

  // Adds the part that `make` returns. Where there is no memory for it, or making it raises,
  // the error goes on with what it has: its number at least.
  template <typename Make>
  void Attach(Make make) noexcept {
    using Part = std::invoke_result_t<Make>;
    try {
      parts_ =
          std::make_shared<const PartNode>(PartNode{std::make_unique<const Part>(make()), parts_});
    } catch (const std::bad_alloc&) {
    } catch (const RaisedError&) {
    }
  }
  // The part of kind `Part` added last; nullptr when there is none.
  template <typename Part>
  const Part* Find() const {
    for (const PartNode* node = parts_.get(); node != nullptr; node = node->next.get()) {
      if (const auto* part = dynamic_cast<const Part*>(node->part.get())) return part;
    }
    return nullptr;
  }

 private:
  struct PartNode {
    std::unique_ptr<const ErrorPart> part;
    std::shared_ptr<const PartNode> next;
  };

  uint16_t number_;
  RaiseSite where_;
  std::shared_ptr<const PartNode> parts_;  // the last added first
};

// Raises error `number` (1 to 255). Never returns.
[[noreturn]] void RaiseError(uint16_t number, RaiseSite where = RaiseSite::Here());

// The message text of an error number; "Unprintable error" for a number without a row.
std::string_view ErrorMessage(uint16_t number);

// The place of the code an error was raised from, as four upper-case hexadecimal digits, a colon
// and four more: a hash of the source file's name, then the line. The same raising site always
// gives the same value, whatever the build directory.
std::string ErrorLocationValue(const RaiseSite& where);

}  // namespace varnox
