// The high-score file: the bytes of a record and of the default file, reading
// files of the wrong length, the read-merge-write, and saves that fail.
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <functional>

#include "kit/console.h"
#include "tests/scores/scores_fixture.h"

using namespace kit;

namespace {

// Plain char may be signed, so a stored 0x84 could read back as a negative number. The cast brings
// it into 0 to 255, which also lets two bytes be joined with a shift.
std::uint8_t byte_at(const std::string& bytes, std::size_t offset) { return static_cast<std::uint8_t>(bytes[offset]); }

// The bar after each name keeps neighbours apart and makes the padding spaces count. Scores are
// left out, so two tables that differ in points alone look equal here.
std::string names_of(const high_score_table& table) {
    std::string all;
    for (const auto& r : table) all += r.name + "|";
    return all;
}

using high_score_file = in_temp_folder;

}  // namespace

TEST(score_record_bytes, encode_and_decode_round_trip) {
    // The three byte columns are the start of the encoded record: score low byte, score high byte,
    // name length. 900 is 0x0384, so 0x84 comes first and 0x03 second; 541 is 0x021D, giving 0x1D
    // and 0x02.
    struct record_case {
        std::uint16_t score;
        std::string name;
        std::uint8_t low, high, length;
    };
    // The scores include both ends of sixteen bits, 0 and 65535, and the names run from empty to
    // 255 characters, the most a one-byte length can state.
    const record_case cases[] = {
        {900, "Newton    ", 0x84, 0x03, 10},
        {0, "", 0x00, 0x00, 0},
        {65535, "x", 0xFF, 0xFF, 1},
        {541, "Abcdefghijklmnopqrstuvw", 0x1D, 0x02, 23},  // the longest name the game takes
        {7, std::string(255, '\xDB'), 0x07, 0x00, 255},
    };
    for (const auto& c : cases) {
        const record_bytes bytes = encode_score_record({c.score, c.name});
        EXPECT_EQ(bytes[0], c.low) << c.name;
        EXPECT_EQ(bytes[1], c.high) << c.name;
        EXPECT_EQ(bytes[2], c.length) << c.name;
        // The name begins at offset 3, after two score bytes and the length. Building the string
        // from a pointer and a count takes exactly that many bytes, whatever their values.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 3), c.length), c.name);
        // Encoding has to zero the rest of the record, so equal tables give equal files. ASSERT
        // ends the test at the first stray byte instead of reporting each one of a long tail.
        for (std::size_t i = 3 + c.length; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << c.name << " at " << i;
        const score_record back = decode_score_record(bytes);
        EXPECT_EQ(back.score, c.score);
        EXPECT_EQ(back.name, c.name);
    }
}

TEST(score_record_bytes, decoding_reads_only_the_length_and_a_longer_name_is_cut_at_255) {
    record_bytes bytes{};
    bytes.fill('Z');  // what lies beyond the name is never looked at
    // Low byte first again: 0x1C is 28 and 0x02 counts 512, together 540.
    bytes[0] = 0x1C;
    bytes[1] = 0x02;
    bytes[2] = 3;
    bytes[3] = 'A';
    bytes[4] = 0;
    bytes[5] = '\n';
    const score_record r = decode_score_record(bytes);
    EXPECT_EQ(r.score, 540);
    // The count of 3 is needed because the literal holds a zero byte; without it the string would
    // end after the A. A name is bounded by its length byte and not by a terminator.
    EXPECT_EQ(r.name, std::string("A\0\n", 3));

    // Storing 300 straight into one byte would wrap to 44. The length has to be capped at 255
    // before it is stored, and the characters cut to match.
    const record_bytes cut = encode_score_record({1, std::string(300, 'q')});
    EXPECT_EQ(cut[2], 255);
    EXPECT_EQ(decode_score_record(cut).name, std::string(255, 'q'));
}

TEST(default_table, nine_scientists_of_ten_characters_and_one_of_twelve_from_900_down_to_540) {
    const high_score_table table = default_high_score_table();
    for (int k = 0; k < high_score_entries; ++k) {
        const auto& r = table[static_cast<std::size_t>(k)];
        // Steps of 40 from 900: index 1 has 860, index 8 has 580 and index 9 has 540. Other tests
        // here rely on these values when they pick a score that ties or just gets in.
        EXPECT_EQ(r.score, 900 - 40 * k);
        EXPECT_EQ(r.name.size(), k < 9 ? 10u : 12u) << r.name;
        // Padding stands at the end of a name, as in "Newton    ", so a space in front would mean
        // the name was aligned the wrong way.
        EXPECT_NE(r.name.front(), ' ') << r.name;
    }
    EXPECT_NE(table[9].name.back(), ' ') << "the character of fiction fills all twelve characters";
}

TEST(table_check, only_a_table_a_game_could_have_written_passes) {
    // Each case starts from the default table, lets spoil change its bytes in place, and compares
    // the whole message, so the wording and the numbers in it are part of what is tested.
    struct table_case {
        const char* what;
        std::function<void(table_bytes&)> spoil;
        const char* problem;  // empty: a table
    };
    // Entries count from 1 here, as they do in the messages, hence the minus one: entry 3 starts
    // at byte 2 * 258 = 516. The whole record is overwritten, so nothing of the old name stays
    // behind.
    const auto put = [](table_bytes& bytes, int entry, int score, const std::string& name) {
        const record_bytes record = encode_score_record({static_cast<std::uint16_t>(score), name});
        std::copy(record.begin(), record.end(), bytes.begin() + (entry - 1) * score_record_size);
    };
    // Several rows sit on either side of a limit: 980 points pass and 981 do not, 23 characters
    // pass and 24 do not, code 250 (0xFA) passes and 251 does not. Equal scores in neighbouring
    // entries pass, so the order check may object only to a strictly higher score below a lower
    // one.
    const table_case cases[] = {
        {"the defaults", [](table_bytes&) {}, ""},
        {"a game's best and longest", [&](table_bytes& b) { put(b, 1, 980, std::string(23, '\xFA')); }, ""},
        {"ties keep their order", [&](table_bytes& b) { put(b, 2, 900, "Ada"); }, ""},
        {"one byte short", [](table_bytes& b) { b.pop_back(); }, "it has 2579 bytes, a table has 2580"},
        {"one byte over", [](table_bytes& b) { b.push_back(0); }, "it has 2581 bytes, a table has 2580"},
        {"an empty name", [&](table_bytes& b) { put(b, 3, 820, ""); }, "entry 3 has a name of 0 characters"},
        {"a name of 24", [&](table_bytes& b) { put(b, 4, 780, std::string(24, 'x')); },
         "entry 4 has a name of 24 characters"},
        {"a control code", [&](table_bytes& b) { put(b, 5, 740, "A\x07"); },
         "entry 5 has a character no name can have (code 7)"},
        {"code 251", [&](table_bytes& b) { put(b, 5, 740, "\xFB"); },
         "entry 5 has a character no name can have (code 251)"},
        {"981 points", [&](table_bytes& b) { put(b, 1, 981, "Max"); },
         "entry 1 has 981 points, more than a game gives"},
        {"out of order",
         [&](table_bytes& b) {
             // Entry 8 has 620, so 540 in entry 9 is still in order and the 541 below it is the
             // single fault. Had entry 9 kept its 580, entry 10 with 541 would have been fine.
             put(b, 10, 541, "Low");
             put(b, 9, 540, "Lower");
         },
         "entry 10 is better than the one above it"},
    };
    for (const auto& c : cases) {
        // Encoded afresh for each case, because spoil alters the bytes and one case must not carry
        // over into the next.
        table_bytes bytes = encode_high_score_table(default_high_score_table());
        c.spoil(bytes);
        EXPECT_EQ(table_file_problem(bytes), c.problem) << c.what;
    }
    // 2580 bytes of noise are no table.
    table_bytes noise(high_score_file_size);
    // A fixed seed gives the same noise on each run, so a failure can be repeated. The product
    // wraps modulo 2 to the 32nd, which is well defined for unsigned numbers, and the top eight
    // bits are kept: the first seed becomes 134775814, whose top byte is 8.
    std::uint32_t seed = 1;
    for (auto& b : noise) b = static_cast<std::uint8_t>((seed = seed * 134775813u + 1u) >> 24);
    EXPECT_NE(table_file_problem(noise), "");
}

TEST(table_merge, a_record_goes_above_the_first_strictly_lower_score_and_the_last_drops) {
    high_score_table table = default_high_score_table();  // 900, 860, ... 540
    // 540 equals the last entry and beats nobody, so there is no strictly lower score to go above.
    // The merge reports false and the names stay as they were.
    EXPECT_FALSE(merge_player(table, "Tied last", 540));
    EXPECT_EQ(names_of(table), names_of(default_high_score_table()));
    // 860 ties with index 1 and first beats the 820 at index 2, so it lands there, behind the
    // player who had the score earlier. The entries below move down one: the name from index 8 is
    // now at index 9, and the former last one is gone.
    EXPECT_TRUE(merge_player(table, "Tied second", 860));
    EXPECT_EQ(table[1].name, "Gauss     ");
    EXPECT_EQ(table[2].name, "Tied second");
    EXPECT_EQ(table[9].name, "Descartes ");
    // 980 beats even the first entry, so insertion at index 0 has to work as well and push the old
    // leader to index 1.
    EXPECT_TRUE(merge_player(table, "Best", 980));
    EXPECT_EQ(table[0].name, "Best");
    EXPECT_EQ(table[1].name, "Newton    ");
}

TEST_F(high_score_file, a_saved_default_file_is_2580_bytes_laid_out_record_by_record) {
    // There is no file in the folder yet, so this save also shows that one is created. The later
    // steps need its bytes, hence ASSERT.
    ASSERT_EQ(save_high_score_table(default_high_score_table()), file_outcome::ok);
    const auto bytes = file_bytes();
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 2580u);
    EXPECT_EQ(byte_at(*bytes, 0), 0x84);
    EXPECT_EQ(byte_at(*bytes, 1), 0x03);
    const high_score_table defaults = default_high_score_table();
    for (std::size_t k = 0; k < 10; ++k) {
        // 258 is two score bytes, one length byte and room for 255 characters. Record k starts at
        // k * 258, so the tenth begins at 2322 and ends with the file at 2580.
        const std::size_t at = k * 258;
        // The shift binds tighter than the bitwise or, and the bytes are widened to int before it,
        // so the high byte is not lost: 0x84 | 0x03 << 8 is 900.
        EXPECT_EQ(byte_at(*bytes, at) | byte_at(*bytes, at + 1) << 8, 900 - 40 * static_cast<int>(k));
        EXPECT_EQ(byte_at(*bytes, at + 2), defaults[k].name.size());
        EXPECT_EQ(bytes->substr(at + 3, defaults[k].name.size()), defaults[k].name);
        for (std::size_t i = at + 3 + defaults[k].name.size(); i < at + 258; ++i) ASSERT_EQ(byte_at(*bytes, i), 0);
    }
    // Nothing but the file is left in the folder.
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"pfile.dat"});

    // Starts out blank, so the names compared below can have come only from the file.
    high_score_table back{};
    ASSERT_EQ(load_high_score_table(back), file_outcome::ok);
    EXPECT_EQ(names_of(back), names_of(defaults));
}

