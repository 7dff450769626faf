// The client session with one race server: the set-up handshake, building
// the race the server describes, following the server's clock, streaming the
// player's state, placing remote riders from relayed states, the reliable
// channel (gate crossings, chat, rider updates) and disconnecting.
//
// One session for the program (`net`), stepped once per tick on the main
// thread before the game tick. Time comes only from `net_clock`, datagrams
// only through `net_transport` and the game only through `net_game`, so the
// whole session runs in tests on a virtual clock over an in-memory transport.
// Every value taken from a datagram is range-checked before it indexes a
// table; peer texts are shown as data, never as a format. Only the joined
// server's endpoint is heard; its ticks are taken within NET_TICK_WINDOW of
// the client's own estimate, which one message moves by NET_CLOCK_STEP at
// most; lines a peer can make it repeat show at most once a second.
#pragma once
#include <cstdint>

#include "net/wire.h"
#include "replay/demo_net.h"

enum session_state {
  NET_CONTACTING = 0,
  NET_SEND_INFO = 3,
  NET_TRACK_ACK = 5,
  NET_RIDER_ACK = 7,
  NET_START_ACK = 9,
  NET_RACING = 11,
  NET_RESTART_ACK = 14,
  NET_DISCONNECTING = 15,
};

enum {
  NET_ADDRESS_CAPACITY = 256,
  NET_TRACK_CAPACITY = 256,
  NET_PASSWORD_CAPACITY = 256,
  NET_DELAY_QUEUE = 1024,
  NET_DELAY_BYTES = 1024,
  NET_RELIABLE_QUEUE_MAX = 1024,   // further messages are refused (a stalled server)
  NET_DATAGRAMS_PER_STEP = 1024,   // the rest wait for the next step
  NET_HISTORY_LAG = 127,           // warm-up display delay, ticks
  NET_EXTRAPOLATE_MAX = 64,
  NET_GATE_MAX = 65535,            // crossing records with a larger gate index are ignored
  NET_RACE_VALUE_MAX = 1 << 24,    // time limit, laps and gate drop of a track message
  NET_TICK_MAX = 1 << 30,          // server ticks from it on (97 days) are refused: sim_tick must not overflow
  // A tick in a server message is refused unless it lies less than this from
  // the client's own estimate of the server's tick (30 s)...
  NET_TICK_WINDOW = 30 * 128,
  // ... and one accepted message moves the estimate by at most this (1 s):
  // a network's hiccup, never a forged leap.
  NET_CLOCK_STEP = 128,
  NET_NOTICES = 8,                 // protocol error lines remembered for rate limiting
};
inline constexpr double RETRY_INTERVAL = 1.0;
inline constexpr double RESEND_INTERVAL = 0.5;

// What the session needs from the network: the server's endpoint is kept by
// the transport from open to close. A send or receive that fails sets
// *error to the error's name (nullptr for the failures that are no error).
// A datagram from any endpoint but the server's is NET_STRANGER: the session
// drops and counts it without reading it.
enum net_open_result { NET_OPEN_OK, NET_OPEN_NO_ADDRESS, NET_OPEN_NO_SOCKET };
enum net_receive_result { NET_RECEIVED, NET_NOTHING, NET_RECEIVE_FAILED, NET_STRANGER };
struct net_transport_ops {
  net_open_result (*open)(const char *host, uint16_t port);
  bool (*send)(const uint8_t *bytes, int length, const char **error);
  // Up to `capacity` bytes; *full_length is the datagram's real length.
  net_receive_result (*receive)(uint8_t *bytes, int capacity, int *length, int *full_length, const char **error);
  void (*close)();
};
// The UDP transport (platform/udp.h): the default, and what the wirings install.
extern const net_transport_ops net_udp_transport;
extern const net_transport_ops *net_transport;

// What the session needs from the game, filled by default with the real
// race set-up; tests and the app may replace entries.
struct net_race_request {
  const char *track;
  const int32_t *lineup;                   // 40 entries: 0, 1 (the player) or 5
  const struct slot_description *riders;   // 40 entries, for lineup 5
  bool record_demo;
  int32_t time_limit, laps, gate_drop_tick;
};
struct net_game_ops {
  bool (*track_known)(const char *folder);  // the track list holds the folder
  bool (*setup_race)(const net_race_request *r);
  bool (*track_digest)(uint8_t out[DIGEST_SIZE]);  // of the loaded track
  bool (*record_setting)();                        // demo recording wanted
  void (*arcade_off)();                            // arcade physics off on every local bike
  bool (*arcade_setting)();
  bool (*chooser_open)();                          // "Bike Setup" or the chooser list open
  void (*player_description)(slot_description *d); // the player's own rider
};
extern net_game_ops net_game;
// The session's clock (seconds); the app points it at the main loop's clock.
extern double (*net_clock)();

struct net_reliable_entry {
  double resend_time;
  int32_t number;
  int32_t length;
  uint8_t bytes[RELIABLE_MESSAGE_MAX];
};

struct net_delay_entry {
  double arrival;
  int32_t length;
  uint8_t bytes[NET_DELAY_BYTES];
};

// A line posted at most once a second; the repeats in between are counted
// and the count goes with the line when it shows again.
struct net_notice {
  char text[128];
  double shown;
  int32_t suppressed;
};

