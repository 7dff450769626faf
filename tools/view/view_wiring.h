// korvath-view's wiring: it always draws through the SDL window backend, and
// loads tracks without bikes. Called once at the top of main; the renderer's
// context tables come with render_startup, as in the game.
#pragma once

void wire_view_tool();
// The first table or hook wire_view_tool fills that is empty; nullptr when
// all are set.
const char *wiring_first_missing_view_tool();
