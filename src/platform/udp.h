// UDP datagram sockets over IPv4: name look-up, a non-blocking socket, send
// and receive, and the error names the session reports. The portable
// interface; the POSIX backend lives in platform/posix/udp_posix.cpp.
//
// Addresses and ports are in host byte order. A socket is owned by its
// opener until udp_close. Errors are returned as platform codes; the ones
// that count as no error (interrupted, would block) have a null name.
// Main thread only.
#pragma once
#include <cstdint>

enum { UDP_RECEIVE_MAX = 1023 };

struct udp_socket {
  int fd;  // -1 when closed
};

enum udp_status {
  UDP_DONE = 0,     // the call did its work
  UDP_NOTHING = 1,  // nothing waiting / interrupted: no error
  UDP_FAILED = 2,   // failed with the returned error code
};

// The first IPv4 address of a host name or dotted address (blocks on a DNS
// name). False when it can't be resolved.
bool udp_resolve(const char *host, uint32_t *address);
// A non-blocking, close-on-exec socket; false (fd -1) on failure.
bool udp_open(udp_socket *s);
// Binds to the address and port (0: any free port); the bound port goes to
// *port_out when given. Used by servers and tests.
bool udp_bind(udp_socket *s, uint32_t address, uint16_t port, uint16_t *port_out);
void udp_close(udp_socket *s);
// Sends one datagram; *error set when UDP_FAILED.
udp_status udp_send(udp_socket *s, uint32_t address, uint16_t port, const uint8_t *bytes, int length, int *error);
// Receives one datagram into at most `capacity` bytes. *length is the part
// stored, *full_length the datagram's real length (larger when it was cut).
udp_status udp_receive(udp_socket *s, uint8_t *bytes, int capacity, int *length, int *full_length,
                       uint32_t *from_address, uint16_t *from_port, int *error);
// Waits at most `seconds` for a datagram to arrive (servers between ticks);
// true when one is waiting.
bool udp_wait(udp_socket *s, double seconds);
// The name reported for a platform error code: "WSAE..." names, or
// "Programmer too lazy error"; nullptr for the codes that are no error.
const char *udp_error_name(int error);
// The code reported for a datagram longer than the receive limit.
int udp_message_size_error();