// Datagrams dropped for one reason, logged at most once a second.
struct net_drop_count {
  int32_t count;
  double log_time;
};

struct net_slot {
  int32_t last_state_tick;
  int32_t ping;
  slot_description description;
  int32_t lineup;
};

struct net_session {
  bool has_address;
  char address[NET_ADDRESS_CAPACITY];
  bool connected;  // the socket is open
  int32_t state;
  int32_t slot;
  int32_t client_id;
  int32_t race_id;
  int32_t time_limit, laps, gate_drop_tick;
  uint8_t digest[DIGEST_SIZE];
  char server_track[NET_TRACK_CAPACITY];
  int32_t race_slot;
  int32_t highest_rider_slot;
  int32_t last_server_tick;
  int32_t server_tick_estimate;
  double last_action_time;
  int32_t next_reliable, expected_reliable;
  net_reliable_entry queue[NET_RELIABLE_QUEUE_MAX];
  int32_t queue_count;
  int32_t last_sent_gates;
  bool rider_info_changed;
  bool arcade_disabled;
  bool has_password;
  char password[NET_PASSWORD_CAPACITY];
  double fake_lag;
  int32_t fake_loss;
  net_delay_entry delay[NET_DELAY_QUEUE];
  int32_t delay_count;
  net_slot slots[WIRE_SLOTS];
  // Malformed datagrams from the server, and datagrams from other senders.
  net_drop_count malformed, strangers;
  net_notice notices[NET_NOTICES];
  // The server's order of the race it closed last (RELIABLE_RACE_RESULTS).
  int32_t closed_race;  // 0 none
  int32_t closed_count;
  int32_t closed_order[WIRE_SLOTS];
};

extern net_session net;

// ---- the session ----------------------------------------------------------
// Once per tick from the main loop.
void net_session_step();
// The Multiplayer screen's Connect/Disconnect: from the `server_name` setting.
void net_connect_toggle();
void net_request_restart();
// Immediate disconnect (offline sessions, shutdown); only resets when idle.
void net_drop();
// The Multiplayer screen's Server history browsing index (-1: the text itself).
extern int32_t net_history_index;
// Sets the address to contact ("host" or "host:port"); the next step opens.
void net_set_address(const char *address);
// "--password", "--fake-lag" (seconds), "--fake-loss" (percent).
void net_set_options(const char *password, double fake_lag, int32_t fake_loss);
// Queues a reliable message; false when the queue is full.
bool reliable_enqueue(int subtype, const uint8_t *payload, int length);
// A chat line (cut to 466 bytes); posts "Not connected to server" when it
// can't be queued (no session, or no slot from the server yet).
void net_chat_send(const char *text);
void net_set_rider_info_changed();
// Handles one received datagram (also the fuzzing entry point).
void net_handle_datagram(const uint8_t *bytes, int length);
// Back to the idle state (socket closed by the caller).
void net_reset();

// ---- values read elsewhere ------------------------------------------------
bool net_session_active();  // connected (socket open)
bool net_server_has_tick();
int32_t net_server_tick();  // server_tick_estimate
int32_t server_tick_estimate();
bool net_player_placed();   // the race slot is a real slot
int32_t net_race_slot();
int32_t slot_ping(int slot);
int32_t net_last_state_tick(int slot);
const slot_description *net_slot_description(int slot);
bool net_arcade_disabled();
// The HUD's ping line: the player's round trip (`slot_ping` of his slot) and
// server_tick_estimate - sim_tick, in ticks; false (both 0) unless connected
// with a slot from the server.
bool net_ping_figures(int32_t *ping_ticks, int32_t *offset_ticks);
// The slots of the race in the server's order once the server closed it
// (the player's timing and the results board then follow the server's);
// -1 while that race is open or unknown.
int net_server_order(int32_t race_id, int32_t *slots);
// The Multiplayer screen's list line of a slot: slot, ping (ms), plate,
// bike, name; false for a slot without a rider.
bool net_slot_line(int slot, char *out, int capacity);
// Sends the disconnect message and resets the session (shutdown).
void net_disconnect();

// ---- the game tick's network steps (net/online_tick.cpp) -----------------
// Step 2: remote bikes from their history (warm-up) or extrapolated.
void net_update_remote_bikes();
// Steps 5 and 7: the velocities of every remote bike kept across the world step.
void net_save_remote_velocities();
void net_restore_remote_velocities();
// Step 3: whether a remote slot takes part in collisions (a state within the
// last second).
bool net_slot_collides(int slot);
// The game tick's online table (game/online_ops.h) of these steps, with the
// local bike's collisions; the program's net wiring installs it.
extern const struct game_online_ops net_online_ops;
// Online, a rider other than the local player whose last state is a second
// old or more: it no longer holds the race open (the race's results check
// asks through results_rider_silent_hook). False offline.
bool net_rider_silent(int slot);
// Online, a remote bike that takes part in no collision (no state for a
// second): the robots don't count it as traffic (traffic_bike_silent_hook).
// False offline and for local bikes.
bool net_bike_silent(int slot);

// What the session offers the layers below: demo recording asks whether the
// session is online and the player placed.
extern const demo_net_ops session_demo_net;
