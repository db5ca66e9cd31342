// The title screen: TALLIVERONSKA in block letters amid sample problems with
// powers of ten. The letters keep changing colour until a key is pressed, and
// the screen then waits for Enter (or Esc, which leaves `escape_pressed` set).
#pragma once

void play_title_animation();
