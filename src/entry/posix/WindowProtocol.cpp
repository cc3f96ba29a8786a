/*
 * Turns messages into frames on a stream socket and back. A sender fills a Writer and
 * Channel::Send puts the kind and length before its bytes; Channel::Receive reads that five-byte
 * head, then exactly the payload, which a Reader must take apart in the order it was written. A
 * failure in either direction ends both.
 */
#include "entry/posix/WindowProtocol.h"

#include <sys/socket.h>
#include <sys/types.h>

#include <cerrno>

namespace korvu::window_protocol {
namespace {

// No frame of ours comes near this: 24 field texts of a pass, or a message.
constexpr std::uint32_t kMaxPayload = 1u << 20;

// Lowest byte first: 300 (0x12C) goes out as 2C 01 00 00.
void PutLength(std::string& out, std::uint32_t n) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
}

std::uint32_t GetLength(const char* p) {
  std::uint32_t n = 0;
  // Without the unsigned char step, a byte of 0x80 or more could sign-extend and set the higher
  // bits.
  for (int i = 0; i < 4; ++i) n |= std::uint32_t{static_cast<unsigned char>(p[i])} << (8 * i);
  return n;
}

}  // namespace

void Writer::Text(std::string_view text) {
  PutLength(bytes_, static_cast<std::uint32_t>(text.size()));
  bytes_.append(text);
}

std::uint8_t Reader::Byte() {
  if (rest_.empty()) {
    ok_ = false;
    return 0;
  }
  const auto value = static_cast<std::uint8_t>(rest_.front());
  rest_.remove_prefix(1);
  return value;
}

std::string Reader::Text() {
  if (rest_.size() < 4) {
    ok_ = false;
    return {};
  }
  const std::uint32_t n = GetLength(rest_.data());
  rest_.remove_prefix(4);
  // Checked before the cut because substr would silently shorten the text.
  if (n > rest_.size()) {
    ok_ = false;
    return {};
  }
  std::string text(rest_.substr(0, n));
  rest_.remove_prefix(n);
  return text;
}

bool Channel::WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool Channel::ReadAll(char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::recv(fd_, data, size, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the peer closed its end, even midway through a frame.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool Channel::Send(Kind kind, const Writer& payload) {
  if (failed_) return false;
  std::string frame;
  frame.push_back(static_cast<char>(kind));
  PutLength(frame, static_cast<std::uint32_t>(payload.Bytes().size()));
  frame += payload.Bytes();
  // A partly sent frame leaves the stream out of step, so the failure is permanent.
  if (!WriteAll(frame.data(), frame.size())) failed_ = true;
  return !failed_;
}

bool Channel::Receive(Kind* kind, std::string* payload) {
  if (failed_) return false;
  char head[5];
  if (!ReadAll(head, sizeof head)) {
    failed_ = true;
    return false;
  }
  const std::uint32_t n = GetLength(head + 1);
  // Tested before the buffer is sized, so a garbled length cannot demand gigabytes.
  if (n > kMaxPayload) {
    failed_ = true;
    return false;
  }
  payload->assign(n, '\0');
  if (n > 0 && !ReadAll(payload->data(), n)) {
    failed_ = true;
    return false;
  }
  *kind = static_cast<Kind>(static_cast<unsigned char>(head[0]));
  return true;
}

}  // namespace korvu::window_protocol