TEST_F(high_score_file, files_of_every_length_are_read_up_to_the_tenth_record) {
    const std::string ten = file_of(default_high_score_table());
    // Two ways of reading are held against each other: record by record through a reader, which
    // counts what it got, and the whole table at once. The merge is stricter than both, hence its
    // own column.
    struct length_case {
        std::string bytes;
        int records_read;  // before the outcome below
        file_outcome outcome;
        file_outcome merged;  // only a whole table is merged and saved
    };
    // The 2579-byte file lacks just one zero of padding, and every name in it is complete; its
    // tenth record still fails, because a record counts only when all 258 bytes are there.
    const length_case cases[] = {
        {ten, 10, file_outcome::ok, file_outcome::ok},
        {ten.substr(0, 2579), 9, file_outcome::too_short, file_outcome::too_short},  // fails at the tenth record
        {ten.substr(0, 258), 1, file_outcome::too_short, file_outcome::too_short},
        {"", 0, file_outcome::too_short, file_outcome::too_short},
        // The rest is ignored when the file is read, but a longer file is no table to save over.
        {ten + ten.substr(0, 258) + "junk", 10, file_outcome::ok, file_outcome::refused},
    };
    for (const auto& c : cases) {
        write_file(c.bytes);
        // A new reader for each file, since it carries the count of records read, and that count
        // must start from zero.
        high_score_reader reader;
        ASSERT_EQ(open_high_score_file(reader), file_outcome::ok);
        score_record r;
        file_outcome last = file_outcome::ok;
        // Stops at the first failure or after ten records, so the reader is never asked for an
        // eleventh and the surplus in the longest file plays no part in the outcome.
        for (int k = 1; k <= 10 && last == file_outcome::ok; ++k) last = read_score_record(reader, r);
        EXPECT_EQ(reader.records_read, c.records_read) << c.bytes.size();
        EXPECT_EQ(last, c.outcome) << c.bytes.size();

        high_score_table table{};
        EXPECT_EQ(load_high_score_table(table), c.outcome) << c.bytes.size();
        // The callback always asks for a save and changes nothing, so whatever stops the save must
        // be the state of the file.
        EXPECT_EQ(update_high_score_table([](high_score_table&, bool) { return true; }), c.merged);
        if (c.merged != file_outcome::ok) {
            EXPECT_EQ(file_bytes(), c.bytes) << "a file that is no whole table is left as it is";
        }
    }

    // With the file gone, loading must report missing. That is a different outcome from an empty
    // file, which opens and is then too short.
    std::filesystem::remove(high_score_file_name);
    high_score_table table{};
    EXPECT_EQ(load_high_score_table(table), file_outcome::missing);
    EXPECT_EQ(file_error_number(load_high_score_table(table)), error_file_not_found);
}

