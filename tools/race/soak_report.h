// The soak run's per-lap report of korvath-race: each time the leader
// completes a lap, one line with the resident memory, the bikes whose state
// holds a non-finite number, and the riders that passed a gate since the
// previous report. Main thread only.
#pragma once

// Call after every game tick; prints "soak lap L tick T rss_kb K nonfinite N
// racing R of B" when the leader's lap count has risen.
void soak_report_tick();
