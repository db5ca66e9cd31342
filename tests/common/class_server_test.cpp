// The class server's client, its pure parts: the server's answers as the
// store reads them, and the files kept in the pupil's state folder.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>

#include "game/high_score_file.h"
#include "platform/common/class_server_answers.h"
#include "platform/common/class_server_files.h"

using namespace class_server;
namespace fs = std::filesystem;

// Rows are refused for a missing, added or undecodable byte, for a version that is absent or a
// string, and for a body that is no complete JSON object. The first row shows that a further
// field, here entries, does no harm.
TEST(class_server_answers, a_table_is_taken_only_whole_and_with_its_version) {
    // Two hex digits stand for one byte, so dropping the first two digits or adding "00" changes
    // the table's length by one byte, while swapping the last digit for an x keeps the length and
    // spoils only the decoding.
    const std::string hex = hex_of(encode_high_score_table(default_high_score_table()));
    struct row {
        std::string body;
        bool taken;
    };
    const row rows[] = {
        {R"({"version": 7, "bytes": ")" + hex + R"(", "entries": []})", true},
        {R"({"version": 7, "bytes": ")" + hex.substr(2) + R"("})", false},
        {R"({"version": 7, "bytes": ")" + hex + R"(00"})", false},
        {R"({"version": 7, "bytes": ")" + hex.substr(0, hex.size() - 1) + R"(x"})", false},
        {R"({"version": "7", "bytes": ")" + hex + R"("})", false},
        {R"({"bytes": ")" + hex + R"("})", false},
        {R"([7, ")" + hex + R"("])", false},
        {"{\"version\": 7, \"bytes\": \"" + hex, false},
        {"<html>busy</html>", false},
    };
    for (const row& r : rows) {
        const std::optional<table_answer> table = parse_table_answer(r.body);
        // Only the first 40 characters of the body are shown on failure, enough to tell most rows
        // apart without printing the whole table in hex.
        EXPECT_EQ(table.has_value(), r.taken) << r.body.substr(0, 40);
        if (table) {
            EXPECT_EQ(table->version, 7);
            EXPECT_EQ(table->bytes, encode_high_score_table(default_high_score_table()));
        }
    }
}

// An answer without a kind is taken as a pupil's, as is one with the kind "pupil". Without the
// csrf token there is no usable session, so the last body is refused even though it names class
// and pupil.
TEST(class_server_answers, sign_in_gives_the_pupil_the_class_the_csrf_token_and_the_cookies_token) {
    const auto pupil = parse_pupil_answer(R"({"class": "4b", "pupil": "Bo Li", "csrf": "c5"})");
    ASSERT_TRUE(pupil);
    EXPECT_EQ(pupil->pupil, "Bo Li");
    EXPECT_EQ(pupil->class_name, "4b");
    EXPECT_EQ(pupil->csrf, "c5");
    EXPECT_TRUE(parse_pupil_answer(R"({"kind": "pupil", "class": "4b", "pupil": "Ada", "csrf": "c"})"));
    EXPECT_FALSE(parse_pupil_answer(R"({"kind": "teacher", "csrf": "c"})")) << "a teacher's session is no pupil's";
    EXPECT_FALSE(parse_pupil_answer(R"({"class": "4b", "pupil": "Ada"})"));

    // The token runs from the cookie's name to the first semicolon or the end of the header. A
    // value with a foreign character gives an empty token instead of the part before it: "a\nb"
    // does not become "a".
    EXPECT_EQ(session_token_of("tutor_session=ab12CD; Path=/; Max-Age=10; HttpOnly"), "ab12CD");
    EXPECT_EQ(session_token_of("tutor_session=ab12"), "ab12");
    EXPECT_EQ(session_token_of("other=ab12; Path=/"), "");
    EXPECT_EQ(session_token_of("tutor_session=a\nb; Path=/"), "") << "nothing but letters and digits";

    // An entry that is no string, here the 3, is skipped and the rest of the list stays usable; a
    // body that is no JSON gives an empty list.
    EXPECT_EQ(parse_pupil_names(R"({"class": "4b", "pupils": ["Ada", "Bo Li", 3]})"),
              (std::vector<std::string>{"Ada", "Bo Li"}));
    EXPECT_TRUE(parse_pupil_names("not json").empty());
}

