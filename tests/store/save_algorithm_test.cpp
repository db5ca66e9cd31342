// The table's save over scripted file calls: what a crash of the machine or
// a killed program would leave after every single call, a replacement by
// another program between the open and the lock, and every write failing in
// turn.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "platform/common/file_table_store.h"
#include "tests/store/scripted_calls.h"

namespace {

using kit::file_outcome;
using kit::found_table;
using kit::table_bytes;
using kit::table_change;
using kit::table_state;

const std::string table = "pfile.dat";

table_bytes filled(std::size_t size, std::uint8_t value) { return table_bytes(size, value); }

// The store over scripted calls, which the test keeps a hand on.
struct scripted_store {
    // Not owned: the store holds the calls, so this pointer is good only as long as `store` lives.
    scripted_calls* os;
    std::unique_ptr<file_table_store> store;
    scripted_store() {
        auto calls = std::make_unique<scripted_calls>();
        // Taken before the move below, which leaves `calls` empty.
        os = calls.get();
        store = std::make_unique<file_table_store>(std::move(calls), table);
    }
};

// The bytes are captured by value, so a temporary such as filled(2580, 2) can be passed and the
// change still has them when the store asks for it. What the store found is ignored.
auto replace_with(const table_bytes& bytes) {
    return [bytes](const std::optional<found_table>&) { return table_change::replace(bytes); };
}

// How a save goes: through a temporary file renamed over the table, or
// written into the table itself.
struct save_path {
    const char* name;
    bool in_place;
};
constexpr save_path both_paths[] = {{"renamed", false}, {"in place", true}};

TEST(save_algorithm, after_every_call_a_crash_leaves_the_old_table_or_the_new_and_after_the_save_the_new) {
    // Each table is one value repeated, so any mixture of the two, or a shortened or empty file,
    // equals neither.
    const table_bytes old_table = filled(2580, 1), new_table = filled(2580, 2);
    for (const save_path& path : both_paths) {
        SCOPED_TRACE(path.name);
        scripted_store s;
        s.os->temporaries_in_place = path.in_place;
        s.os->put_file(table, old_table);
        std::vector<std::string> torn;
        // The hook runs after a call has taken effect and been logged, so each look is at the
        // state the call left behind.
        s.os->after_call = [&](const std::string& call) {
            // After a rename and before the folder's flush the two views differ: the disk's names
            // still lead to the old file, the program's names to the new one. Had the new file not
            // been flushed by then, its bytes on the disk would be empty and the call would land
            // in `torn`.
            for (bool folder_as_seen : {false, true}) {
                const auto left = s.os->after_crash(table, folder_as_seen);
                if (left != old_table && left != new_table) torn.push_back(call);
            }
        };
        const kit::store_result result = s.store->update(replace_with(new_table));
        ASSERT_TRUE(result.ok()) << result.reason;
        EXPECT_EQ(result.table, table_state::replaced);
        EXPECT_EQ(torn, std::vector<std::string>{}) << "a crash after these calls leaves neither table";
        // Looks through the disk's names, so a rename whose folder was never flushed would still
        // show the old table here.
        EXPECT_EQ(s.os->after_crash(table, false), new_table) << "a crash once the save is done keeps it";
        if (!path.in_place) {
            // The order that gives this: flushed, renamed, the folder flushed.
            EXPECT_LT(s.os->position_of("flush tmp1"), s.os->position_of("replace tmp1"));
            // A folder flush missing from the log has position -1, which fails here as well.
            EXPECT_GT(s.os->position_of("flush_folder"), s.os->position_of("replace tmp1"));
        }
    }
}

TEST(save_algorithm, the_first_table_is_flushed_before_it_takes_the_free_name) {
    scripted_store s;
    const table_bytes first = filled(2580, 3);
    std::vector<std::string> torn;
    s.os->after_call = [&](const std::string& call) {
        for (bool folder_as_seen : {false, true}) {
            // No file at all is a proper state here, since there was no table before the save;
            // only a file with other bytes counts as torn.
            const auto left = s.os->after_crash(table, folder_as_seen);
            if (left && left != first) torn.push_back(call);
        }
    };
    const kit::store_result result = s.store->update(replace_with(first));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(torn, std::vector<std::string>{});
    EXPECT_EQ(s.os->after_crash(table, false), first);
}

TEST(save_algorithm, a_table_replaced_between_the_open_and_the_lock_makes_the_merge_start_again) {
    // Another program's save puts its table under the name just after this
    // one opened the old file: the lock is then on a file that is no longer
    // the table, and merging into it would lose the other program's entry.
    scripted_store s;
    s.os->put_file(table, table_bytes{'a'});
    bool replaced = false;
    s.os->after_call = [&](const std::string& call) {
        // The handle already points to the old node when this runs, so giving the name a new node
        // makes same_file answer no. The flag limits this to the first open; without it every new
        // attempt would find its file replaced again.
        if (call == "open_table" && !replaced) {
            replaced = true;
            auto theirs = std::make_shared<scripted_calls::node>();
            theirs->bytes = theirs->flushed = table_bytes{'a', 'b'};
            s.os->names[table] = theirs;
        }
    };
    std::vector<table_bytes> asked;
    const kit::store_result result = s.store->update([&](const std::optional<found_table>& current) {
        // A table exists throughout this test, so `current` is used without a check. Each run of
        // the merge is recorded, which shows a run on the stale {'a'} even if a later one put it
        // right.
        asked.push_back(current->bytes);
        table_bytes merged = current->bytes;
        merged.push_back('c');
        return table_change::replace(merged);
    });
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(s.os->seen(table), (table_bytes{'a', 'b', 'c'})) << "both entries are in the table";
    EXPECT_EQ(asked, std::vector<table_bytes>{table_bytes({'a', 'b'})})
        << "the merge ran on the table, not the stale file";
    // One open got the stale file, the second the table that was then merged.
    EXPECT_EQ(s.os->calls_of("open_table"), 2);
}

TEST(save_algorithm, whichever_write_fails_the_old_table_stays_and_the_result_says_so) {
    const table_bytes old_table = filled(2580, 1), new_table = filled(2580, 2);
    for (const save_path& path : both_paths) {
        // Fails the first writing call, then the second, and so on, until a save meets no failure.
        // The number of writing calls need not be known, so a new step in the save is covered
        // without a change here.
        for (int step = 1;; ++step) {
            SCOPED_TRACE(std::string(path.name) + ", write step " + std::to_string(step));
            // A fresh store for each step, because the count of writing calls runs on for as long
            // as the scripted calls live.
            scripted_store s;
            s.os->temporaries_in_place = path.in_place;
            // Just this one call fails; those after it work, so a save that has to put old bytes
            // back is able to.
            s.os->failing_step = step;
            s.os->put_file(table, old_table);
            kit::update_request request;
            request.record_line = "a game\n";
            const kit::store_result result = s.store->update(replace_with(new_table), request);
            if (result.ok() && result.record_written) break;  // past the last write
            // The table is saved before its record line is written, so a failing record leaves a
            // good save and only its own reason.
            if (result.ok()) {
                // The record's own write was the one that failed.
                EXPECT_EQ(s.os->seen(table), new_table);
                EXPECT_FALSE(result.record_failure.empty());
                continue;
            }
            EXPECT_EQ(result.outcome, file_outcome::write_failed);
            EXPECT_EQ(result.table, table_state::as_before);
            EXPECT_EQ(s.os->seen(table), old_table);
            EXPECT_EQ(s.os->after_crash(table, false), old_table);
            EXPECT_EQ(s.os->after_crash(table, true), old_table);
            EXPECT_FALSE(result.record_written) << "no record of a game whose save failed";
            // Ends the test if saves are still failing at step 50, where the loop would otherwise
            // have no end.
            ASSERT_LT(step, 50);
        }
    }
}

TEST(save_algorithm, a_write_in_place_whose_flush_fails_puts_the_old_bytes_back_or_says_the_new_may_be_there) {
    const table_bytes old_table = filled(2580, 1), new_table = filled(2580, 2);
    struct case_ {
        bool put_back_fails;
        table_state state;
    };
    // With the put-back working, the first flush fails, the old bytes go back and the second flush
    // succeeds: the table is as before. When every flush fails, the old bytes cannot be confirmed
    // on the disk either, so the state is uncertain.
    for (const case_& c : {case_{false, table_state::as_before}, case_{true, table_state::uncertain}}) {
        SCOPED_TRACE(c.put_back_fails ? "the put-back fails too" : "the put-back works");
        scripted_store s;
        s.os->temporaries_in_place = true;
        s.os->put_file(table, old_table);
        s.os->failing_call = "flush";
        s.os->failing_at = 1;
        s.os->keeps_failing = c.put_back_fails;
        const kit::store_result result = s.store->update(replace_with(new_table));
        EXPECT_EQ(result.outcome, file_outcome::write_failed);
        EXPECT_EQ(result.table, c.state);
        if (!c.put_back_fails) {
            EXPECT_EQ(s.os->seen(table), old_table);
            EXPECT_EQ(s.os->after_crash(table, false), old_table) << "the old bytes were flushed again";
        }
    }
}

TEST(save_algorithm, a_longer_file_written_in_place_is_cut_first_so_that_a_kill_leaves_old_records_or_new) {
    // A file of 5000 bytes: the old table's ten records, then bytes that are
    // no part of it. A program killed between two calls leaves what the
    // program saw then.
    table_bytes old_file = filled(2580, 1);
    // Bytes 2580 to 4999 become 9, a value found in neither table, so a leftover tail shows up.
    old_file.resize(5000, 9);
    // The state between the cut and the write. Writing first would leave 2580 new bytes followed
    // by 2420 nines, which is none of the three allowed states.
    const table_bytes old_records(old_file.begin(), old_file.begin() + 2580), new_table = filled(2580, 2);
    scripted_store s;
    s.os->temporaries_in_place = true;
    s.os->put_file(table, old_file);
    std::set<std::string> mixed;
    s.os->after_call = [&](const std::string& call) {
        // What the program sees, not what the disk has: a killed program loses no writes already
        // made, flushed or not.
        const auto left = s.os->seen(table);
        if (left != old_file && left != old_records && left != new_table) mixed.insert(call);
    };
    kit::update_request request;
    // replace_with ignores what it is given, so this change does not depend on the old bytes
    // having been read.
    request.read_first = false;
    ASSERT_TRUE(s.store->update(replace_with(new_table), request).ok());
    EXPECT_EQ(mixed, std::set<std::string>{}) << "killed after these calls, the file is neither";
    EXPECT_EQ(s.os->seen(table), new_table);
}

TEST(save_algorithm, the_record_line_follows_a_change_made_or_a_table_left_alone_and_nothing_else) {
    struct case_ {
        const char* what;
        table_change change;
        bool busy;
        bool written;
    };
    const case_ cases[] = {
        {"a new entry", table_change::replace(filled(2580, 2)), false, true},
        {"no new entry", table_change::keep(), false, true},
        {"no table in the file", table_change::reject(file_outcome::refused, "it has 5000 bytes"), false, false},
        {"the table busy", table_change::keep(), true, false},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.what);
        scripted_store s;
        s.os->put_file(table, filled(2580, 1));
        // Every attempt at the lock gets this answer. The scripted pause does nothing, so waiting
        // for the lock takes no real time.
        if (c.busy) s.os->lock_answer = table_files::lock_kind::busy;
        kit::update_request request;
        request.record_line = "line\n";
        request.record_header = "header\n";
        const kit::store_result result =
            s.store->update([&](const std::optional<found_table>&) { return c.change; }, request);
        EXPECT_EQ(result.record_written, c.written);
        // The record's name is the table's with the ending changed to .csv. Opening the record
        // creates the file, so no file here means that it was never opened; a new one gets the
        // header before the line.
        EXPECT_EQ(s.os->seen("pfile.csv"), c.written
                                               ? std::optional<table_bytes>(table_bytes{'h', 'e', 'a', 'd', 'e', 'r',
                                                                                        '\n', 'l', 'i', 'n', 'e', '\n'})
                                               : std::nullopt);
    }
    // A record the system will not open is said, not lost without a word.
    scripted_store s;
    // Set by name, because opening the record is not among the calls that failing_step counts.
    s.os->failing_call = "open_record";
    s.os->failing_at = 1;
    kit::update_request request;
    request.record_line = "line\n";
    const kit::store_result result = s.store->update(replace_with(filled(2580, 2)), request);
    EXPECT_TRUE(result.ok());
    EXPECT_FALSE(result.record_written);
    EXPECT_EQ(result.record_failure, "Permission denied");
}

