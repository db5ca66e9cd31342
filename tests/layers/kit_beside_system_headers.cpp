// Compiles only when the kit's names stay clear of curses and POSIX: both
// declare beep(), random() and more in the global namespace.
#include <curses.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "kit/console.h"
#include "kit/cp437.h"
#include "kit/device.h"
#include "kit/glyph_text.h"
#include "kit/keys.h"
#include "kit/screen_kit.h"
#include "kit/screen_table.h"
#include "kit/store.h"

// Both worlds in one scope, each under its own name.
int beep_both() {
    kit::beep();
    return ::beep() + static_cast<int>(::random() % 2) + kit::random(2);
}