// An empty result means no single pupil was found, whether nobody matches or several do.
TEST(class_server_answers, a_typed_name_finds_its_pupil_as_the_server_would) {
    // The list as the server gives it: no two names alike in any case.
    const std::vector<std::string> names = {"Ada Lovelace", "Bo Li", "Chris Ng", "Chris Wu", "Zoë Çava"};
    struct row {
        const char* typed;
        const char* found;
    };
    // Spaces around the name and the case of its letters do not count, and a first name alone is
    // enough while one pupil bears it: "chris" fits both Chris Ng and Chris Wu and so finds
    // nobody. The Zoë rows need case folding beyond ASCII, for Ë and Ç.
    const row rows[] = {{"Ada Lovelace", "Ada Lovelace"},
                        {"ada", "Ada Lovelace"},  // a first name of her own
                        {"  BO LI ", "Bo Li"},
                        {"chris", ""},  // two of them: the whole name
                        {"CHRIS WU", "Chris Wu"},
                        {"zoë çava", "Zoë Çava"},
                        {"ZOË", "Zoë Çava"},
                        {"Dan", ""},
                        {"", ""}};
    for (const row& r : rows) EXPECT_EQ(roster_name(names, r.typed), r.found) << r.typed;
}

TEST(class_server_answers, a_refusals_reason_is_one_line) {
    EXPECT_EQ(answer_reason(R"({"error": "the name and the code do not match"})", "403"),
              "the name and the code do not match");
    // The line break and the escape character each become a space. Left in, the escape with "[2J"
    // would clear a terminal that prints the reason.
    EXPECT_EQ(answer_reason(R"({"error": "two\nlines\u001b[2J"})", "403"), "two lines [2J");
    // A body that is no JSON gives no reason, so the second argument is used instead.
    EXPECT_EQ(answer_reason("Bad Gateway", "HTTP 502"), "HTTP 502");
}

TEST(class_server_answers, the_bodies_carry_what_the_server_reads_and_each_line_its_id) {
    EXPECT_EQ(result_body({"id1", "a,\"b\"\n", "Ada"}), R"({"id":"id1","line":"a,\"b\"\n"})")
        << "the pupil is the session's, never the body's";
    // The arguments are name, then code, but the body carries code first; the test compares the
    // text exactly, so the order of the fields counts.
    EXPECT_EQ(sign_in_body("Zo\xc3\xab", "AB cd"), "{\"code\":\"AB cd\",\"name\":\"Zo\xc3\xab\"}");
    // The byte FF cannot occur in UTF-8 and is replaced by U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_EQ(sign_in_body("\xff", "c"), "{\"code\":\"c\",\"name\":\"\xef\xbf\xbd\"}") << "no broken UTF-8 goes out";
    // An id is 32 small hex digits and differs from call to call. Two results sharing an id could
    // not be told apart from one result sent twice.
    const std::string id = new_line_id();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    EXPECT_NE(new_line_id(), id);
}

// Sessions and kept results go through text and back, and then damaged texts are read: what is
// incomplete must be left out instead of being guessed at.
TEST(class_server_files, the_session_and_the_kept_results_read_back_and_a_cut_line_is_dropped) {
    const saved_session session{"t0k", "c5rf", "Bo Li"};
    const auto read = parse_session_text(session_text(session));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->token, "t0k");
    EXPECT_EQ(read->csrf, "c5rf");
    EXPECT_EQ(read->pupil, "Bo Li");
    // The pupil is missing here, and a session without its pupil is no session.
    EXPECT_FALSE(parse_session_text("token t0k\ncsrf c5rf\n"));
    EXPECT_FALSE(parse_session_text(""));

    // The second result has no line break at its end. It comes back with one, because the text
    // form holds one result to a line.
    const kept_results kept{{{"f00d", "2026-12-25,10:00:00,\"Ada\",14,700,60,game\n", "Ada"},
                             {"b", "line two", "Ada"},
                             {"c", "line three\n", "Bo Li"}}};
    const kept_results back = parse_kept_text(kept_text(kept));
    ASSERT_EQ(back.lines.size(), 3u);
    EXPECT_EQ(back.lines[0].id, "f00d");
    EXPECT_EQ(back.lines[0].text, kept.lines[0].text);
    EXPECT_EQ(back.lines[1].id, "b");
    EXPECT_EQ(back.lines[1].text, "line two\n");
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(back.lines[k].pupil, kept.lines[k].pupil) << k;
    // Traced: "pupil Ada" sets the owner of the lines after it, "i1 whole" is id and text, "noid"
    // has no space to part an id from a text, and "i2 cut sho" lacks its closing line break and so
    // counts as cut off. One result remains.
    const kept_results cut = parse_kept_text("pupil Ada\ni1 whole\nnoid\ni2 cut sho");
    ASSERT_EQ(cut.lines.size(), 1u);
    EXPECT_EQ(cut.lines[0].text, "whole\n");
    // A result that no pupil line precedes has no owner and is dropped.
    EXPECT_TRUE(parse_kept_text("garbage\ni line\n").lines.empty());
    // What was kept while nobody was signed in is nobody's: never sent as anyone's.
    EXPECT_TRUE(parse_kept_text("pupil \ni1 a line\n").lines.empty());
}

