// Failures of the pass.
//
// Every failure of the system's own is a C++ exception that carries its
// message as Shift-JIS bytes. The logic never catches them; only the places
// that show failures do (the start-up computation, the button handlers and
// the process entry), and they catch every other exception as well: an
// allocation failure, a failure of the standard library, anything thrown at
// all. CurrentFailureMessage() gives each of them its text for the error box.
#pragma once

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "base/Texts.h"

namespace korvu {

class Exception : public std::runtime_error {
 public:
  explicit Exception(std::string message) : std::runtime_error(std::move(message)) {}
  // The Shift-JIS message.
  std::string Message() const { return what(); }
};

// A text that the integer or decimal rule does not accept.
class EConvertError : public Exception { using Exception::Exception; };
// A refused write of the settings file.
class EIniFileException : public Exception { using Exception::Exception; };
// The instruction file cannot be created.
class EFCreateError : public Exception { using Exception::Exception; };
// The instruction file was written short.
class EWriteError : public Exception { using Exception::Exception; };
// Floating-point faults of the money rules, detected explicitly.
class EZeroDivide : public Exception { using Exception::Exception; };
class EInvalidOp : public Exception { using Exception::Exception; };
class EOverflow : public Exception { using Exception::Exception; };
// An amount or counter that would leave the signed 32-bit range.
class ERangeError : public Exception { using Exception::Exception; };
// Anything else the pass refuses: forbidden argument bytes, a bet type outside
// the table, confirm mode without a window, a commit after a failed start-up.
class ERefused : public Exception { using Exception::Exception; };

// The message of the failure being handled, for the error box: a failure of
// the system's own gives its message; an allocation failure the
// out-of-memory message; any other std::exception the unexpected-error
// message with its what() (without it when what() is empty); anything else
// the unexpected-error message alone. Call it only while a failure is being
// handled (inside a catch block). It may itself raise std::bad_alloc.
inline std::string CurrentFailureMessage() {
  try {
    throw;
  } catch (const Exception& failure) {
    return failure.Message();
  } catch (const std::bad_alloc&) {
    return std::string(texts::kOutOfMemory);
  } catch (const std::exception& failure) {
    const char* what = failure.what();
    if (what == nullptr || *what == '\0') return std::string(texts::kUnexpectedError);
    return Format(texts::kUnexpectedErrorWith, what);
  } catch (...) {
    return std::string(texts::kUnexpectedError);
  }
}

}  // namespace korvu
