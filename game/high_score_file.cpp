#include "game/high_score_file.h"
