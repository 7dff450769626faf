// libFuzzer target: the race server's handler fed a sequence of datagrams
// from four endpoints, with a server tick after each (built by `make fuzz`).
// Input: records of [endpoint byte][length byte][length bytes of datagram].
#include <cstddef>
#include <cstdint>

#include "tools/server/server_core.h"

namespace {

double fuzz_now;
double fuzz_clock() { return fuzz_now; }
bool send_none(void *, server_endpoint, const uint8_t *, int) { return true; }
bool receive_none(void *, uint8_t *, int, int *, int *, server_endpoint *) { return false; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static race_server server;  // about 11 MB
  static server_config config;
  config.track_count = 1;
  config.tracks[0].name[0] = 'f';
  config.tracks[0].first_count = 2;
  config.tracks[0].normal_count = 3;
  config.laps = 1;
  config.wait_riders = 1;
  config.next_race_seconds = 1;
  const server_transport_ops ops = {send_none, receive_none, nullptr};
  fuzz_now = 0;
  server_init(&server, &config, &ops, fuzz_clock);
  for (size_t at = 0; at + 2 <= size;) {
    const server_endpoint from = {0x7f000001, (uint16_t)(1000 + (data[at] & 3))};
    size_t length = data[at + 1];
    at += 2;
    if (length > size - at) length = size - at;
    server_handle(&server, data + at, (int)length, from);
    at += length;
    fuzz_now += 1.0 / 128;
    server_tick(&server);
  }
  return 0;
}
