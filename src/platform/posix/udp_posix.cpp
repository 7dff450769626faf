// UDP over POSIX sockets. Linux cuts an over-long datagram silently unless
// asked with MSG_TRUNC, so receive asks and reports the real length.
#include "platform/udp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Address and port arrive in host order and are stored in network order; the unused fields are
// zeroed.
sockaddr_in make_address(uint32_t address, uint16_t port) {
  sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(address);
  a.sin_port = htons(port);
  return a;
}

// These errno values mean nothing was ready or the call was interrupted: callers see UDP_NOTHING
// rather than UDP_FAILED.
bool no_error(int e) { return e == EINTR || e == EAGAIN || e == EWOULDBLOCK; }

}  // namespace

bool udp_resolve(const char *host, uint32_t *address) {
  if (!host || !host[0]) return false;
  addrinfo hints;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo *list = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) return false;
  bool ok = list->ai_addr && list->ai_family == AF_INET;
  if (ok) *address = ntohl(((const sockaddr_in *)list->ai_addr)->sin_addr.s_addr);
  freeaddrinfo(list);
  return ok;
}

// The socket is made non-blocking, so send and receive never wait, and close-on-exec; if either
// flag can't be set, the socket is closed and fd is -1.
bool udp_open(udp_socket *s) {
  s->fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (s->fd < 0) return false;
  int flags = fcntl(s->fd, F_GETFL, 0);
  if (flags < 0 || fcntl(s->fd, F_SETFL, flags | O_NONBLOCK) < 0 || fcntl(s->fd, F_SETFD, FD_CLOEXEC) < 0) {
    close(s->fd);
    s->fd = -1;
    return false;
  }
  return true;
}

// Port 0 lets the system choose one; getsockname then reads back the port actually bound, which is
// what port_out receives.
bool udp_bind(udp_socket *s, uint32_t address, uint16_t port, uint16_t *port_out) {
  if (s->fd < 0) return false;
  sockaddr_in a = make_address(address, port);
  if (bind(s->fd, (const sockaddr *)&a, sizeof a) != 0) return false;
  socklen_t n = sizeof a;
  if (getsockname(s->fd, (sockaddr *)&a, &n) != 0) return false;
  if (port_out) *port_out = ntohs(a.sin_port);
  return true;
}

void udp_close(udp_socket *s) {
  if (s->fd >= 0) close(s->fd);
  s->fd = -1;
}

udp_status udp_send(udp_socket *s, uint32_t address, uint16_t port, const uint8_t *bytes, int length, int *error) {
  sockaddr_in a = make_address(address, port);
  // A negative length sends an empty datagram. *error is set only on failure.
  ssize_t n = sendto(s->fd, bytes, (size_t)(length > 0 ? length : 0), 0, (const sockaddr *)&a, sizeof a);
  if (n >= 0) return UDP_DONE;
  *error = errno;
  return no_error(*error) ? UDP_NOTHING : UDP_FAILED;
}

udp_status udp_receive(udp_socket *s, uint8_t *bytes, int capacity, int *length, int *full_length,
                       uint32_t *from_address, uint16_t *from_port, int *error) {
  sockaddr_in a;
  memset(&a, 0, sizeof a);
  socklen_t n = sizeof a;
  // With MSG_TRUNC the result is the datagram's full size even when it exceeds capacity: a
  // 1500-byte datagram into 1024 bytes gives full_length 1500 and length 1024. The sizes are
  // written only when something arrived.
  ssize_t got = recvfrom(s->fd, bytes, (size_t)(capacity > 0 ? capacity : 0), MSG_TRUNC, (sockaddr *)&a, &n);
  if (got < 0) {
    *error = errno;
    return no_error(*error) ? UDP_NOTHING : UDP_FAILED;
  }
  *full_length = got > 0x7fffffff ? 0x7fffffff : (int)got;
  *length = *full_length < capacity ? *full_length : capacity;
  if (from_address) *from_address = ntohl(a.sin_addr.s_addr);
  if (from_port) *from_port = ntohs(a.sin_port);
  return UDP_DONE;
}

bool udp_wait(udp_socket *s, double seconds) {
  pollfd p = {s->fd, POLLIN, 0};
  // The wait is clamped to 0..1000 ms and rounded up: 0.0015 s becomes 2 ms. The result is true
  // only when data is readable in that time; a timeout or an error gives false.
  int ms = seconds <= 0 ? 0 : seconds > 1 ? 1000 : (int)(seconds * 1000 + 0.999);
  return poll(&p, 1, ms) > 0 && (p.revents & POLLIN);
}

// Maps errno values to socket error names of the Windows form. The retryable ones give nullptr,
// like UDP_NOTHING; unlisted values get a fixed fallback text.
const char *udp_error_name(int error) {
  switch (error) {
    // EWOULDBLOCK is listed only where it differs from EAGAIN, because equal values would make a
    // duplicate case label.
    case EINTR:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return nullptr;
    case EFAULT: return "WSAEFAULT";
    case EINVAL: return "WSAEINVAL";
    case EINPROGRESS:
    case EALREADY: return "WSAEINPROGRESS";
    case ENOTSOCK:
    case EBADF: return "WSAENOTSOCK";
    case EMSGSIZE: return "WSAEMSGSIZE";
    case EOPNOTSUPP: return "WSAEOPNOTSUPP";
    case ENETDOWN: return "WSAENETDOWN";
    case ENETRESET: return "WSAENETRESET";
    case ECONNRESET:
    case ECONNREFUSED: return "WSAECONNRESET";
    case EISCONN: return "WSAEISCONN";
    case ESHUTDOWN:
    case EPIPE: return "WSAESHUTDOWN";
    case ETIMEDOUT: return "WSAETIMEDOUT";
    default: return "Programmer too lazy error";
  }
}

// Callers compare a send or receive error with this value to recognise an over-long datagram.
int udp_message_size_error() { return EMSGSIZE; }
