// The Windows edition as a school gets it: the zip and the installer with
// Windows texts, the programs' resources, the same bytes again from the same
// sources, the command line's help (and /?) under wine, and the installer
// under wine's msiexec: installed per machine with a Start-menu entry that
// starts the tutor in the table folder, uninstalled with the tables kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "wine_session.h"

namespace {

namespace fs = std::filesystem;

// A macro because FAIL returns from the function it stands in: in a helper it would leave the
// helper and the test would go on without wine.
#define REQUIRE_WINE()                                           \
    if (const std::string why = wine_unusable(); !why.empty()) { \
        FAIL() << why;                                           \
    }

// A file that cannot be read gives an empty string, not an error. Tests that look for the absence
// of a word therefore check first that there is text.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each character is followed by a zero byte, the low byte first as Windows stores it: "1.2"
// becomes 31 00 2E 00 32 00. This holds for ASCII only.
std::string utf16(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// Low byte first. A place past the end gives all ones instead of a read outside the string.
std::uint32_t u32(const std::string& bytes, std::size_t at) {
    if (at + 4 > bytes.size()) return 0xFFFFFFFF;
    // The step through unsigned char matters where char is signed: a byte 0x80 would otherwise
    // widen to 0xFFFFFF80 and set all the bits above it.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

std::uint16_t u16(const std::string& bytes, std::size_t at) {
    if (at + 2 > bytes.size()) return 0xFFFF;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                                  << 8);
}

// The link time a program carries in its PE header.
std::uint32_t pe_time_stamp(const std::string& program) { return u32(program, u32(program, 0x3C) + 8); }

// The package a build made: its file and the version in its name.
struct built_package {
    fs::path file;
    std::string version;
};

// The newest: a build folder keeps the packages of earlier versions.
built_package find_package(const std::string& before, const std::string& after) {
    // With no match the file stays empty, which callers can test. The name must be longer than
    // both ends together, so they cannot overlap and the version is not empty. For
    // "talliveronska-1.2-windows.zip" the ends take 14 and 12 of 29 characters, and the 3 left are
    // "1.2".
    built_package found;
    fs::file_time_type newest{};
    for (const auto& entry : fs::directory_iterator(windows_program(""))) {
        const std::string name = entry.path().filename().string();
        if (name.size() > before.size() + after.size() && name.starts_with(before) && name.ends_with(after) &&
            (found.file.empty() || entry.last_write_time() > newest)) {
            newest = entry.last_write_time();
            found = {entry.path(), name.substr(before.size(), name.size() - before.size() - after.size())};
        }
    }
    return found;
}

std::string source_path(const std::string& relative) { return std::string(TUTOR_SOURCE_DIR) + "/" + relative; }

// What a shortcut (.lnk) holds: the program it starts and its working folder.
struct shortcut {
    std::string target, working_folder;
};

// Reads at most the given number of characters and stops early at a zero. What is not ASCII
// becomes '?', which is enough to compare the paths expected here.
std::string utf16_text(const std::string& bytes, std::size_t at, std::size_t characters) {
    std::string out;
    for (std::size_t i = 0; i < characters; ++i) {
        const std::uint16_t c = u16(bytes, at + 2 * i);
        if (c == 0) break;
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

// A shortcut has a header of 0x4C bytes with its flags at 0x14, then blocks in a fixed order, each
// there only if its flag is set. The place in the file is known only by walking over every block
// before it, also those whose content is not wanted.
shortcut read_shortcut(const std::string& bytes) {
    shortcut found;
    const std::uint32_t flags = u32(bytes, 0x14);
    std::size_t at = 0x4C;
    // The length of the list does not count its own two bytes, so they are added.
    if (flags & 0x01) at += 2 + u16(bytes, at);  // the item list
    if (flags & 0x02) {                          // the link information: the target's local path
        // The path's place is counted from the start of this block, not of the file. Without this
        // block the target stays empty.
        const std::uint32_t base = u32(bytes, at + 16);
        for (std::size_t i = at + base; i < bytes.size() && bytes[i]; ++i) found.target += bytes[i];
        // This size, unlike the list's, includes its own bytes.
        at += u32(bytes, at);
    }
    const bool unicode = flags & 0x80;
    // The strings follow in the order of their flags: name, relative path, working folder,
    // arguments, icon. Each begins with its length in characters, so one of 10 characters takes 20
    // bytes when the file is in Unicode and 10 when not.
    for (const std::uint32_t part : {0x04u, 0x08u, 0x10u, 0x20u, 0x40u}) {
        if (!(flags & part)) continue;
        const std::uint16_t characters = u16(bytes, at);
        at += 2;
        const std::string text = unicode ? utf16_text(bytes, at, characters) : bytes.substr(at, characters);
        if (part == 0x10) found.working_folder = text;
        at += unicode ? 2u * characters : characters;
    }
    return found;
}

// A Windows path of the prefix (C:\...) as the Unix path under its drive_c.
fs::path unix_path_in(const std::string& prefix, std::string windows_path) {
    // Without its "C:\" the rest is a relative path that can be put under drive_c: C:\Program
    // Files\Talliveronska becomes drive_c/Program Files/Talliveronska. A path on another drive
    // only has its slashes turned.
    if (windows_path.size() >= 3 && (windows_path[0] == 'C' || windows_path[0] == 'c') && windows_path[1] == ':')
        windows_path = windows_path.substr(3);
    for (char& c : windows_path)
        if (c == '\\') c = '/';
    return fs::path(prefix) / "drive_c" / windows_path;
}

// Wine shows the Unix root as drive Z:, so /tmp/a is Z:\tmp\a. The path has to be absolute.
std::string windows_path_of(const fs::path& unix_path) {
    std::string path = "Z:" + unix_path.string();
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// Every Talliveronska.lnk in the prefix (wine puts a machine's Start-menu
// entries in the user's Start menu).
std::vector<fs::path> start_menu_entries(const std::string& prefix) {
    std::vector<fs::path> found;
    std::error_code ignored;
    // The error codes make a folder that cannot be read no exception. Links to folders are not
    // followed, so the search stays inside the prefix even where wine links a user's folders to
    // the home directory.
    for (auto it = fs::recursive_directory_iterator(fs::path(prefix) / "drive_c", ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored))
        if (it->path().filename() == "Talliveronska.lnk") found.push_back(it->path());
    return found;
}

command_result wine_in(const private_wine_prefix& prefix, const std::string& command) {
    return run_without_terminal("env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX=" + shell_quote(prefix.path()) +
                                " WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe= wine " + command);
}

// With /qn the installer asks nothing, which would otherwise wait for an answer nobody gives. The
// package must be named by its Windows path, since msiexec takes a leading slash for an option.
command_result msiexec(const private_wine_prefix& prefix, const std::string& arguments) {
    return wine_in(prefix, "msiexec " + arguments + " /qn");
}

// The installer packed from the build's programs with the version given.
fs::path pack_installer(const fs::path& folder, const std::string& version, const std::string& number) {
    // The version goes into the file's name and the number is passed beside it, for a Windows
    // Installer version may hold digits and dots only. A failed packing gives an empty path, and
    // callers check for that.
    const fs::path msi = folder / ("talliveronska-" + version + ".msi");
    const command_result packed =
        run_without_terminal(shell_quote(source_path("platform/windows/pack-msi")) + " " + shell_quote(msi.string()) +
                             " x86_64-w64-mingw32-strip " + shell_quote(windows_program("platform/windows/tutor.exe")) +
                             " " + shell_quote(windows_program("platform/windows/scoreclean.exe")) + " " +
                             shell_quote(windows_program("platform/windows/talliveronska.ico")) + " " +
                             shell_quote(TUTOR_SOURCE_DIR) + " " + shell_quote(version) + " " + shell_quote(number));
    return packed.exit_code == 0 ? msi : fs::path();
}

}  // namespace

TEST(wine_package, the_zip_carries_windows_texts_first_and_the_same_bytes_again) {
    REQUIRE_WINE();
    const built_package zip = find_package("talliveronska-", "-windows.zip");
    ASSERT_FALSE(zip.file.empty()) << "no zip in " << windows_program("");
    const command_result listing = run_without_terminal("unzip -Z1 " + shell_quote(zip.file.string()));
    ASSERT_EQ(listing.exit_code, 0) << listing.err;
    std::vector<std::string> names;
    std::istringstream lines(listing.out);
    for (std::string line; std::getline(lines, line);) names.push_back(line);
    const std::vector<std::string> expected{"Talliveronska/",
                                            "Talliveronska/README.txt",
                                            "Talliveronska/tutor.exe",
                                            "Talliveronska/scoreclean.exe",
                                            "Talliveronska/tutor.txt",
                                            "Talliveronska/scoreclean.txt",
                                            "Talliveronska/LICENSE.txt",
                                            "Talliveronska/NOTICES.txt"};
    EXPECT_EQ(names, expected);

    const fs::path unpacked = fs::temp_directory_path() / ("tutor-zip-" + std::to_string(getpid()));
    fs::remove_all(unpacked);
    ASSERT_EQ(
        run_without_terminal("unzip -q " + shell_quote(zip.file.string()) + " -d " + shell_quote(unpacked.string()))
            .exit_code,
        0);
    const fs::path folder = unpacked / "Talliveronska";
    // The texts speak of Windows, in Windows line ends.
    for (const char* text : {"README.txt", "tutor.txt", "scoreclean.txt", "LICENSE.txt", "NOTICES.txt"}) {
        const std::string bytes = read_bytes(folder / text);
        ASSERT_FALSE(bytes.empty()) << text;
        std::size_t bare = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) ++bare;
        EXPECT_EQ(bare, 0u) << text << " has line ends without CR";
        if (std::string(text) == "NOTICES.txt" || std::string(text) == "LICENSE.txt") continue;
        for (const char* linux_word : {"CUPS", "lpstat", "fcntl", "/usr/", "/srv/", "TERM", "dpkg", "man 6", "setgid"})
            EXPECT_EQ(bytes.find(linux_word), std::string::npos) << text << " speaks of " << linux_word;
        EXPECT_NE(bytes.find(zip.version), std::string::npos) << text << " names no version";
    }
    const std::string readme = read_bytes(folder / "README.txt");
    for (const char* said : {"msiexec /i", "TABLEFOLDER=\\\\school\\class4b", "pfile.dat", "scoreclean.exe --yes",
                             "default Windows printer", "authors@talliveronska.example"})
        EXPECT_NE(readme.find(said), std::string::npos) << "README.txt does not say " << said;
    EXPECT_EQ(read_bytes(folder / "LICENSE.txt").rfind("MIT License", 0), 0u);
    const std::string notices = read_bytes(folder / "NOTICES.txt");
    for (const char* said : {"mingw-w64", "winpthreads", "GCC RUNTIME LIBRARY EXCEPTION"})
        EXPECT_NE(notices.find(said), std::string::npos) << "NOTICES.txt lacks " << said;

    // The programs: no time stamp, the version and the manifest in their
    // resources, and only the libraries every Windows has, the spooler not
    // among them (it is loaded from the system's folder when a score prints).
    for (const char* program : {"tutor.exe", "scoreclean.exe"}) {
        const std::string bytes = read_bytes(folder / program);
        EXPECT_EQ(pe_time_stamp(bytes), 0u) << program;
        EXPECT_NE(bytes.find(utf16("FileVersion")), std::string::npos) << program;
        EXPECT_NE(bytes.find(utf16(zip.version)), std::string::npos) << program;
        EXPECT_NE(bytes.find(utf16(program)), std::string::npos) << program << " lacks its OriginalFilename";
        EXPECT_NE(bytes.find("requestedExecutionLevel level=\"asInvoker\""), std::string::npos) << program;
        const command_result imports =
            run_without_terminal("x86_64-w64-mingw32-objdump -p " + shell_quote((folder / program).string()) +
                                 " | sed -n 's/^\tDLL Name: //p' | sort | tr '\\n' ' '");
        // ADVAPI32 gives the record the Windows user name (GetUserNameW);
        // WINHTTP the tutor's way to a class server.
        EXPECT_EQ(imports.out, std::string(program) == "tutor.exe"
                                   ? "ADVAPI32.dll KERNEL32.dll WINHTTP.dll WINMM.dll msvcrt.dll "
                                   : "ADVAPI32.dll KERNEL32.dll WINMM.dll msvcrt.dll ")
            << program;
    }

    // Packed again from the same programs and sources, a second later: the same bytes.
    const fs::path again = unpacked / "again.zip";
    const command_result packed = run_without_terminal(
        "sleep 1 && " + shell_quote(source_path("platform/windows/pack-zip")) + " " + shell_quote(again.string()) +
        " x86_64-w64-mingw32-strip " + shell_quote(windows_program("platform/windows/tutor.exe")) + " " +
        shell_quote(windows_program("platform/windows/scoreclean.exe")) + " " + shell_quote(TUTOR_SOURCE_DIR) + " " +
        shell_quote(zip.version));
    ASSERT_EQ(packed.exit_code, 0) << packed.err;
    EXPECT_TRUE(read_bytes(again) == read_bytes(zip.file)) << "the zip packed again differs";

    const built_package msi{fs::path(windows_program("talliveronska-" + zip.version + ".msi")), zip.version};
    ASSERT_TRUE(fs::exists(msi.file));
    // The installer's ProductVersion is the build's own (ordered among builds), not the release's number.
    const fs::path msi_again = pack_installer(unpacked, msi.version, TUTOR_MSI_VERSION);
    ASSERT_FALSE(msi_again.empty());
    EXPECT_TRUE(read_bytes(msi_again) == read_bytes(msi.file)) << "the installer packed again differs";
    fs::remove_all(unpacked);
}

TEST(wine_package, help_and_slash_question_mark_speak_of_windows) {
    REQUIRE_WINE();
    const std::string wine_run = shell_quote(source_path("platform/windows/wine-run")) + " ";
    for (const char* program : {"tutor.exe", "scoreclean.exe"}) {
        const std::string exe = shell_quote(windows_program(std::string("platform/windows/") + program));
        const command_result help = run_without_terminal(wine_run + exe + " --help");
        const command_result slash = run_without_terminal(wine_run + exe + " /?");
        EXPECT_EQ(help.exit_code, 0) << program << help.out;
        EXPECT_EQ(slash.exit_code, 0) << program << slash.out;
        EXPECT_EQ(slash.out, help.out) << program;
        EXPECT_NE(help.out.find("Usage: "), std::string::npos) << program;
        EXPECT_NE(help.out.find("\\\\school\\class4b\\pfile.dat"), std::string::npos) << program;
        EXPECT_NE(help.out.find("/? is --help"), std::string::npos) << program;
        for (const char* linux_word : {"CUPS", "terminal", "TERM"})
            EXPECT_EQ(help.out.find(linux_word), std::string::npos) << program << " speaks of " << linux_word;
    }
    const command_result help =
        run_without_terminal(wine_run + shell_quote(windows_program("platform/windows/tutor.exe")) + " --help");
    // Redirected to a file, the text has Windows line ends.
    EXPECT_NE(help.out.find("on the\r\ndefault Windows printer"), std::string::npos) << help.out;
    // /? after the end of the options is an argument like any other.
    const command_result stray =
        run_without_terminal(wine_run + shell_quote(windows_program("platform/windows/tutor.exe")) + " -- /?");
    EXPECT_EQ(stray.exit_code, 2) << stray.out;
}

TEST(wine_package, the_installer_makes_a_start_menu_entry_in_the_table_folder_and_keeps_the_tables) {
    REQUIRE_WINE();
    const built_package zip = find_package("talliveronska-", "-windows.zip");
    // The installer that belongs to the newest zip. The check below stops the test when a build
    // made the zip alone.
    const built_package msi{fs::path(windows_program("talliveronska-" + zip.version + ".msi")), zip.version};
    ASSERT_TRUE(fs::exists(msi.file)) << "no installer in " << windows_program("");
    // Every user of the PC may change the local table folder.
    const command_result lock =
        run_without_terminal("msiinfo export " + shell_quote(msi.file.string()) + " MsiLockPermissionsEx");
    // BU is the built-in group of users, and OICI passes each entry on to the files and folders
    // below, so a table that one pupil's game makes can be changed by the next.
    EXPECT_NE(lock.out.find("TABLEFOLDER\tCreateFolder\tD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)"),
              std::string::npos)
        << lock.out << lock.err;

    // A prefix of its own: the products, folders and menu entries counted below can only come from
    // this test. Its three rounds each uninstall what they installed, so the next starts with
    // nothing there.
    private_wine_prefix prefix;
    ASSERT_TRUE(prefix.made());
    const fs::path program_folder = unix_path_in(prefix.path(), "C:\\Program Files\\Talliveronska");
    const fs::path local_tables = unix_path_in(prefix.path(), "C:\\ProgramData\\Talliveronska\\Tables");
    const std::string package = shell_quote(windows_path_of(msi.file));

    // An IT person who names the class share: the entry starts there, and
    // no local table folder is made.
    const fs::path share = fs::path(prefix.path()).parent_path() / "class4b";
    // The share lies beside the prefix, outside drive_c, and is reached through Z:. It has to
    // exist before the installer is given it.
    fs::create_directories(share);
    // The whole property is quoted as one argument for the shell.
    command_result done = msiexec(prefix, "/i " + package + " " + shell_quote("TABLEFOLDER=" + windows_path_of(share)));
    ASSERT_EQ(done.exit_code, 0) << done.out << done.err;
    EXPECT_TRUE(fs::exists(program_folder / "tutor.exe"));
    // The parent is checked, so not even an empty Talliveronska folder may be left in ProgramData.
    EXPECT_FALSE(fs::exists(local_tables.parent_path()));
    std::vector<fs::path> entries = start_menu_entries(prefix.path());
    ASSERT_EQ(entries.size(), 1u);
    // The installer ends the folder with a backslash, though it was given without one.
    EXPECT_EQ(read_shortcut(read_bytes(entries[0])).working_folder, windows_path_of(share) + "\\");
    done = msiexec(prefix, "/x " + package);
    ASSERT_EQ(done.exit_code, 0) << done.out << done.err;
    EXPECT_TRUE(start_menu_entries(prefix.path()).empty());
    EXPECT_FALSE(fs::exists(program_folder / "tutor.exe"));

    // A build between two releases replaces the one installed: one product.
    const std::string number = msi.version.substr(0, msi.version.find('+'));
    const fs::path builds = fs::path(prefix.path()).parent_path();
    // Two builds with different names but the same number, so a higher number cannot be what makes
    // the second replace the first.
    const fs::path first = pack_installer(builds, number + "+first", number);
    const fs::path second = pack_installer(builds, number + "+second", number);
    ASSERT_FALSE(first.empty() || second.empty());
    for (const fs::path& build : {first, second})
        ASSERT_EQ(msiexec(prefix, "/i " + shell_quote(windows_path_of(build))).exit_code, 0) << build;
    const command_result products = wine_in(prefix, "uninstaller --list");
    // One line stands for one installed product. A 2 would mean that the second build was put
    // beside the first.
    EXPECT_EQ(std::count(products.out.begin(), products.out.end(), '\n'), 1) << products.out;
    // Removed through the second package, the one that is installed now.
    ASSERT_EQ(msiexec(prefix, "/x " + shell_quote(windows_path_of(second))).exit_code, 0);

    // Without a share: the local table folder, and the entry starts the tutor there.
    done = msiexec(prefix, "/i " + package);
    ASSERT_EQ(done.exit_code, 0) << done.out << done.err;
    for (const char* file :
         {"tutor.exe", "scoreclean.exe", "README.txt", "tutor.txt", "scoreclean.txt", "LICENSE.txt", "NOTICES.txt"})
        EXPECT_TRUE(fs::exists(program_folder / file)) << file;
    // Made by the installation itself: no tutor has been started yet.
    EXPECT_TRUE(fs::is_directory(local_tables));
    entries = start_menu_entries(prefix.path());
    ASSERT_EQ(entries.size(), 1u);
    // Read from the file wine wrote, so the start below uses the entry's own words and not paths
    // the test assumes.
    const shortcut entry = read_shortcut(read_bytes(entries[0]));
    EXPECT_EQ(entry.target, "C:\\Program Files\\Talliveronska\\tutor.exe");
    EXPECT_EQ(entry.working_folder, "C:\\ProgramData\\Talliveronska\\Tables\\");
    {
        wine_session s;
        s.use_prefix(prefix);
        // Does what a click on the entry would: the tutor is started from the entry's target, in
        // the entry's working folder, both turned into Unix paths. The session object is gone
        // before the uninstalling below.
        ASSERT_TRUE(s.start_windows_in(unix_path_in(prefix.path(), entry.working_folder).string(),
                                       unix_path_in(prefix.path(), entry.target).string()));
        EXPECT_TRUE(s.wait_for_text("press [Enter]", wine_start_timeout)) << s.capture().text();
    }

    // The tables and the record a class made stay when the programs go.
    const std::string table(2580, 'x');
    // Filler of the size of a ten-record table, since the tutor does not read it here. The stream
    // is a temporary and closes at the end of the line, so the bytes are written before msiexec
    // runs.
    std::ofstream(local_tables / "pfile.dat", std::ios::binary) << table;
    std::ofstream(local_tables / "pfile.csv", std::ios::binary) << "date,time,name\r\n";
    done = msiexec(prefix, "/x " + package);
    ASSERT_EQ(done.exit_code, 0) << done.out << done.err;
    EXPECT_FALSE(fs::exists(program_folder / "tutor.exe"));
    EXPECT_TRUE(start_menu_entries(prefix.path()).empty());
    // The table must come through byte for byte, not merely exist. For the record its presence is
    // enough.
    EXPECT_EQ(read_bytes(local_tables / "pfile.dat"), table);
    EXPECT_TRUE(fs::exists(local_tables / "pfile.csv"));
}

namespace {

// The values under HKLM\Software\Talliveronska as `reg query` prints them
// ("    TableFolder    REG_SZ    Z:\...").
std::string machine_value(const private_wine_prefix& prefix, const std::string& name) {
    const command_result query = wine_in(prefix, "reg query 'HKLM\\Software\\Talliveronska' /v " + name + " /reg:64");
    std::istringstream lines(query.out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t type = line.find("REG_SZ");
        if (line.find(name) == std::string::npos || type == std::string::npos) continue;
        const std::size_t value = line.find_first_not_of(' ', type + 6);
        return value == std::string::npos ? std::string() : line.substr(value);
    }
    return "(none)";
}

// The working folders of the Start-menu entries, by the entry's name.
std::map<std::string, shortcut> start_menu_folder(const std::string& prefix) {
    std::map<std::string, shortcut> found;
    for (const fs::path& entry : start_menu_entries(prefix))
        for (const auto& file : fs::directory_iterator(entry.parent_path()))
            if (file.path().extension() == ".lnk")
                found[file.path().stem().string()] = read_shortcut(read_bytes(file.path()));
    return found;
}

}  // namespace

// As a policy deploys it: the share, the class server and the class given
// once; an upgrade with nothing given keeps them all; the programs read them
// (the environment winning); an older build is refused over a newer one.
TEST(wine_package, an_upgrade_keeps_the_folder_and_the_server_the_programs_read_them_and_no_older_build_goes_over) {
    REQUIRE_WINE();
    private_wine_prefix prefix;
    ASSERT_TRUE(prefix.made());
    const fs::path builds = fs::path(prefix.path()).parent_path();
    const fs::path older = pack_installer(builds, "1.1.0+older", "1.1.7");
    const fs::path newer = pack_installer(builds, "1.1.0+newer", "1.1.8");
    ASSERT_FALSE(older.empty() || newer.empty());
    const fs::path share = builds / "class4b";
    fs::create_directories(share);
    const fs::path program_folder = unix_path_in(prefix.path(), "C:\\Program Files\\Talliveronska");
    const std::string share_folder = windows_path_of(share) + "\\";

    command_result done = msiexec(prefix, "/i " + shell_quote(windows_path_of(older)) + " " +
                                              shell_quote("TABLEFOLDER=" + windows_path_of(share)) +
                                              " SERVER=http://127.0.0.1:9 CLASS=c4b-K3Y9ABCDEF");
    ASSERT_EQ(done.exit_code, 0) << done.out << done.err;
    // An upgrade as a policy or a script runs it: nothing given.
    done = msiexec(prefix, "/i " + shell_quote(windows_path_of(newer)));
    ASSERT_EQ(done.exit_code, 0) << done.out << done.err;
    EXPECT_EQ(machine_value(prefix, "TableFolder"), share_folder);
    EXPECT_EQ(machine_value(prefix, "Server"), "http://127.0.0.1:9");
    EXPECT_EQ(machine_value(prefix, "Class"), "c4b-K3Y9ABCDEF");
    const std::map<std::string, shortcut> menu = start_menu_folder(prefix.path());
    std::vector<std::string> names;
    for (const auto& [name, entry] : menu) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Reset the table of the best players", "Sign out of the class server",
                                               "Talliveronska", "Talliveronska manual", "scoreclean manual"}));
    const auto entry_of = [&](const std::string& name) { return menu.count(name) ? menu.at(name) : shortcut{}; };
    for (const char* started : {"Talliveronska", "Reset the table of the best players", "Sign out of the class server"})
        EXPECT_EQ(entry_of(started).working_folder, share_folder) << started;
    EXPECT_EQ(entry_of("Reset the table of the best players").target,
              "C:\\Program Files\\Talliveronska\\scoreclean.exe");
    EXPECT_EQ(entry_of("scoreclean manual").target, "C:\\Program Files\\Talliveronska\\scoreclean.txt");
    EXPECT_FALSE(fs::exists(unix_path_in(prefix.path(), "C:\\ProgramData\\Talliveronska")));

