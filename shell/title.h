// The title screen: TALLIVERONSKA in block letters changing colour until a key.
#pragma once

void play_title_animation();