table_bytes bytes_of(const std::string& text) { return table_bytes(text.begin(), text.end()); }

TEST(save_algorithm, a_record_line_cut_short_is_ended_before_the_next_and_every_append_is_on_the_disk) {
    // A new record: its header and line flushed, and its name in the folder
    // as the disk has it.
    {
        scripted_store s;
        s.os->put_file(table, filled(2580, 1));
        const kit::store_result result = s.store->append_record("line\n", "header\n");
        EXPECT_TRUE(result.record_written);
        EXPECT_EQ(s.os->after_crash("pfile.csv", false), bytes_of("header\nline\n"));
    }
    // A line that a kill or a full disk cut: the next one starts on a line of its own.
    {
        scripted_store s;
        s.os->put_file(table, filled(2580, 1));
        s.os->put_file("pfile.csv", bytes_of("header\nfirst\nsecond, cut"));
        EXPECT_TRUE(s.store->append_record("third\n", "header\n").record_written);
        EXPECT_EQ(s.os->after_crash("pfile.csv", false), bytes_of("header\nfirst\nsecond, cut\nthird\n"));
    }
    // A write that the disk stops part-way leaves nothing of itself; the line
    // is kept and goes whole with the next one.
    {
        scripted_store s;
        s.os->put_file(table, filled(2580, 1));
        s.os->put_file("pfile.csv", bytes_of("header\nfirst\n"));
        s.os->failing_call = "write";
        s.os->failing_at = 1;
        s.os->failing_write_keeps = 3;
        const kit::store_result full = s.store->append_record("second\n", "header\n");
        EXPECT_FALSE(full.record_written);
        EXPECT_EQ(s.os->seen("pfile.csv"), bytes_of("header\nfirst\n"));
        EXPECT_TRUE(s.store->append_record("third\n", "header\n").record_written);
        EXPECT_EQ(s.os->after_crash("pfile.csv", false), bytes_of("header\nfirst\nsecond\nthird\n"));
    }
}