    // Started in their own folder, the programs take the registry's table
    // and server; the environment wins over them.
    const std::string in_programs = "cd " + shell_quote(program_folder.string()) + " && ";
    const auto run = [&](const std::string& environment, const std::string& program) {
        return run_without_terminal(
            in_programs + "env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX=" + shell_quote(prefix.path()) +
            " WINEDEBUG=-all " + environment + " WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe= wine " + program);
    };
    done = run("", "scoreclean.exe --yes");
    EXPECT_EQ(done.exit_code, 0) << done.out << done.err;
    EXPECT_EQ(read_bytes(share / "pfile.dat").size(), 2580u) << done.out << done.err;
    EXPECT_FALSE(fs::exists(program_folder / "pfile.dat"));
    done = run("", "tutor.exe --sign-out");
    EXPECT_EQ(done.exit_code, 0) << done.out << done.err;
    EXPECT_NE(done.err.find("nobody is signed in to class c4b on http://127.0.0.1:9"), std::string::npos) << done.err;
    // A server of the environment takes its class from there too.
    done = run("TUTOR_SERVER=http://127.0.0.1:10", "tutor.exe --sign-out");
    EXPECT_EQ(done.exit_code, 2) << done.err;
    done = run("TUTOR_SERVER=http://127.0.0.1:10 TUTOR_CLASS=c5a-K3Y9ABCDEF", "tutor.exe --sign-out");
    EXPECT_NE(done.err.find("class c5a on http://127.0.0.1:10"), std::string::npos) << done.err;
    done = run("TUTOR_TABLE=" + shell_quote("C:\\mine.dat"), "tutor.exe --sign-out");
    EXPECT_EQ(done.exit_code, 2) << "a table named: no class server" << done.err;

