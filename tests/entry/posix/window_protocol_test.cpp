// What korvu and its window program say to each other: frames arrive whole
// and in order over a socket, whatever their bytes; a peer that has gone or
// a frame that cannot be one of ours fails the channel instead of being read
// as a message; a payload read beyond its end is noticed.
#include "entry/posix/WindowProtocol.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace korvu::window_protocol {
namespace {

class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
  void TearDown() override {
    for (int fd : fds_) {
      if (fd >= 0) ::close(fd);
    }
  }
  void CloseSecond() {
    ::close(fds_[1]);
    fds_[1] = -1;
  }
  int fds_[2] = {-1, -1};
};

TEST_F(ChannelTest, FramesArriveWholeAndInOrder) {
  Channel korvu(fds_[0]), window(fds_[1]);
  // Shift-JIS with NUL, CR LF and bytes above 0x7F, an empty text, a long one.
  const std::string caption("korvu\0\r\n\x93\x8C\x8B\x9E", 11);
  const std::string long_text(200000, '\x82');
  Writer box;
  box.Text(caption);
  box.Text("");
  box.Text(long_text);
  Writer click;
  click.Byte(kExecute);
  ASSERT_TRUE(korvu.Send(Kind::kHello, click));
  std::string payload;
  Kind kind{};
  ASSERT_TRUE(window.Receive(&kind, &payload));
  EXPECT_EQ(kind, Kind::kHello);

  // The long frame is more than the socket holds: it is written by another
  // process while this one reads.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(korvu.Send(Kind::kBox, box) && korvu.Send(Kind::kClickDone) ? 0 : 1);
  ASSERT_TRUE(window.Receive(&kind, &payload));
  EXPECT_EQ(kind, Kind::kBox);
  Reader reader(payload);
  EXPECT_EQ(reader.Text(), caption);
  EXPECT_EQ(reader.Text(), "");
  EXPECT_EQ(reader.Text(), long_text);
  EXPECT_TRUE(reader.Done());
  ASSERT_TRUE(window.Receive(&kind, &payload));
  EXPECT_EQ(kind, Kind::kClickDone);
  EXPECT_TRUE(payload.empty());
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(status, 0);
}

TEST_F(ChannelTest, APeerThatHasGoneFailsTheChannelForGood) {
  Channel korvu(fds_[0]);
  // Half a frame, then the end: no message is made of it.
  ASSERT_EQ(::write(fds_[1], "\x05\x01\x00", 3), 3);
  CloseSecond();
  Kind kind{};
  std::string payload;
  EXPECT_FALSE(korvu.Receive(&kind, &payload));
  EXPECT_TRUE(korvu.failed());
  // Sending to it raises no SIGPIPE (the test would end here) and fails.
  EXPECT_FALSE(korvu.Send(Kind::kForm));
}

TEST_F(ChannelTest, AFrameLongerThanAnyOfOursIsRefusedUnread) {
  Channel korvu(fds_[0]);
  // kForm claiming 16 MiB of payload.
  ASSERT_EQ(::write(fds_[1], "\x04\x00\x00\x00\x01", 5), 5);
  Kind kind{};
  std::string payload;
  EXPECT_FALSE(korvu.Receive(&kind, &payload));
  EXPECT_TRUE(korvu.failed());
}

TEST(ReaderTest, ReadsBeyondThePayloadAreNoticed) {
  struct Case {
    const char* what;
    std::string payload;
  };
  const Case cases[] = {
      {"empty, a byte asked for", ""},
      {"a text's length cut short", std::string("\x03\x00", 2)},
      {"a text longer than what is left", std::string("\x05\x00\x00\x00" "abc", 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reader reader(c.payload);
    if (c.payload.empty()) {
      EXPECT_EQ(reader.Byte(), 0);
    } else {
      EXPECT_EQ(reader.Text(), "");
    }
    EXPECT_FALSE(reader.Done());
  }
  const std::string two_bytes("\x01\x02", 2);
  Reader extra(two_bytes);
  EXPECT_EQ(extra.Byte(), 1);
  EXPECT_FALSE(extra.Done()) << "a byte left over is no complete read";
}

}  // namespace
}  // namespace korvu::window_protocol