TEST(save_algorithm, the_old_table_is_kept_as_tilde_and_dated_the_newest_seven_stay_and_one_copy_is_enough) {
    scripted_store s;
    s.os->put_file(table, filled(2580, 0));
    kit::update_request request;
    request.keep_old = true;
    for (int day = 1; day <= 9; ++day) {
        request.backup_stamp = "2026-12-0" + std::to_string(day) + "-080000";
        const kit::store_result result =
            s.store->update(replace_with(filled(2580, static_cast<std::uint8_t>(day))), request);
        ASSERT_TRUE(result.ok()) << result.reason;
        EXPECT_TRUE(result.kept_old);
        EXPECT_EQ(result.kept_as, "pfile.dat.2026-12-0" + std::to_string(day) + "-080000~");
    }
    EXPECT_EQ(s.os->seen("pfile.dat~"), filled(2580, 8));
    std::vector<std::string> dated;
    for (const auto& [name, file] : s.os->names)
        if (name.size() > 12 && name.back() == '~' && name != "pfile.dat~") dated.push_back(name);
    ASSERT_EQ(dated.size(), 7u);
    EXPECT_EQ(dated.front(), "pfile.dat.2026-12-03-080000~");
    EXPECT_EQ(s.os->seen("pfile.dat.2026-12-05-080000~"), filled(2580, 4));

    // The "~" copy cannot be replaced (another account's, in a sticky
    // folder): the dated copy is enough, and the result names it.
    s.os->failing_call = "replace";
    s.os->failing_at = 1;  // the "~" one (the dated copy takes a free name)
    request.backup_stamp = "2026-12-10-080000";
    const kit::store_result kept = s.store->update(replace_with(filled(2580, 10)), request);
    ASSERT_TRUE(kept.ok()) << kept.reason;
    EXPECT_EQ(kept.kept_as, "pfile.dat.2026-12-10-080000~");
    EXPECT_EQ(s.os->seen("pfile.dat~"), filled(2580, 8)) << "the copy that could not be replaced";

    // Without a dated copy, a "~" that cannot be kept stops the change.
    scripted_store t;
    t.os->put_file(table, filled(2580, 0));
    t.os->failing_call = "replace";
    t.os->failing_at = 1;
    request.backup_stamp.clear();
    const kit::store_result stopped = t.store->update(replace_with(filled(2580, 1)), request);
    EXPECT_EQ(stopped.outcome, file_outcome::write_failed);
    EXPECT_EQ(stopped.reason, "cannot keep the old table as pfile.dat~: scripted failure");
    EXPECT_EQ(t.os->seen(table), filled(2580, 0));
}

