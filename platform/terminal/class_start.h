// The tutor's first steps, before anything else runs: the class table's two
// files opened with the rights the program was installed with, and those
// rights given up for good.
//
// The package installs the tutor set-group-id `games`, as Debian's games
// that share a score file are: the class tables under
// /var/games/talliveronska/NAME/ belong to root and the group games, which
// alone may write them, so a pupil can change them only by playing. The
// group is used for exactly two open() calls, of the class's pfile.dat and
// pfile.csv, and dropped at once, before the environment is read for
// anything else and before the terminal is touched; the saves then go in
// place through the open descriptors. Without a class, the group is dropped
// all the same and the tutor runs with the pupil's own rights.
#pragma once

#include <string>

struct class_files {
    int table = -1;   // pfile.dat, open for reading and writing
    int record = -1;  // pfile.csv, open for appending (and reading its end); -1 when there is none
    int error = 0;    // when the table cannot be opened: the run-time error number (2, 3, 4, 5)
};

// Opens the class's table and record (`table_path` names the table). An
// empty text, or why the table cannot be opened; a record that cannot be
// opened leaves `record` at -1. Never follows a link, never blocks on a
// FIFO, never creates a file. `to_read`: the table alone, for reading only
// (a pupil's scoreclean --list).
std::string open_class_files(const std::string& table_path, class_files& files, bool to_read = false);

// Gives up the set-group-id and set-user-id rights for good: real,
// effective and saved ids all the caller's own. An empty text, or why the
// system refused (the program must then end).
std::string drop_installed_rights();

// For a run with the class's files open: the environment cut down to what
// the terminal and the locale need, so that nothing the pupil sets (a
// terminal description, a sound configuration that loads a library, a
// home folder's settings) is read by a process that holds them.
void keep_only_plain_environment();
