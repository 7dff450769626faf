// The session's transport over a real UDP socket: one socket, one server
// endpoint, from open to close. Only that endpoint is heard: a datagram from
// any other address or port is reported as a stranger's, unread.
#include "net/session.h"
#include "platform/udp.h"

namespace {

udp_socket sock = {-1};
uint32_t server_address;
uint16_t server_port;

net_open_result udp_transport_open(const char *host, uint16_t port) {
  if (!udp_resolve(host, &server_address)) return NET_OPEN_NO_ADDRESS;
  server_port = port;
  return udp_open(&sock) ? NET_OPEN_OK : NET_OPEN_NO_SOCKET;
}

bool udp_transport_send(const uint8_t *bytes, int length, const char **error) {
  int code = 0;
  udp_status s = udp_send(&sock, server_address, server_port, bytes, length, &code);
  if (s == UDP_DONE) return true;
  *error = s == UDP_FAILED ? udp_error_name(code) : nullptr;
  return false;
}

net_receive_result udp_transport_receive(uint8_t *bytes, int capacity, int *length, int *full_length,
                                         const char **error) {
  int code = 0;
  uint32_t from_address = 0;
  uint16_t from_port = 0;
  udp_status s = udp_receive(&sock, bytes, capacity, length, full_length, &from_address, &from_port, &code);
  // Anyone can reach the client's port: only the server it joined is heard.
  if (s == UDP_DONE) return from_address == server_address && from_port == server_port ? NET_RECEIVED : NET_STRANGER;
  if (s == UDP_NOTHING) return NET_NOTHING;
  *error = udp_error_name(code);
  return *error ? NET_RECEIVE_FAILED : NET_NOTHING;
}

void udp_transport_close() { udp_close(&sock); }

}  // namespace

const net_transport_ops net_udp_transport = {udp_transport_open, udp_transport_send, udp_transport_receive,
                                             udp_transport_close};