TEST_F(high_score_file, the_merge_sees_the_file_and_saves_only_when_it_says_so) {
    high_score_table crafted = default_high_score_table();
    crafted[0] = {980, "Abcdefghijklmnopqrstuvw"};
    write_file(file_of(crafted));
    // Taken before either update, so that a save which puts a new file in place of the old one
    // would show up if it lost the permissions.
    const auto mode_before = std::filesystem::status(high_score_file_name).permissions();

    // Starts as the opposite of what is expected, so the check below also proves that the callback
    // ran.
    bool saw_missing = true;
    std::string seen;
    EXPECT_EQ(update_high_score_table([&](high_score_table& t, bool missing) {
                  saw_missing = missing;
                  seen = t[0].name;
                  // This change must get no further than the table in memory: the callback returns
                  // false, and the bytes on disk are compared with the original afterwards.
                  t[9] = {1, "changed"};
                  return false;
              }),
              file_outcome::ok);
    EXPECT_FALSE(saw_missing);
    EXPECT_EQ(seen, "Abcdefghijklmnopqrstuvw");
    EXPECT_EQ(file_bytes(), file_of(crafted)) << "not saved: untouched";

    EXPECT_EQ(update_high_score_table([](high_score_table& t, bool) {
                  // 541 is one point above the default last score. The first entry is left alone,
                  // and the comparison below then shows that the crafted record survived the round
                  // trip through the merge.
                  t[9] = {541, "New"};
                  return true;
              }),
              file_outcome::ok);
    high_score_table expected = crafted;
    expected[9] = {541, "New"};
    EXPECT_EQ(file_bytes(), file_of(expected));
    EXPECT_EQ(std::filesystem::status(high_score_file_name).permissions(), mode_before) << "the file keeps its mode";
}

