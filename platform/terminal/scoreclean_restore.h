// scoreclean --restore on the terminal edition: the backups beside the
// table, each read whole without following a link or waiting on a FIFO, and
// the dialogue (scoreclean/table_restore.h) on standard input and output.
#pragma once

#include "kit/store.h"
#include "kit/table_option.h"

// The table is `line.table`, changed through `store` when one is given (a
// class's open table), else through the file itself. Returns the exit status.
int run_restore(const kit::table_command_line& line, kit::table_store* store);
