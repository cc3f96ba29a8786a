// What korvu and its window program say to each other on Linux.
//
// korvu itself is a static program that links no window toolkit, so that an
// automatic pass starts as fast as a program can. When a window or an error
// box has to be shown it starts the window program (korvu-window, beside it)
// and talks to it over one stream socket, the window program's descriptor
// kChannelFd. The window program only shows: every decision (the commit at
// Execute, what the error box says) stays in korvu.
//
// Each message is one frame: its kind (one byte), the length of its payload
// (four bytes, little-endian) and the payload. Texts in a payload are a
// length (four bytes) and the bytes.
//
//   window program -> korvu   kHello      u8 whether a display could be opened
//   korvu -> window program   kBox        caption, message
//   window program -> korvu   kBoxDone    u8 whether the box was shown
//   korvu -> window program   kForm       u8 Execute enabled, the 24 field texts
//   window program -> korvu   kClick      u8 kExecute or kCancel
//   korvu -> window program   kClickDone  u8 whether the form is closed
//   window program -> korvu   kFormDone   (the window is gone)
//
// While korvu handles a click it may ask for error boxes (kBox) before its
// kClickDone; they are shown over the form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvu::window_protocol {

// The window program's end of the socket.
inline constexpr int kChannelFd = 3;
// The window program's file name, beside korvu.
inline constexpr const char* kWindowProgramName = "korvu-window";

enum class Kind : std::uint8_t {
  kHello = 1,
  kBox = 2,
  kBoxDone = 3,
  kForm = 4,
  kClick = 5,
  kClickDone = 6,
  kFormDone = 7,
};

inline constexpr std::uint8_t kCancel = 0;
inline constexpr std::uint8_t kExecute = 1;

// A payload being written.
class Writer {
 public:
  void Byte(std::uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
  void Text(std::string_view text);
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// A payload being read; a read beyond its end fails and leaves ok() false.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}
  std::uint8_t Byte();
  std::string Text();
  // Every read so far was within the payload, and the payload is used up.
  bool Done() const { return ok_ && rest_.empty(); }

 private:
  std::string_view rest_;
  bool ok_ = true;
};

// One end of the socket. Sending never raises SIGPIPE; a peer that has gone
// makes Send and Receive fail, and the channel stays failed.
class Channel {
 public:
  explicit Channel(int fd) : fd_(fd) {}
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  bool Send(Kind kind, const Writer& payload);
  bool Send(Kind kind) { return Send(kind, Writer()); }
  // Waits for the next frame; false at the peer's end, on an error, or on a
  // frame too long to be one of ours.
  bool Receive(Kind* kind, std::string* payload);
  int fd() const { return fd_; }
  bool failed() const { return failed_; }

 private:
  bool WriteAll(const char* data, std::size_t size);
  bool ReadAll(char* data, std::size_t size);

  int fd_;
  bool failed_ = false;
};

}  // namespace korvu::window_protocol