TEST(class_server_files, an_issued_games_answers_and_a_refusal_are_kept_with_their_line) {
    // After id, text and pupil come the game's id, its answers, the refusal's reason and whether
    // it was told. The answer "3,5" holds a comma, so answers cannot be parted at commas when read
    // back.
    kept_results kept{{{"g1", "a game\n", "Ada", "game-7", {{"100"}, {"3,5", "-2"}}},
                       {"r1", "a run\n", "Ada", {}, {}, "the line is dated later\nthan the clock", true},
                       {"r2", "another\n", "Ada"}}};
    const kept_results back = parse_kept_text(kept_text(kept));
    ASSERT_EQ(back.lines.size(), 3u);
    EXPECT_EQ(back.lines[0].game, "game-7");
    EXPECT_EQ(back.lines[0].answers, kept.lines[0].answers);
    EXPECT_EQ(back.lines[0].refused, "");
    // The line break in the reason has become a space; kept as it was, the second half would be
    // read as a line of its own.
    EXPECT_EQ(back.lines[1].refused, "the line is dated later than the clock");  // on one line
    EXPECT_TRUE(back.lines[1].told);
    EXPECT_EQ(back.lines[2].game, "");
    EXPECT_FALSE(back.lines[2].told);
    // What goes with a line that was cut or is nobody's is left out with it; broken answers are no game.
    const kept_results odd = parse_kept_text("pupil Ada\n+refused before any line\ni1 one\n+game g [[1]]\n");
    ASSERT_EQ(odd.lines.size(), 1u);
    EXPECT_EQ(odd.lines[0].game, "");
    EXPECT_EQ(odd.lines[0].refused, "");
}

