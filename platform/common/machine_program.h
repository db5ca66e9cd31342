// The entry that every edition with programs of its own gives: runs `program`
// on the edition's machine (the terminal through ncursesw, the Windows
// console) and returns its exit code. For programs written once for every
// edition, such as the probe of the end-to-end tests.
#pragma once

#include <string>

int run_on_machine(void (*program)(), const char* program_name, const std::string& table_path = "pfile.dat");