    // An older build over the newer one: refused, the newer one stays.
    const std::string before = wine_in(prefix, "uninstaller --list").out;
    EXPECT_EQ(std::count(before.begin(), before.end(), '\n'), 1) << "the upgrade replaced the older one: " << before;
    done = msiexec(prefix, "/i " + shell_quote(windows_path_of(older)));
    EXPECT_NE(done.exit_code, 0) << done.out << done.err;
    EXPECT_EQ(wine_in(prefix, "uninstaller --list").out, before);
    EXPECT_TRUE(fs::exists(program_folder / "tutor.exe"));
    EXPECT_EQ(machine_value(prefix, "Server"), "http://127.0.0.1:9");

    // Gone with the newer one: the values and the entries; the table stays.
    done = msiexec(prefix, "/x " + shell_quote(windows_path_of(newer)));
    ASSERT_EQ(done.exit_code, 0) << done.out << done.err;
    EXPECT_EQ(machine_value(prefix, "TableFolder"), "(none)");
    EXPECT_TRUE(start_menu_entries(prefix.path()).empty());
    EXPECT_EQ(read_bytes(share / "pfile.dat").size(), 2580u);

    // Without a share or a server, the upgrade keeps the local folder, which
    // it makes as the first install did, and no class server.
    for (const fs::path& build : {older, newer})
        ASSERT_EQ(msiexec(prefix, "/i " + shell_quote(windows_path_of(build))).exit_code, 0) << build;
    EXPECT_TRUE(fs::is_directory(unix_path_in(prefix.path(), "C:\\ProgramData\\Talliveronska\\Tables")));
    EXPECT_EQ(machine_value(prefix, "TableFolder"), "C:\\ProgramData\\Talliveronska\\Tables\\");
    EXPECT_EQ(machine_value(prefix, "Server"), "(none)");
    EXPECT_EQ(start_menu_folder(prefix.path()).count("Sign out of the class server"), 0u);
    ASSERT_EQ(msiexec(prefix, "/x " + shell_quote(windows_path_of(newer))).exit_code, 0);
}