// The flush test below runs this test under strace by its full name, so renaming it, or changing
// how often it saves kept results, must be matched there.
TEST(class_server_files, the_files_are_per_class_and_server_and_the_pupils_alone) {
    // The random number keeps runs at the same time, the traced one included, out of each other's
    // folder.
    const fs::path folder =
        fs::temp_directory_path() / ("class-server-files-" + std::to_string(std::random_device{}()));
    fs::remove_all(folder);
    std::string problem;
    const kit::server_address one = *kit::parse_server_address("http://127.0.0.1:8080", problem);
    const kit::server_address other = *kit::parse_server_address("http://[::1]:8080", problem);
    // The name is made of class, host and port, with characters unfit for a file name replaced:
    // the brackets of [::1] go, and each colon becomes an underscore, giving "__1".
    EXPECT_EQ(state_name(one, "4b"), "4b@127.0.0.1_8080");
    EXPECT_EQ(state_name(other, "4b"), "4b@__1_8080");

    // Both objects use the same folder, so only the server's part in the file names keeps their
    // sessions and results apart.
    const state_files files(folder / "talliveronska", one, "4b");
    const state_files elsewhere(folder / "talliveronska", other, "4b");
    EXPECT_FALSE(files.session());
    ASSERT_TRUE(files.save_session({"tok", "csrf", "Ada"}));
    ASSERT_TRUE(files.session());
    EXPECT_EQ(files.session()->pupil, "Ada");
    EXPECT_FALSE(elsewhere.session());
    EXPECT_FALSE(files.save_session({"tok\nen", "csrf", "Ada"})) << "nothing that would split a line";
#ifndef _WIN32
    EXPECT_EQ(fs::status(folder / "talliveronska").permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(folder / "talliveronska" / "4b@127.0.0.1_8080.session").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
#endif
    // One save with results in it: the flush test counts exactly one rename onto a .kept file in
    // this test.
    ASSERT_TRUE(files.save_kept({{{"1", "one\n", "Ada"}, {"2", "two\n", "Ada"}}}));
    EXPECT_EQ(files.kept().lines.size(), 2u);
    EXPECT_TRUE(elsewhere.kept().lines.empty());
    ASSERT_TRUE(files.save_kept({}));
    EXPECT_FALSE(fs::exists(folder / "talliveronska" / "4b@127.0.0.1_8080.kept")) << "nothing kept, no file";
    files.forget_session();
    EXPECT_FALSE(files.session());
    fs::remove_all(folder);
}

#ifndef _WIN32
// A state folder another account may write in, or another's, is refused
// with its reason, and nothing in it is read; one that others could only
// read is closed to them; a missing one is made for the owner alone.
TEST(class_server_files, a_state_folder_not_the_pupils_own_and_closed_is_refused_and_nothing_in_it_read) {
    const fs::path top = fs::temp_directory_path() / ("class-server-folder-" + std::to_string(std::random_device{}()));
    std::string problem;
    const kit::server_address address = *kit::parse_server_address("http://127.0.0.1:8080", problem);
    // As root this is some other account; otherwise it is the test's own, and that equality is
    // what the checks below use to skip the steps needing chown.
    const uid_t other = ::geteuid() == 0 ? 65534 : ::geteuid();  // only root can give a folder away
    struct row {
        const char* name;
        mode_t mode;  // 0: the folder is missing
        bool others;  // the folder belongs to another account
        const char* refusal;
        // The mode expected after the check: a refused folder keeps the mode it had, 0755 is
        // narrowed to 0700, and a missing folder is made with 0700.
        mode_t after;
    };
    // The sticky bit in 01733 stops others from deleting files that are not theirs but not from
    // adding new ones, so that folder is refused as well.
    const row rows[] = {
        {"missing", 0, false, nullptr, 0700},
        {"closed", 0700, false, nullptr, 0700},
        {"readable", 0755, false, nullptr, 0700},
        {"group-writable", 0770, false, "can be written by other accounts (mode 0770)", 0770},
        {"everyone's", 0777, false, "can be written by other accounts (mode 0777)", 0777},
        {"sticky", 01733, false, "can be written by other accounts (mode 1733)", 01733},
        {"another's", 0700, true, "belongs to the account ", 0700},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.others && other == ::geteuid()) continue;
        const fs::path folder = top / r.name / "talliveronska";
        // Only the parent is made here, so that the folder itself comes from the store and its
        // mode can be tested.
        fs::create_directories(folder.parent_path());
        const state_files files(folder, address, "4b");
        if (r.mode != 0) {
            // Made by the pupil, then opened up: a classmate's lines could be planted in it.
            ASSERT_TRUE(files.save_session({"tok", "csrf", "Ada"}));
            ASSERT_TRUE(files.save_kept({{{"1", "one\n", "Ada"}}}));
            // Set by chmod after the folder exists, since a mode given at creation would be
            // narrowed by the umask.
            ASSERT_EQ(::chmod(folder.c_str(), r.mode), 0);
            if (r.others) {
                ASSERT_EQ(::chown(folder.c_str(), other, other), 0);
            }
        }
        // This must come before the stat below: no save has run for the missing folder, and the
        // readable one is expected to be closed by then.
        const std::string said = files.folder_problem();
        if (r.refusal) {
            EXPECT_NE(said.find("the folder " + folder.string() + " " + r.refusal), std::string::npos) << said;
        } else {
            EXPECT_EQ(said, "");
        }
        struct stat status {};
        ASSERT_EQ(::stat(folder.c_str(), &status), 0);
        // The mask drops the file type and keeps the permission bits with setuid, setgid and
        // sticky, so 01733 is compared in full.
        EXPECT_EQ(status.st_mode & 07777, r.after);
    }
    // A file in the folder that another account may write, another's, or a
    // link, is nothing: never sent as the pupil's.
    const fs::path folder = top / "files" / "talliveronska";
    fs::create_directories(folder.parent_path());
    const state_files files(folder, address, "4b");
    ASSERT_EQ(files.folder_problem(), "");
    ASSERT_TRUE(files.save_session({"tok", "csrf", "Ada"}));
    ASSERT_TRUE(files.save_kept({{{"1", "one\n", "Ada"}}}));
    // Both files are read while they are in order; without this, the empty results below would
    // prove nothing.
    ASSERT_TRUE(files.session());
    ASSERT_EQ(files.kept().lines.size(), 1u);
    const fs::path kept = folder / "4b@127.0.0.1_8080.kept", session = folder / "4b@127.0.0.1_8080.session";
    // Mode 0622 lets group and others write and 0660 the group, while the folder itself stays
    // closed: the files are judged on their own modes.
    ASSERT_EQ(::chmod(kept.c_str(), 0622), 0);
    ASSERT_EQ(::chmod(session.c_str(), 0660), 0);
    EXPECT_TRUE(files.kept().lines.empty());
    EXPECT_FALSE(files.session());
    // Back to 0600 first, so that the link is the one thing wrong: it leads to a good file of the
    // right owner and mode.
    ASSERT_EQ(::chmod(kept.c_str(), 0600), 0);
    fs::rename(kept, folder / "elsewhere");
    fs::create_symlink(folder / "elsewhere", kept);
    EXPECT_TRUE(files.kept().lines.empty());
    if (other != ::geteuid()) {
        // The mode is put right again so that the foreign owner alone is the reason for refusing
        // the session.
        ASSERT_EQ(::chmod(session.c_str(), 0600), 0);
        ASSERT_EQ(::chown(session.c_str(), other, other), 0);
        EXPECT_FALSE(files.session());
    }
    fs::remove_all(top);
}
#endif

