// The game's wiring: every operations table and hook through which a lower
// layer reaches a higher one is installed here, once, at the top of start-up,
// before anything uses a table. Nothing else in the game installs one, except
// the renderer's tables that follow its GL context (render_startup fills the
// track's texture/model loaders, the terrain's render data, the bike visuals
// and the loading caption; render_shutdown empties them), since a run
// without a context must go on without them.
#pragma once

// Installs the tables and hooks, bottom layer first.
void wire_game();
// The name of the first table or hook wire_game fills that is empty, or
// nullptr when all are set (the wiring tests).
const char *wiring_first_missing_game();
// The same for the renderer's context tables, once render_startup succeeded.
const char *wiring_first_missing_render();
