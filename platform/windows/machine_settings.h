// What the installer writes for every user of the PC, under
// HKEY_LOCAL_MACHINE\Software\Talliveronska: TableFolder (the table folder,
// TABLEFOLDER of the MSI), Server and Class (SERVER and CLASS, the class
// server and the class of every pupil of the PC). A policy that deploys the
// MSI sets them; the command line and the environment win over them.
#pragma once

#include <string>

struct machine_settings {
    std::wstring table_folder;  // ends in '\' as the installer writes it, or empty
    std::string server;         // UTF-8, empty when none
    std::string class_name;
};

// The values as they are in the registry's 64-bit view; a value that is not
// there, is not text or is empty is empty.
machine_settings read_machine_settings();

// The table in the table folder the installer names: FOLDER\pfile.dat, or
// empty when it names none.
std::wstring machine_table_path(const machine_settings& settings);
