#include "scoreclean/scoreclean.h"

// Not built yet.
void scoreclean_main() {}