TEST(save_algorithm, every_table_replaced_keeps_a_copy_of_its_own_and_one_from_the_future_prunes_nothing) {
    scripted_store s;
    s.os->put_file(table, filled(2580, 0));
    // Planted, or made while the clock was a year ahead.
    s.os->put_file("pfile.dat.2027-12-01-080000~", filled(2580, 99));
    kit::update_request request;
    request.keep_old = true;
    // Twelve changes within one second, then nine days of one a day.
    request.backup_stamp = "2026-11-30-080000";
    for (int n = 1; n <= 12; ++n) {
        const kit::store_result result =
            s.store->update(replace_with(filled(2580, static_cast<std::uint8_t>(n))), request);
        ASSERT_TRUE(result.ok()) << result.reason;
        EXPECT_EQ(result.kept_as, "pfile.dat.2026-11-30-080000" + (n > 1 ? "-" + std::to_string(n) : "") + "~");
    }
    // The newest seven of them stay, each with the table it replaced.
    for (int n = 6; n <= 12; ++n)
        EXPECT_EQ(s.os->seen("pfile.dat.2026-11-30-080000-" + std::to_string(n) + "~"),
                  filled(2580, static_cast<std::uint8_t>(n - 1)));
    EXPECT_EQ(s.os->seen("pfile.dat.2026-11-30-080000-5~"), std::nullopt);
    for (int day = 1; day <= 9; ++day) {
        request.backup_stamp = "2026-12-0" + std::to_string(day) + "-080000";
        ASSERT_TRUE(s.store->update(replace_with(filled(2580, static_cast<std::uint8_t>(20 + day))), request).ok());
    }
    // The newest seven in time stay; the one from the future stays too, and took no real one's place.
    std::vector<std::string> dated;
    for (const auto& [name, file] : s.os->names)
        if (name.size() > 12 && name.back() == '~' && name != "pfile.dat~") dated.push_back(name);
    ASSERT_EQ(dated.size(), 8u);
    EXPECT_EQ(dated.front(), "pfile.dat.2026-12-03-080000~");
    EXPECT_EQ(dated.back(), "pfile.dat.2027-12-01-080000~");
    EXPECT_EQ(s.os->seen("pfile.dat.2027-12-01-080000~"), filled(2580, 99));
}

