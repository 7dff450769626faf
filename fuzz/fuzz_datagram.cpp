// libFuzzer target: one datagram handled by a client session in every state
// that matters (built by `make fuzz`).
// The first input byte picks the session state; the rest is the datagram.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "net/session.h"
#include "sim/world.h"

namespace {

net_open_result open_ok(const char *, uint16_t) { return NET_OPEN_OK; }
bool send_ok(const uint8_t *, int, const char **) { return true; }
net_receive_result receive_none(uint8_t *, int, int *, int *, const char **) { return NET_NOTHING; }
void close_none() {}
const net_transport_ops OPS = {open_ok, send_ok, receive_none, close_none};
bool known(const char *) { return true; }
bool setup_ok(const net_race_request *) { return true; }
bool digest_zero(uint8_t out[DIGEST_SIZE]) {
  memset(out, 0, DIGEST_SIZE);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const int32_t states[] = {NET_CONTACTING, NET_SEND_INFO, NET_TRACK_ACK, NET_RIDER_ACK,
                                   NET_START_ACK,  NET_RACING,    NET_RESTART_ACK, NET_DISCONNECTING};
  if (size < 1) return 0;
  net_transport = &OPS;
  net_game.track_known = known;
  net_game.setup_race = setup_ok;
  net_game.track_digest = digest_zero;
  net_reset();
  net.connected = net.has_address = true;
  net.state = states[data[0] % 8];
  net.slot = data[0] & 8 ? 3 : RACE_SLOT_NONE;
  net.race_id = 0;
  net.race_slot = data[0] & 16 ? 3 : RACE_SLOT_NONE;
  sim_tick = 100;
  int length = size - 1 > WIRE_RECEIVE_MAX ? WIRE_RECEIVE_MAX : (int)(size - 1);
  net_handle_datagram(data + 1, length);
  net_handle_datagram(data + 1, length);  // and again in the state it led to
  return 0;
}
