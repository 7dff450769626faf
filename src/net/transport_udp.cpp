// The session's transport over a real UDP socket: one socket, one server
// endpoint, from open to close.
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
  // Datagrams from any sender are handled, as the server may answer from another socket.
  udp_status s = udp_receive(&sock, bytes, capacity, length, full_length, nullptr, nullptr, &code);
  if (s == UDP_DONE) return NET_RECEIVED;
  if (s == UDP_NOTHING) return NET_NOTHING;
  *error = udp_error_name(code);
  return *error ? NET_RECEIVE_FAILED : NET_NOTHING;
}

void udp_transport_close() { udp_close(&sock); }

}  // namespace

const net_transport_ops net_udp_transport = {udp_transport_open, udp_transport_send, udp_transport_receive,
                                             udp_transport_close};