TEST_F(high_score_file, without_a_file_the_merge_starts_from_the_defaults_and_creates_it_only_on_request) {
    // False to begin with, so only a call that reports the file as missing can turn it true.
    bool saw_missing = false;
    EXPECT_EQ(update_high_score_table([&](high_score_table& t, bool missing) {
                  saw_missing = missing;
                  EXPECT_EQ(names_of(t), names_of(default_high_score_table()));
                  return false;
              }),
              file_outcome::ok);
    EXPECT_TRUE(saw_missing);
    EXPECT_TRUE(folder_entries().empty()) << "not asked to save: still no file";

    EXPECT_EQ(update_high_score_table([](high_score_table& t, bool) {
                  // Just the score changes. The comparison with the whole expected file shows that
                  // the other entries were written from the defaults, although there was no file
                  // to read them from.
                  t[0].score = 901;
                  return true;
              }),
              file_outcome::ok);
    high_score_table expected = default_high_score_table();
    expected[0].score = 901;
    EXPECT_EQ(file_bytes(), file_of(expected));
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"pfile.dat"});
}

TEST_F(high_score_file, a_save_that_cannot_write_leaves_the_old_file_and_no_temporary_behind) {
    high_score_table old_table = default_high_score_table();
    old_table[0] = {970, "Old"};
    const std::string old_bytes = file_of(old_table);

    // The preparation runs in a child process because dropping root, ignoring a signal and
    // lowering a limit would otherwise stay in force for the rest of the test program.
    struct failure_case {
        const char* what;
        std::function<bool()> prepare;  // in the child, before the save
        int error_number;
    };
    const failure_case cases[] = {
        {"read-only folder and file",
         [this] {
             // Both modes are set before root is dropped, while the process may still change them.
             // Dropping root matters because root is not held back by permission bits, and the
             // save would then succeed.
             std::filesystem::permissions(high_score_file_name,
                                          std::filesystem::perms::owner_read | std::filesystem::perms::others_read);
             std::filesystem::permissions(
                 folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                             std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
             return drop_root();
         },
         error_access_denied},
        {"read-only file",
         [this] {
             // An open folder would allow a new file to be moved over the old one. The save must
             // fail all the same, since the table itself is write-protected.
             std::filesystem::permissions(folder, std::filesystem::perms::all);
             std::filesystem::permissions(high_score_file_name,
                                          std::filesystem::perms::owner_read | std::filesystem::perms::others_read);
             return drop_root();
         },
         error_access_denied},
        {"disk full",
         [] {
             // Going past the size limit raises SIGXFSZ, which by default ends the process.
             // Ignored, it lets the write return an error that the save can handle.
             std::signal(SIGXFSZ, SIG_IGN);
             const rlimit limit{1000, 1000};  // the write stops part-way, as on a full disk
             return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
         },
         error_disk_write},
    };
    for (const auto& c : cases) {
        // Permission changes made in the child are on disk and outlive it. The first case leaves
        // the folder read-only, so it has to be opened again before the file can be removed and
        // rewritten.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        std::filesystem::remove(high_score_file_name);
        write_file(old_bytes);
        const int code = exit_code_of_child([&] {
            // 97 says the case could not be set up and 96 that the save ended some other way;
            // neither is an expected error number, so the exit code alone tells what went wrong.
            if (!c.prepare()) return 97;
            const store_result result = save_high_score_table(default_high_score_table());
            if (result.outcome != file_outcome::write_failed) return 96;
            return file_error_number(result);
        });
        EXPECT_EQ(code, c.error_number) << c.what;
        // Opened again before the folder is looked at, so the checks do not depend on the modes
        // the case has set.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        EXPECT_EQ(file_bytes(), old_bytes) << c.what;
        EXPECT_EQ(folder_entries(), std::vector<std::string>{"pfile.dat"}) << c.what;
    }
}

TEST(file_errors, outcomes_map_to_run_time_error_numbers) {
    struct error_case {
        file_outcome outcome;
        store_fault fault;
        int number;
    };
    // The number depends on the outcome as well as the fault. Not found is 2 when the table is
    // missing but 3 when a write fails, and a fault without a number of its own gives 100 for
    // reading and 101 for writing.
    const error_case cases[] = {
        {file_outcome::missing, store_fault::not_found, 2},
        {file_outcome::too_short, store_fault::none, 100},
        {file_outcome::read_failed, store_fault::other, 100},
        {file_outcome::read_failed, store_fault::access_denied, 5},
        {file_outcome::read_failed, store_fault::path_not_found, 3},
        {file_outcome::write_failed, store_fault::access_denied, 5},
        {file_outcome::write_failed, store_fault::not_found, 3},
        {file_outcome::write_failed, store_fault::no_space, 101},
        {file_outcome::write_failed, store_fault::other, 101},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file_error_number({c.outcome, c.fault, {}}), c.number)
            << static_cast<int>(c.outcome) << " " << static_cast<int>(c.fault);
    fake_device dev;
    // The message carries the system's reason word for word after the file name and the action;
    // the error number does not appear in it.
    EXPECT_EQ(describe_file_failure({file_outcome::write_failed, store_fault::no_space, "No space left on device"}),
              "pfile.dat: cannot write: No space left on device");
}

TEST_F(high_score_file, a_write_protected_file_is_still_merged_when_nothing_enters_it) {
    const std::string old_bytes = file_of(default_high_score_table());
    write_file(old_bytes);
    // Opening the folder to all leaves the mode of the file as the one thing in the way.
    std::filesystem::permissions(folder, std::filesystem::perms::all);
    std::filesystem::permissions(high_score_file_name,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::others_read);
    const int code = exit_code_of_child([] {
        if (!drop_root()) return 97;
        std::uint16_t best = 0;
        // The callback declines the save, so reading is enough and the update must succeed without
        // write permission. best starts at 0 and turns 900 only if the table was really read.
        const store_result read_only = update_high_score_table([&](high_score_table& t, bool) {
            best = t[0].score;
            return false;
        });
        const store_result must_write = update_high_score_table([](high_score_table&, bool) { return true; });
        // A failed EXPECT in the child would not reach the parent's test result, so the findings
        // travel as exit codes: 10 for the reading update, 20 for the writing one, otherwise the
        // error number.
        if (read_only != file_outcome::ok || best != 900) return 10;
        if (must_write != file_outcome::write_failed) return 20;
        return file_error_number(must_write);
    });
    EXPECT_EQ(code, error_access_denied);
    EXPECT_EQ(file_bytes(), old_bytes);
}

TEST_F(high_score_file, a_linked_file_is_changed_where_the_link_leads_and_the_link_stays) {
    namespace fs = std::filesystem;
    high_score_table shared = default_high_score_table();
    shared[0] = {950, "Shared"};
    struct link_case {
        const char* target;  // what pfile.dat links to, from the test's folder
        bool target_exists;
        file_outcome saved;
    };
    // The link lies in the test's folder, so a relative target means the same path to the link and
    // to the test's own file calls.
    const link_case cases[] = {
        {"class/pfile.dat", true, file_outcome::ok},  // one table for several folders
        // A link that leads nowhere is refused: nothing is made where it points.
        {"class/scores.dat", false, file_outcome::refused},
        {"gone/pfile.dat", false, file_outcome::refused},  // a folder that is not there
        {"pfile.dat", false, file_outcome::refused},       // a link to itself leads to no file
    };
    for (const link_case& c : cases) {
        SCOPED_TRACE(c.target);
        // Removing pfile.dat takes away the link and not what it leads to, so the folder is
        // cleared separately. Both must be gone before the next link can be made.
        fs::remove_all("class");
        fs::remove("pfile.dat");
        fs::create_directory("class");
        if (c.target_exists) write_file(file_of(shared), c.target);
        // Making a symbolic link does not check its target, so the dangling links and the one to
        // itself are created without error.
        fs::create_symlink(c.target, "pfile.dat");

        ::alarm(10);  // a save that goes round in circles ends the test program
        const store_result outcome = update_high_score_table([](high_score_table& t, bool) {
            t[1] = {930, "Ada"};
            return true;
        });
        ::alarm(0);

        EXPECT_EQ(outcome, c.saved);
        // ASSERT, because read_symlink below throws when the path is no longer a link.
        ASSERT_TRUE(fs::is_symlink("pfile.dat")) << "the link was replaced by a file of its own";
        EXPECT_EQ(fs::read_symlink("pfile.dat"), c.target);
        if (c.saved != file_outcome::ok) {
            EXPECT_TRUE(fs::is_empty("class")) << "nothing was made where the link points";
            continue;
        }
        // The merge must have started from the table behind the link: the expected file keeps its
        // 950 at the top and differs in the second entry alone.
        high_score_table expected = c.target_exists ? shared : default_high_score_table();
        expected[1] = {930, "Ada"};
        EXPECT_EQ(file_bytes(c.target), file_of(expected));
        EXPECT_EQ(file_bytes(), file_of(expected)) << "read back through the link";
        std::vector<std::string> beside;
        for (const auto& e : fs::directory_iterator("class")) beside.push_back(e.path().filename().string());
        // The list must hold the table and nothing else, so a temporary left in the link's target
        // folder would show.
        EXPECT_EQ(beside, std::vector<std::string>{fs::path(c.target).filename().string()}) << "no temporary left";
    }
}
