// Failures of the pass.
//
// Every failure is a C++ exception that carries its message as Shift-JIS
// bytes. The logic never catches them; only the start-up computation and the
// button handlers do, and they show the message in the error box.
#pragma once

#include <stdexcept>
#include <string>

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

}  // namespace korvu