// A writer that stopped between its read and its write (a pupil's tutor
// stopped inside its save, which others went past): the table it finds
// changed just before it writes makes it start again on what is there, for
// a held lock as for one whose holder is stopped.
TEST(save_algorithm, a_table_changed_between_the_read_and_the_write_makes_the_change_start_again) {
    for (const table_files::lock_kind lock : {table_files::lock_kind::locked, table_files::lock_kind::stalled}) {
        for (const save_path& path : both_paths) {
            SCOPED_TRACE(path.name);
            scripted_store s;
            s.os->temporaries_in_place = path.in_place;
            s.os->lock_answer = lock;
            s.os->put_file(table, filled(2580, 1));
            std::vector<std::uint8_t> seen;
            const kit::store_result result = s.store->update([&](const std::optional<found_table>& current) {
                seen.push_back(current->bytes[0]);
                if (seen.size() == 1) s.os->names[table]->bytes = filled(2580, 7);  // another program's save
                return table_change::replace(filled(2580, static_cast<std::uint8_t>(current->bytes[0] + 1)));
            });
            ASSERT_TRUE(result.ok()) << result.reason;
            EXPECT_EQ(seen, (std::vector<std::uint8_t>{1, 7}));
            EXPECT_EQ(s.os->seen(table), filled(2580, 8)) << "the other program's save is not lost";
        }
    }
}

}  // namespace
