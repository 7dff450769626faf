// The UDP layer on the loopback address only; every receive loop is bounded.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/udp.h"

namespace {

const uint32_t LOOPBACK = 0x7f000001;

// Polls a non-blocking socket for at most two seconds.
udp_status receive_within(udp_socket *s, uint8_t *b, int capacity, int *length, int *full) {
  int error = 0;
  for (int i = 0; i < 200; i++) {
    udp_status r = udp_receive(s, b, capacity, length, full, nullptr, nullptr, &error);
    // Any status other than UDP_NOTHING, success or failure, ends the wait at once.
    if (r != UDP_NOTHING) return r;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return UDP_NOTHING;
}

}  // namespace

TEST(Udp, LongDatagramIsCutAndReportedWithItsLength) {
  udp_socket a, b;
  ASSERT_TRUE(udp_open(&a));
  ASSERT_TRUE(udp_open(&b));
  uint16_t port = 0;
  // Port 0 lets the system choose, and udp_bind writes the chosen port back so the sender can aim
  // at it.
  ASSERT_TRUE(udp_bind(&b, LOOPBACK, 0, &port));
  std::vector<uint8_t> big(1500);
  // Each byte holds its index modulo 256, so a received byte's value shows where it sat in the
  // datagram.
  for (size_t i = 0; i < big.size(); i++) big[i] = (uint8_t)i;
  int error = 0;
  ASSERT_EQ(udp_send(&a, LOOPBACK, port, big.data(), (int)big.size(), &error), UDP_DONE);
  uint8_t got[UDP_RECEIVE_MAX];
  int length = 0, full = 0;
  ASSERT_EQ(receive_within(&b, got, sizeof got, &length, &full), UDP_DONE);
  // Only 1023 bytes are copied while full keeps the sent 1500, so a caller can tell the datagram
  // was cut; byte 1022 is the last one kept.
  EXPECT_EQ(length, 1023);
  EXPECT_EQ(full, 1500);
  EXPECT_EQ(got[1022], big[1022]);
  // Nothing waiting is no error.
  EXPECT_EQ(udp_receive(&b, got, sizeof got, &length, &full, nullptr, nullptr, &error), UDP_NOTHING);
  udp_close(&a);
  udp_close(&b);
  // udp_close leaves fd at -1, the same value the closed socket in a later test is built with.
  EXPECT_EQ(b.fd, -1);
}

TEST(Udp, ClosedPortLooksLikeSilence) {
  // A port with nothing behind it: bind one, learn its number, close it.
  udp_socket probe, s;
  ASSERT_TRUE(udp_open(&probe));
  uint16_t port = 0;
  ASSERT_TRUE(udp_bind(&probe, LOOPBACK, 0, &port));
  // Closing the probe frees its port, so the send below goes to a port with no listener.
  udp_close(&probe);
  ASSERT_TRUE(udp_open(&s));
  uint8_t hello[13] = {};
  int error = 0;
  EXPECT_EQ(udp_send(&s, LOOPBACK, port, hello, sizeof hello, &error), UDP_DONE);
  uint8_t got[64];
  int length, full;
  // Whatever the refused send leaves behind, the receive reports UDP_NOTHING rather than a
  // failure.
  EXPECT_EQ(udp_receive(&s, got, sizeof got, &length, &full, nullptr, nullptr, &error), UDP_NOTHING);
  udp_close(&s);
}

TEST(Udp, AddressAndErrorTables) {
  uint32_t a = 0;
  ASSERT_TRUE(udp_resolve("127.0.0.1", &a));
  EXPECT_EQ(a, LOOPBACK);
  // An empty string and an address with five dotted parts are both refused.
  EXPECT_FALSE(udp_resolve("", &a));
  EXPECT_FALSE(udp_resolve("1.2.3.4.5", &a));
  struct {
    int code;
    const char *name;
  } cases[] = {{EINTR, nullptr},          {EAGAIN, nullptr},           {EFAULT, "WSAEFAULT"},
               {EINVAL, "WSAEINVAL"},     {EINPROGRESS, "WSAEINPROGRESS"}, {EALREADY, "WSAEINPROGRESS"},
               {ENOTSOCK, "WSAENOTSOCK"}, {EBADF, "WSAENOTSOCK"},      {EMSGSIZE, "WSAEMSGSIZE"},
               {EOPNOTSUPP, "WSAEOPNOTSUPP"}, {ENETDOWN, "WSAENETDOWN"}, {ENETRESET, "WSAENETRESET"},
               {ECONNRESET, "WSAECONNRESET"}, {ECONNREFUSED, "WSAECONNRESET"}, {EISCONN, "WSAEISCONN"},
               {ESHUTDOWN, "WSAESHUTDOWN"}, {EPIPE, "WSAESHUTDOWN"},   {ETIMEDOUT, "WSAETIMEDOUT"},
               {ENOMEM, "Programmer too lazy error"}};
  for (auto c : cases) {
    const char *n = udp_error_name(c.code);
    // A null expectation means the code has no name at all; several codes share a name, such as
    // EBADF reported like ENOTSOCK and EPIPE like ESHUTDOWN.
    if (!c.name)
      EXPECT_EQ(n, nullptr) << c.code;
    else
      EXPECT_STREQ(n, c.name) << c.code;
  }
  // A send on a closed socket reports its error.
  udp_socket closed = {-1};
  int error = 0;
  uint8_t x = 0;
  // Sending on fd -1 fails and leaves in error a code that udp_error_name turns into WSAENOTSOCK.
  EXPECT_EQ(udp_send(&closed, LOOPBACK, 9, &x, 1, &error), UDP_FAILED);
  EXPECT_STREQ(udp_error_name(error), "WSAENOTSOCK");
}