#ifndef _WIN32
// The kept results (and the session) reach the disk before their rename,
// so that a power cut never leaves an empty file in their place: the calls
// of a save, as strace sees them, flush the new file after its last write
// and before the rename puts it over the old one.
TEST(class_server_files, the_kept_results_are_flushed_before_their_rename) {
    // A trial run of strace on a harmless command: it fails both when strace is missing and when
    // tracing is forbidden.
    if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace cannot trace a program here (not installed, or tracing is not allowed)";
    const fs::path log = fs::temp_directory_path() / ("kept-calls-" + std::to_string(std::random_device{}()));
    // Resolved here, in the test's process; inside the command, /proc/self would mean another
    // program.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // The save of a session and of kept results, in a test of its own, traced
    // (the leak checker of a sanitizer build cannot run under a tracer).
    const int traced =
        std::system(("ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -f -e "
                     "trace=openat,write,fsync,fdatasync,close,rename,renameat,renameat2 -o " +
                     log.string() + " " + self +
                     " --gtest_filter=class_server_files.the_files_are_per_class_and_server_and_the_pupils_alone"
                     " >/dev/null 2>&1")
                        .c_str());
    ASSERT_EQ(traced, 0);
    std::ifstream calls(log);
    // Captures the path and the descriptor. A failed open returns -1 and does not match, as digits
    // must follow the equals sign.
    const std::regex opened(R"re(^\d+ +openat\(AT_FDCWD, "([^"]+)", [^)]*\) = (\d+))re");
    const std::regex wrote(R"re(^\d+ +write\((\d+),)re"), flushed(R"re(^\d+ +f(?:data)?sync\((\d+)\) += 0)re"),
        closed(R"re(^\d+ +close\((\d+)\))re"),
        renamed(R"re(^\d+ +rename(?:at2?)?\((?:AT_FDCWD, )?"([^"]+)", (?:AT_FDCWD, )?"([^"]+)")re");
    // From descriptor to path, because write and fsync show just the number. Entries go at close,
    // since the system hands the same number to a later file.
    std::map<int, std::string> open_files;
    std::map<std::string, bool> on_disk;  // a new file's path: flushed since its last write
    int kept_renames = 0;
    for (std::string line; std::getline(calls, line);) {
        std::smatch got;
        if (std::regex_search(line, got, opened)) {
            open_files[std::stoi(got[2])] = got[1];
        } else if (std::regex_search(line, got, wrote) && open_files.count(std::stoi(got[1]))) {
            // A write after a flush makes the file unflushed again. A good save runs: open as 5,
            // write(5) sets false, fsync(5) sets true, close(5), rename. The state is held by
            // path, so it outlives the close.
            on_disk[open_files[std::stoi(got[1])]] = false;
        } else if (std::regex_search(line, got, flushed) && open_files.count(std::stoi(got[1]))) {
            on_disk[open_files[std::stoi(got[1])]] = true;
        } else if (std::regex_search(line, got, closed)) {
            open_files.erase(std::stoi(got[1]));
        } else if (std::regex_search(line, got, renamed)) {
            const std::string from = got[1], to = got[2];
            // New files are written under a name ending in .new; other renames are no part of a
            // save.
            if (!from.ends_with(".new")) continue;
            EXPECT_TRUE(on_disk.count(from) && on_disk[from]) << from << " is renamed before it is on the disk";
            if (to.ends_with(".kept")) ++kept_renames;
        }
    }
    // This also guards the loop: if the patterns stopped matching strace's output, no rename would
    // be checked and the test would otherwise pass.
    EXPECT_EQ(kept_renames, 1) << "the traced test saves kept results once";
    fs::remove(log);
}
#endif
