#include "shell/title.h"

// Not built yet: the title screen returns at once.
void play_title_animation() {}
