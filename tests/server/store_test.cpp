// The class store, the same cases on SQLite (a file in a temporary folder)
// and on PostgreSQL (the private cluster that ctest starts for these tests,
// its address in the file TUTOR_TEST_POSTGRES names).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "server/store/class_store.h"
#include "server/store/sql_connection.h"

using namespace server;
using enum class_store::write_result;

namespace {

// The file holds two lines: a folder, then the address, so the first is read just to reach the
// second. An unset variable, a file that cannot be opened and a file of one line all give an empty
// string, which SetUp turns into a failure of the case.
std::string postgres_address() {
    const char* file = std::getenv("TUTOR_TEST_POSTGRES");
    if (!file) return {};
    std::ifstream state(file);
    std::string folder, address;
    std::getline(state, folder);
    std::getline(state, address);
    return address;
}

// The parameter is the name of the backend, and every case runs once for each. The cases work
// through store_ and reach for open_again or connect only when they need a second server or the
// raw tables. PostgreSQL rows outlive a case, so a key that is not tied to a class should be built
// from class_name_.
class store_test : public ::testing::TestWithParam<std::string> {
   protected:
    // A fatal failure here, such as a missing cluster, makes gtest skip the body of the case, so
    // no case runs with a null store_. TearDown still runs then and must cope with a store that
    // was not opened.
    void SetUp() override {
        if (GetParam() == "sqlite") {
            // The process id and the name of the case keep test processes that run side by side
            // out of each other's folders.
            folder_ = std::filesystem::temp_directory_path() /
                      ("tutor-store-" + std::to_string(getpid()) + "-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
            // A process id can come round again, so a folder left by a run that was cut short is
            // cleared before the store opens in it.
            std::filesystem::remove_all(folder_);
            store_ = open_sqlite_store(folder_.string());
        } else {
            const std::string address = postgres_address();
            ASSERT_NE(address, "") << "TUTOR_TEST_POSTGRES names no cluster (ctest starts one)";
            store_ = open_postgres_store(address);
        }
        // Each case its own class, so that the cases share one PostgreSQL database.
        class_name_ =
            std::string("c") + std::to_string(getpid()) + "_" +
            std::to_string(std::hash<std::string>{}(::testing::UnitTest::GetInstance()->current_test_info()->name()) %
                           100000);
    }
    // The store is closed before its folder goes, so that no connection still holds the files. On
    // PostgreSQL folder_ is empty and nothing is removed: the classes of the case stay in the
    // database.
    void TearDown() override {
        store_.reset();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    // A store of its own on the same database, as a second server has.
    std::unique_ptr<class_store> open_again() {
        // Unlike SetUp this clears nothing first, so the new store finds what store_ has already
        // committed. Both may be open at once.
        return GetParam() == "sqlite" ? open_sqlite_store(folder_.string()) : open_postgres_store(postgres_address());
    }
    // The database itself, to look under the store.
    std::unique_ptr<sql_connection> connect() {
        // The file name must be the one the store itself uses inside its folder, or the checks
        // would look at a new, empty database.
        return GetParam() == "sqlite" ? open_sqlite_connection((folder_ / "tutor-server.sqlite").string())
                                      : open_postgres_connection(postgres_address());
    }
    // Runs on a connection of its own and so sees only what has been committed. The statement must
    // take the class id as $1 and give the number in its first column. No row or a NULL gives -1,
    // which cannot be mistaken for a count of zero.
    std::int64_t count(const std::string& statement, std::int64_t class_id) {
        auto rows = connect()->run(statement, {std::to_string(class_id)});
        return rows.empty() || !rows[0][0] ? -1 : std::stoll(*rows[0][0]);
    }
    // A game's id of this case alone: the cases share one PostgreSQL database.
    std::string game_id(const std::string& name) const { return class_name_ + "-" + name; }
    // Cases rely on the order of the default pupils: Ada is pupils()[0] and Bo is pupils()[1]. The
    // last argument of create_class is the id of the teacher who owns the class, 0 where a case
    // has no teacher. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
    // function that returns a value; after a failure the case goes on with an empty row.
    class_row make_class(std::vector<pupil_entry> pupils = {{"Ada", "abcdef"}, {"Bo", "ghjkmn"}}) {
        std::optional<class_row> made = store_->create_class(class_name_, pupils, default_class_table(), {}, 0);
        EXPECT_TRUE(made);
        return made.value_or(class_row{});
    }
    // A finished game with a fixed date and time, so that rows differ only in what a case sets.
    // line_id stays empty, which means the store keeps every copy it is sent; a case about
    // repeated lines must set one. arrived stays empty too, and name and account are the same
    // text.
    static record_row game_row(const std::string& account, int score) {
        record_row row;
        row.date = "2026-12-25";
        row.time = "10:00:00";
        row.name = account;
        row.right = 14;
        row.score = score;
        row.kind = "game";
        row.asked = 14;
        row.account = account;
        row.ended = "finished";
        return row;
    }
    // Set for SQLite only; TearDown takes an empty path to mean that there is nothing on disk to
    // remove.
    std::filesystem::path folder_;
    std::unique_ptr<class_store> store_;
    // Starts with a lower-case c followed by digits and an underscore, which the cases about upper
    // and lower case build on. It also serves as a prefix for game ids, session hashes, teacher
    // names and failure keys.
    std::string class_name_;
};

}  // namespace

TEST_P(store_test, a_class_keeps_its_pupils_and_its_name_once) {
    const class_row made = make_class();
    // The name is taken, so the second call gives no class. That the id found below is still the
    // first one shows that the refused call replaced nothing.
    EXPECT_FALSE(store_->create_class(class_name_, {}, default_class_table(), {}, 0));
    // Fatal, because the next line reads through the optional.
    ASSERT_TRUE(store_->find_class(class_name_));
    EXPECT_EQ(store_->find_class(class_name_)->id, made.id);
    const std::vector<pupil_row> pupils = store_->pupils(made.id);
    ASSERT_EQ(pupils.size(), 2u);
    EXPECT_EQ(pupils[1].name, "Bo");
    EXPECT_EQ(pupils[1].code, "ghjkmn");
    EXPECT_FALSE(store_->find_class(class_name_ + "x"));
    // A name with SQL in it is a name.
    EXPECT_FALSE(store_->find_class("x' OR '1'='1"));
}

TEST_P(store_test, the_table_is_written_only_over_the_version_read) {
    const class_row made = make_class();
    class_table table = store_->read_table(made.id);
    // The version has to be the one that came with the bytes. write_table compares it with the
    // version stored and writes only if they are equal, so two writers who both read version 1
    // cannot both succeed: the first makes it 2, and the second still offers 1.
    const std::int64_t read_as = table.version;
    merge_game(table, "Ada", 950, "Ada");
    ASSERT_EQ(store_->write_table(made.id, read_as, table, {game_row("Ada", 950)}), written);
    // A second writer that read the same version loses and writes nothing,
    // its record line neither.
    class_table stale = store_->read_table(made.id);
    EXPECT_EQ(stale.version, read_as + 1);
    // The call offers both a table and a record line under the old version. The checks that follow
    // show that neither got in: the bytes are still the first writer's and there is one record,
    // not two. A store that wrote the line before it compared versions would fail here.
    EXPECT_EQ(store_->write_table(made.id, read_as, default_class_table(), {game_row("Bo", 1)}), moved_on);
    EXPECT_EQ(store_->read_table(made.id).bytes, table.bytes);
    EXPECT_EQ(store_->read_table(made.id).accounts[0], "Ada");
    EXPECT_EQ(store_->records(made.id, std::nullopt).size(), 1u);
}

TEST_P(store_test, each_line_keeps_when_it_came_in_beside_its_own_date) {
    const class_row made = make_class();
    record_row sent = game_row("Ada", 950);
    sent.date = "2002-01-01";  // a device whose clock was reset
    sent.arrived = "2027-01-05 09:14:03";
    sent.line_id = "a1";
    // This line has the latest arrival of the three but the earliest date. It comes back first,
    // which it would not if the records were sorted by arrival.
    EXPECT_TRUE(store_->record_result(made.id, sent).stored);
    record_row run = game_row("Bo", 0);
    run.kind = "exercise";
    run.item = 3;
    run.arrived = "2026-12-25 10:00:30";
    record_row imported = game_row("Bo", 0);  // of another server's file: no arrival
    imported.kind = "quiz";
    // Both rows carry the same date and time, 2026-12-25 10:00:00, so between them the order in
    // which they were handed over decides: run is rows[1] and imported is rows[2].
    EXPECT_EQ(store_->append_records(made.id, {run, imported}), 2u);
    const std::vector<record_row> rows = store_->records(made.id, std::nullopt);
    ASSERT_EQ(rows.size(), 3u);
    // Compares the whole row, so a field that is lost or altered on its way through the database
    // shows up here as well.
    EXPECT_EQ(rows[0], sent);  // oldest first by the line's own date, the arrival as it was
    EXPECT_EQ(rows[1].arrived, "2026-12-25 10:00:30");
    EXPECT_EQ(rows[2].arrived, "");
}

// The retry here is the caller's own work: write_table only reports the conflict. Compare
// results_sent_at_once_lose_no_entry_and_none_twice, where record_result is called without such a
// loop.
TEST_P(store_test, writers_at_once_that_read_again_on_a_conflict_lose_no_entry) {
    const class_row made = make_class();
    constexpr int writers = 8, games = 5;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            for (int g = 0; g < games; ++g) {
                const std::string name = "p" + std::to_string(w) + "g" + std::to_string(g);
                // Gives 40 different scores without a tie: writer 0 has 901 to 905, writer 7 has
                // 936 to 940. The expected table is thus the same whatever order the threads run
                // in.
                const int score = 901 + w * games + g;  // every one beats the defaults
                for (;;) {
                    // The read and the merge belong inside the loop. Trying again with the table
                    // of the last round would either conflict for good or, under a newer version,
                    // wipe out the entry another thread had just added.
                    class_table table = store_->read_table(made.id);
                    const std::int64_t version = table.version;
                    merge_game(table, name, score, name);
                    // The record line goes in with the table or not at all, so rounds that lose
                    // leave no extra lines behind and the count at the end is exactly 40.
                    if (store_->write_table(made.id, version, table, {game_row(name, score)}) == written) break;
                }
            }
        });
    for (std::thread& thread : threads) thread.join();
    high_score_table entries;
    decode_high_score_table(store_->read_table(made.id).bytes, entries);
    // The ten best of the forty games, best first.
    for (int k = 0; k < high_score_entries; ++k)
        EXPECT_EQ(entries[static_cast<std::size_t>(k)].score, 901 + writers * games - 1 - k);
    EXPECT_EQ(store_->records(made.id, std::nullopt).size(), static_cast<std::size_t>(writers * games));
}

TEST_P(store_test, a_line_sent_again_under_its_id_is_stored_once) {
    const class_row made = make_class();
    record_row ada = game_row("Ada", 950);
    ada.line_id = "1766656800000:0.25";
    class_table table = store_->read_table(made.id);
    merge_game(table, "Ada", 950, "Ada");
    ASSERT_EQ(store_->write_table(made.id, table.version, table, {ada}), written);
    // The same game again, merged into the table as it is now: neither the
    // table nor the record takes it a second time.
    class_table again = store_->read_table(made.id);
    merge_game(again, "Ada", 950, "Ada");
    // The version offered is the current one, so the refusal can only come from the line's id. The
    // answer differs from moved_on because reading again and retrying would not help: the line is
    // already in.
    EXPECT_EQ(store_->write_table(made.id, again.version, again, {ada}), already_stored);
    EXPECT_EQ(store_->read_table(made.id).bytes, table.bytes);
    // Counts the lines newly stored, not those handed over; both copies are known already, so the
    // answer is 0.
    EXPECT_EQ(store_->append_records(made.id, {ada, ada}), 0u);
    // Another pupil's line of the same id is theirs; lines without an id are
    // all kept; a new id twice in one call is stored once.
    record_row bo = game_row("Bo", 10);
    bo.line_id = ada.line_id;
    record_row fresh = game_row("Ada", 20);
    fresh.line_id = "2";
    // Five lines go in and four are stored: Bo's, the two without an id, and one of the two fresh
    // ones. An id is thus compared within one pupil's lines, and also against lines earlier in the
    // same call.
    EXPECT_EQ(store_->append_records(made.id, {bo, game_row("Ada", 1), game_row("Ada", 1), fresh, fresh}), 4u);
    // The game stored first, the two lines without an id and the fresh one make four.
    EXPECT_EQ(store_->records(made.id, std::string("Ada")).size(), 4u);
    EXPECT_EQ(store_->records(made.id, std::string("Bo")).size(), 1u);
}

TEST_P(store_test, a_result_is_stored_and_merged_in_one_step_and_once_under_its_id) {
    const class_row made = make_class();
    record_row ada = game_row("Ada", 950);
    ada.line_id = "a1";
    const std::int64_t before = store_->read_table(made.id).version;
    // record_result does in one call what the other cases do by hand with read_table, merge_game
    // and write_table, and hands back the table as it stands afterwards.
    const class_store::result_stored first = store_->record_result(made.id, ada);
    EXPECT_TRUE(first.stored);
    // Places count from 1; 0 means that the result did not enter the table.
    EXPECT_EQ(first.place, 1);
    EXPECT_EQ(first.table.accounts[0], "Ada");
    // Exactly one version further: the line and its table entry came in as one write.
    EXPECT_EQ(first.table.version, before + 1);
    EXPECT_EQ(store_->read_table(made.id).bytes, first.table.bytes);
    // Sent again after an answer that was lost: nothing more, the table as it is.
    const class_store::result_stored again = store_->record_result(made.id, ada);
    EXPECT_FALSE(again.stored);
    EXPECT_EQ(again.place, 0);
    EXPECT_EQ(again.table.bytes, first.table.bytes);
    EXPECT_EQ(store_->records(made.id, std::nullopt).size(), 1u);
    // Too low for the table, a game left, an exercise: stored, the table untouched.
    record_row low = game_row("Bo", 10), left = game_row("Bo", 990), exercise = game_row("Bo", 0);
    low.line_id = "b1";
    left.line_id = "b2";
    left.ended = "left";
    exercise.line_id = "b3";
    exercise.kind = "exercise";
    exercise.item = 1;
    // The braces copy the three rows, so their fields have to be set before the loop.
    for (const record_row& row : {low, left, exercise}) {
        const class_store::result_stored stored = store_->record_result(made.id, row);
        EXPECT_TRUE(stored.stored) << row.line_id;
        EXPECT_EQ(stored.place, 0) << row.line_id;
        // Equal bytes show that a line which earns no place leaves the table alone, while stored
        // above shows that it is recorded all the same.
        EXPECT_EQ(stored.table.bytes, first.table.bytes) << row.line_id;
    }
    EXPECT_EQ(store_->records(made.id, std::string("Bo")).size(), 3u);
}

TEST_P(store_test, an_issued_game_is_used_once_and_a_game_played_away_enters_the_table_where_allowed) {
    const class_row made = make_class();
    const std::int64_t ada_id = store_->pupils(made.id)[0].id;
    // The fifth value is the time of issue in milliseconds; it matters at the end of the case,
    // where games are forgotten by age. The seed is above the largest signed 32-bit number, so a
    // column or conversion of that type would not give it back unchanged.
    store_->add_game({game_id("g1"), made.id, ada_id, 0xFFFFFFF0u, 1'000'000, false});
    const std::optional<server::game_row> found = store_->find_game(game_id("g1"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->seed, 0xFFFFFFF0u);  // all 32 bits
    EXPECT_EQ(found->pupil_id, ada_id);
    EXPECT_FALSE(found->used);
    EXPECT_FALSE(store_->find_game(game_id("g2")));
    record_row ada = game_row("Ada", 950);
    ada.line_id = "a1";
    // Naming the game ties the result to it: storing the line and marking the game as used happen
    // in the same call, as the next check shows.
    EXPECT_EQ(store_->record_result(made.id, ada, game_id("g1")).place, 1);
    EXPECT_TRUE(store_->find_game(game_id("g1"))->used);
    // The same line again is stored once; another line of the same game stores nothing.
    EXPECT_FALSE(store_->record_result(made.id, ada, game_id("g1")).stored);
    ada.line_id = "a2";
    const class_store::result_stored twice = store_->record_result(made.id, ada, game_id("g1"));
    // game_used tells this refusal apart from a plain repeat. Here the line id a2 is new, but the
    // game was used up by a1, so nothing is stored.
    EXPECT_TRUE(twice.game_used);
    EXPECT_FALSE(twice.stored);
    // Away from the server: recorded and marked, in the table only once the class allows it.
    record_row away = game_row("Bo", 960);
    away.line_id = "b1";
    away.away = true;
    const class_store::result_stored kept_out = store_->record_result(made.id, away);
    EXPECT_TRUE(kept_out.stored);
    // 960 would beat Ada's 950, so place 0 comes from the away mark and not from the score.
    EXPECT_EQ(kept_out.place, 0);
    store_->set_away_results(made.id, true);
    EXPECT_TRUE(store_->class_by_id(made.id)->away_results);
    // A new id is needed: b1 is already stored, and sending it again would be taken as a repeat
    // even though the class now allows away results. Allowing them does not bring in the earlier
    // one by itself.
    away.line_id = "b2";
    EXPECT_EQ(store_->record_result(made.id, away).place, 1);
    const std::vector<record_row> bo = store_->records(made.id, std::string("Bo"));
    ASSERT_EQ(bo.size(), 2u);
    // Both lines keep the mark, the one that entered the table too, so a reader of the records can
    // still tell where a game was played.
    EXPECT_TRUE(bo[0].away && bo[1].away);
    EXPECT_FALSE(store_->records(made.id, std::string("Ada"))[0].away);
    // A game issued a day before another is forgotten when that one is issued.
    store_->add_game({game_id("g3"), made.id, ada_id, 1, 1'000'000 + 24 * 3600 * 1000LL + 1, false});
    EXPECT_FALSE(store_->find_game(game_id("g1")));
    store_->delete_class(made.id);
    EXPECT_FALSE(store_->find_game(game_id("g3")));
}

// A pupil who asks for game after game keeps only the newest few unused:
// each one issued beyond them drops the oldest unused, never another
// pupil's, nor a game used (which must stay to be refused when sent again).
TEST_P(store_test, a_pupil_keeps_only_the_newest_unused_games) {
    const class_row made = make_class();
    const std::int64_t ada_id = store_->pupils(made.id)[0].id, bo_id = store_->pupils(made.id)[1].id;
    store_->add_game({game_id("bo"), made.id, bo_id, 1, 1'000, false});
    // Both this game and Bo's are older than all the games issued below. If the store dropped the
    // oldest game whatever its state or owner, these two would be the first to go.
    store_->add_game({game_id("used"), made.id, ada_id, 1, 1'000, false});
    record_row ada = game_row("Ada", 900);
    ada.line_id = "a1";
    // Has to come before the loop, since it is what marks the game as used and takes it out of the
    // unused ones.
    ASSERT_TRUE(store_->record_result(made.id, ada, game_id("used")).stored);
    // Three more than are kept, so exactly g0, g1 and g2 must be gone afterwards.
    constexpr int issued = class_store::unused_games_kept + 3;
    for (int k = 0; k < issued; ++k)
        store_->add_game({game_id("g" + std::to_string(k)), made.id, ada_id, 1, 2'000 + k, false});
    for (int k = 0; k < issued; ++k)
        EXPECT_EQ(store_->find_game(game_id("g" + std::to_string(k))).has_value(),
                  k >= issued - class_store::unused_games_kept)
            << k;
    EXPECT_TRUE(store_->find_game(game_id("bo")));
    EXPECT_TRUE(store_->find_game(game_id("used")));
}

TEST_P(store_test, results_sent_at_once_lose_no_entry_and_none_twice) {
    const class_row made = make_class();
    constexpr int pupils = 8, games = 5;
    std::vector<std::thread> threads;
    for (int w = 0; w < pupils; ++w)
        threads.emplace_back([&, w] {
            for (int g = 0; g < games; ++g) {
                const std::string name = "p" + std::to_string(w) + "g" + std::to_string(g);
                record_row row = game_row(name, 901 + w * games + g);  // every one beats the defaults
                row.line_id = name;
                // No loop around it: the threads share one store, and record_result has to deal
                // with the others' writes by itself.
                store_->record_result(made.id, row);
                store_->record_result(made.id, row);  // and once more, as after a lost answer
            }
        });
    for (std::thread& thread : threads) thread.join();
    high_score_table entries;
    const class_table table = store_->read_table(made.id);
    decode_high_score_table(table.bytes, entries);
    for (int k = 0; k < high_score_entries; ++k) {
        const auto at = static_cast<std::size_t>(k);
        EXPECT_EQ(entries[at].score, 901 + pupils * games - 1 - k);
        // The accounts are a list beside the encoded table, one for each place, and must be moved
        // together with the entries. Name and account are the same text here, so a list that
        // slipped by a place shows at once.
        EXPECT_EQ(table.accounts[at], entries[at].name);
    }
    EXPECT_EQ(store_->records(made.id, std::nullopt).size(), static_cast<std::size_t>(pupils * games));
}

TEST_P(store_test, failed_sign_ins_are_counted_per_scope_and_key_until_forgotten) {
    // Nine minutes ago: within the ten minutes that the servers of the other
    // cases on one PostgreSQL keep, and older than any failure they make and
    // look for, which this case's forgetting takes with it.
    const std::int64_t base =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count() -
        9 * 60 * 1000;
    const std::string key = class_name_;
    store_->add_failure("pupil address", key, base + 10, 0);
    store_->add_failure("pupil address", key, base + 20, 0);
    store_->add_failure("pupil class", key, base + 30, 0);
    store_->add_failure("pupil address", key + "x", base + 40, 0);
    std::vector<std::int64_t> found = store_->failures("pupil address", key, base);
    // The case does not depend on the order in which failures come back.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::int64_t>{base + 10, base + 20}));
    // The lower bound is exclusive: asked from base + 10, the failure at exactly base + 10 is left
    // out.
    EXPECT_EQ(store_->failures("pupil address", key, base + 10), (std::vector<std::int64_t>{base + 20}));
    EXPECT_EQ(store_->failures("pupil class", key, base).size(), 1u);
    // A store opened again on the same database counts them too.
    if (GetParam() == "sqlite") {
        // The first store is closed before the second opens, so the counts must come from the file
        // and not from memory.
        store_.reset();
        store_ = open_sqlite_store(folder_.string());
    } else {
        store_ = open_postgres_store(postgres_address());
    }
    EXPECT_EQ(store_->failures("pupil address", key, base).size(), 2u);
    // A new failure forgets those out of the window.
    store_->add_failure("pupil class", key, base + 50, base + 20);
    EXPECT_EQ(store_->failures("pupil address", key, 0).size(), 0u);
    EXPECT_EQ(store_->failures("pupil address", key + "x", 0).size(), 1u);
    EXPECT_EQ(store_->failures("pupil class", key, 0).size(), 2u);
}

TEST_P(store_test, a_reset_keeps_the_old_table_for_undo) {
    const class_row made = make_class();
    class_table played = store_->read_table(made.id);
    merge_game(played, "Ada", 950, "Ada");
    ASSERT_EQ(store_->write_table(made.id, played.version, played, {}), written);
    const std::int64_t before_reset = store_->read_table(made.id).version;
    // A reset puts a new table in front and keeps the one before it. The version still moves up,
    // so that a writer who read before the reset gets moved_on and cannot put old entries into the
    // fresh table.
    store_->reset_table(made.id, default_class_table());
    EXPECT_EQ(store_->read_table(made.id).bytes, default_class_table().bytes);
    EXPECT_GT(store_->read_table(made.id).version, before_reset);  // a page holding the old version must read again
    ASSERT_TRUE(store_->undo_reset(made.id));
    EXPECT_EQ(store_->read_table(made.id).bytes, played.bytes);
    EXPECT_EQ(store_->read_table(made.id).accounts[0], "Ada");
    // Only one reset was made, so after one undo there is no earlier table to go back to and the
    // answer is false.
    EXPECT_FALSE(store_->undo_reset(made.id));
}

TEST_P(store_test, resets_at_once_from_several_servers_leave_one_current_table) {
    const class_row made = make_class();
    class_table played = store_->read_table(made.id);
    merge_game(played, "Ada", 950, "Ada");
    ASSERT_EQ(store_->write_table(made.id, played.version, played, {}), written);
    // Three servers on one database, ten resets each, all at once; pupils'
    // results keep coming meanwhile.
    std::vector<std::unique_ptr<class_store>> servers;
    // Each store has connections of its own, so the resets can be kept apart only by the database
    // and not by a lock within one store.
    for (int s = 0; s < 3; ++s) servers.push_back(open_again());
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int r = 0; r < 30; ++r)
        threads.emplace_back([&, r] {
            // An exception that leaves the function of a std::thread ends the whole process, so it
            // is caught here and reported as a failure of the case.
            try {
                servers[static_cast<std::size_t>(r % 3)]->reset_table(made.id, default_class_table());
            } catch (const std::exception& error) {
                ++failed;
                ADD_FAILURE() << error.what();
            }
        });
    threads.emplace_back([&] {
        for (int g = 0; g < 20; ++g) {
            class_table table = servers[0]->read_table(made.id);
            merge_game(table, "Bo", 900 + g, "Bo");
            // The answer is not looked at: a write that loses to a reset is simply dropped, as the
            // case checks the tables and not Bo's entries. His scores, 900 to 919, stay below
            // Ada's 950, so she is first in the oldest table even if he got into it before the
            // first reset.
            servers[0]->write_table(made.id, table.version, table, {});
        }
    });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failed, 0);
    const std::string tables = "SELECT COUNT(*) FROM score_tables WHERE class_id = $1";
    EXPECT_EQ(count(tables + " AND is_current = 1", made.id), 1);
    // The table the class began with and one for each of the 30 resets.
    EXPECT_EQ(count(tables, made.id), 31);
    // As many generations as tables: no two resets took the same one. Undo needs this to know
    // which table came before which.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT generation) FROM score_tables WHERE class_id = $1", made.id), 31);
    // Each reset is undone in turn, back to the table played before them.
    for (int r = 0; r < 30; ++r) ASSERT_TRUE(store_->undo_reset(made.id)) << r;
    EXPECT_FALSE(store_->undo_reset(made.id));
    EXPECT_EQ(store_->read_table(made.id).accounts[0], "Ada");
    EXPECT_EQ(count(tables + " AND is_current = 1", made.id), 1);
}

TEST_P(store_test, a_server_starting_on_a_current_database_waits_for_no_writer) {
    const class_row made = make_class();
    // Another server's pupil is in the middle of a write: a second server
    // that starts meanwhile neither waits for it nor stops it.
    auto writer = connect();
    // The new store opens while this transaction is still uncommitted. On SQLite the writer holds
    // the one write lock of the database; on PostgreSQL it holds locks on both tables that a
    // change to their schema would have to wait for. Opening must therefore write nothing when the
    // database is already up to date.
    writer->transaction([&] {
        // Changes no value; it is there for the lock it takes.
        writer->run("UPDATE classes SET day_end = day_end WHERE id = $1", {std::to_string(made.id)});
        writer->run("DELETE FROM records WHERE class_id = $1", {std::to_string(made.id)});
        std::unique_ptr<class_store> second;
        EXPECT_NO_THROW(second = open_again());
    });
    // A new class starts at version 1, and the open writer transaction did not touch its table.
    EXPECT_EQ(store_->read_table(made.id).version, 1);
}

TEST_P(store_test, a_database_cannot_hold_two_current_tables_of_a_class) {
    const class_row made = make_class();
    auto db = connect();
    // Goes round the store on purpose: the rule of one current table must be held by the database
    // itself, so that it also binds several servers that write at once.
    EXPECT_THROW(db->run("INSERT INTO score_tables (class_id, generation, version, bytes, accounts, is_current)"
                         " VALUES ($1, 9, 9, '', '[]', 1)",
                         {std::to_string(made.id)}),
                 store_error);
    EXPECT_EQ(count("SELECT COUNT(*) FROM score_tables WHERE class_id = $1", made.id), 1);
}

TEST(store_pool, a_request_waits_for_a_connection_as_long_as_it_is_told_then_is_busy) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tutor-pool-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "tutor-server.sqlite").string();
    // Two different waits show that the pool goes by the time it was given. One value alone could
    // match a fixed wait by chance.
    for (const std::chrono::milliseconds wait : {std::chrono::milliseconds(50), std::chrono::milliseconds(400)}) {
        SCOPED_TRACE(wait.count());
        sql_pool pool([&] { return open_sqlite_connection(path); }, 1, wait);
        // This lease has to stay alive through the second take, as it holds the only connection.
        // Being declared after the pool, it is also given back before the pool is destroyed.
        sql_pool::lease held = pool.take();
        const auto started = std::chrono::steady_clock::now();
        try {
            pool.take();
            ADD_FAILURE() << "a second connection out of a pool of one";
        } catch (const store_error& error) {
            // The kind matters: it lets a caller tell a pool that is short of connections from a
            // database that failed.
            EXPECT_EQ(error.which(), store_error::kind::busy);
        }
        const auto waited = std::chrono::steady_clock::now() - started;
        EXPECT_GE(waited, wait);
        EXPECT_LT(waited, std::chrono::milliseconds(2900));  // not the usual 3 s
    }
    std::filesystem::remove_all(folder);
}

TEST(store_upgrade, a_database_with_several_current_tables_keeps_the_newest_current) {
    // The classes and tables of a database from before the rule, with two
    // current tables of one class (as resets at once could leave them).
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tutor-store-upgrade-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    {
        // The block closes this connection before the store opens the file and upgrades it.
        auto db = open_sqlite_connection((folder / "tutor-server.sqlite").string());
        // No columns for a key or the end of the day: the store has to add and fill them when it
        // opens the database.
        db->run("CREATE TABLE classes (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE)", {});
        db->run(
            "CREATE TABLE score_tables (id INTEGER PRIMARY KEY AUTOINCREMENT, class_id BIGINT NOT NULL"
            " REFERENCES classes(id), generation BIGINT NOT NULL, version BIGINT NOT NULL, bytes TEXT NOT NULL,"
            " accounts TEXT NOT NULL, is_current INTEGER NOT NULL)",
            {});
        db->run("INSERT INTO classes (name) VALUES ('7b'), ('7c')", {});
        const std::string table =
            "INSERT INTO score_tables (class_id, generation, version, bytes, accounts, is_current)"
            " VALUES ($1, $2, $3, '', $4, $5)";
        // Class 1 gets an older table and two current ones of the same generation, with versions 3
        // and 4. The later row, with the higher version, is the one to stay current. Class 2 has a
        // single current table, which the upgrade must leave as it is.
        db->run(table, {"1", "1", "1", R"(["old"])", "0"});
        db->run(table, {"1", "2", "3", R"(["first"])", "1"});
        db->run(table, {"1", "2", "4", R"(["second"])", "1"});
        db->run(table, {"2", "1", "1", R"(["other"])", "1"});
    }
    std::unique_ptr<class_store> store = open_sqlite_store(folder.string());
    // The classes of before get keys of their own.
    const std::vector<class_row> classes = store->classes();
    ASSERT_EQ(classes.size(), 2u);
    // A class link ends in its key, so a made-up link that splits shows that the key has the
    // proper form.
    EXPECT_TRUE(split_class_link("x-" + classes[0].key));
    EXPECT_NE(classes[0].key, classes[1].key);
    EXPECT_EQ(classes[0].day_end, default_day_end);
    EXPECT_EQ(store->read_table(1).accounts[0], "second");
    EXPECT_EQ(store->read_table(2).accounts[0], "other");
    store->reset_table(1, default_class_table());
    ASSERT_TRUE(store->undo_reset(1));
    // The undo must lead back to the table the upgrade chose, and neither to the one that lost its
    // place as current nor to the oldest.
    EXPECT_EQ(store->read_table(1).accounts[0], "second");
    auto db = open_sqlite_connection((folder / "tutor-server.sqlite").string());
    // One current table for each of the two classes, read from the database directly, since
    // read_table shows one table whatever else is marked.
    EXPECT_EQ(db->run("SELECT id FROM score_tables WHERE is_current = 1 ORDER BY id", {}).size(), 2u);
    store.reset();
    std::filesystem::remove_all(folder);
}

TEST_P(store_test, a_class_has_a_key_of_its_own_and_an_end_of_the_day) {
    const class_row made = make_class();
    EXPECT_EQ(made.key.size(), class_key_length);
    // No character outside the alphabet is found, so the whole key is drawn from it.
    EXPECT_EQ(made.key.find_first_not_of(class_key_alphabet), std::string::npos);
    EXPECT_EQ(store_->find_class(class_name_)->key, made.key);
    std::optional<class_row> other = store_->create_class(class_name_ + "k", {}, default_class_table(), {}, 0);
    ASSERT_TRUE(other);
    EXPECT_NE(other->key, made.key);
    // Counted in minutes: 17 * 60 = 1020 is 17:00, and 12 * 60 + 30 = 750 below is 12:30.
    EXPECT_EQ(store_->find_class(class_name_)->day_end, 17 * 60);
    store_->set_day_end(made.id, 12 * 60 + 30);
    // Asked of a second store, so the value must have reached the database and not just the memory
    // of the first.
    EXPECT_EQ(open_again()->find_class(class_name_)->day_end, 12 * 60 + 30);
    EXPECT_EQ(store_->find_class(class_name_ + "k")->day_end, 17 * 60);
}

TEST_P(store_test, the_teacher_signs_a_class_out_and_unlocks_a_name) {
    const class_row made = make_class();
    std::optional<class_row> other = store_->create_class(class_name_ + "o", {}, default_class_table(), {}, 0);
    ASSERT_TRUE(other);
    // The pupil ids are made up; signing out goes by the kind of session and its class. Four
    // sessions are set against each other: two that must go, one of another class and one of a
    // teacher in the same class, which both must stay.
    store_->add_session(class_name_ + "a", {"pupil", made.id, 1, "c", 4'000'000'000});
    store_->add_session(class_name_ + "b", {"pupil", made.id, 2, "c", 4'000'000'000});
    store_->add_session(class_name_ + "o", {"pupil", other->id, 3, "c", 4'000'000'000});
    store_->add_session(class_name_ + "t", {"teacher", made.id, 0, "c", 4'000'000'000});
    EXPECT_EQ(store_->remove_pupil_sessions(made.id), 2u);
    // Asked as of time 0, when no session has expired, so one that is missing was removed.
    EXPECT_FALSE(store_->find_session(class_name_ + "a", 0));
    EXPECT_FALSE(store_->find_session(class_name_ + "b", 0));
    EXPECT_TRUE(store_->find_session(class_name_ + "o", 0));
    EXPECT_TRUE(store_->find_session(class_name_ + "t", 0));

    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // The present time, not a small made-up number: on PostgreSQL other cases' stores share this
    // table, and their forgetting would take old failures away.
    store_->add_failure("pupil", class_name_ + ":Ada", now, 0);
    store_->add_failure("pupil", class_name_ + ":Bo", now, 0);
    store_->forget_failures("pupil", class_name_ + ":Ada");
    EXPECT_EQ(store_->failures("pupil", class_name_ + ":Ada", 0).size(), 0u);
    EXPECT_EQ(store_->failures("pupil", class_name_ + ":Bo", 0).size(), 1u);
}

TEST_P(store_test, a_pupils_data_goes_with_them) {
    const class_row made = make_class();
    class_table table = store_->read_table(made.id);
    merge_game(table, "Ada", 950, "Ada");
    merge_game(table, "Bo", 940, "Bo");
    ASSERT_EQ(store_->write_table(made.id, table.version, table, {game_row("Ada", 950), game_row("Bo", 940)}), written);
    store_->add_session("hash-ada", {"pupil", made.id, store_->pupils(made.id)[0].id, "csrf", 4'000'000'000, 0});
    // The whole pupil_row is handed over, not just the id: records and table entries are found by
    // account name, the session by the pupil's id.
    store_->delete_pupil(made.id, store_->pupils(made.id)[0]);
    EXPECT_EQ(store_->pupils(made.id).size(), 1u);
    EXPECT_EQ(store_->records(made.id, std::string("Ada")).size(), 0u);
    EXPECT_EQ(store_->records(made.id, std::string("Bo")).size(), 1u);
    EXPECT_FALSE(store_->find_session("hash-ada", 0));
    high_score_table entries;
    decode_high_score_table(store_->read_table(made.id).bytes, entries);
    // Bo was second with 940 and moves up, so the entry was taken out and not merely blanked.
    EXPECT_EQ(entries[0].name, "Bo");
}

TEST_P(store_test, a_deleted_pupils_entries_leave_the_tables_kept_for_undo) {
    const class_row made = make_class();
    class_table table = store_->read_table(made.id);
    merge_game(table, "Ada", 950, "Ada");
    merge_game(table, "Bo", 940, "Bo");
    ASSERT_EQ(store_->write_table(made.id, table.version, table, {}), written);
    store_->reset_table(made.id, default_class_table());
    // At this point the table with Ada's entry is not the current one but the one kept by the
    // reset. Cleaning only the current table would bring her back with the undo.
    store_->delete_pupil(made.id, store_->pupils(made.id)[0]);
    ASSERT_TRUE(store_->undo_reset(made.id));
    const class_table back = store_->read_table(made.id);
    high_score_table entries;
    decode_high_score_table(back.bytes, entries);
    EXPECT_EQ(entries[0].name, "Bo");
    // Both halves are checked, the encoded entries and the list of accounts beside them, as her
    // name could stay behind in either.
    EXPECT_EQ(back.accounts[0], "Bo");
    EXPECT_EQ(std::count(back.accounts.begin(), back.accounts.end(), "Ada"), 0);
}

// The bytes of every file of the store's folder, the log and shared memory included.
std::string folder_bytes(const std::filesystem::path& folder) {
    std::string all;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(file.path(), std::ios::binary);
        all += std::string(std::istreambuf_iterator<char>(in), {});
    }
    return all;
}

TEST(store_files, the_database_is_the_servers_alone_and_keeps_no_byte_of_a_deleted_pupil) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tutor-store-files-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    namespace fs = std::filesystem;
    {
        std::unique_ptr<class_store> store = open_sqlite_store(folder.string());
        // Another of the server's connections reads meanwhile, as a pupil's request would.
        std::unique_ptr<class_store> reader = open_sqlite_store(folder.string());
        const std::string name = "Zebedee Quaxworth", code = "qwxyzk";
        std::optional<class_row> made =
            store->create_class("7z", {{name, code}, {"Bo", "ghjkmn"}}, default_class_table(), {}, 0);
        ASSERT_TRUE(made);
        class_table table = store->read_table(made->id);
        // The table entry shows the short name while the account is the full one, so the search at
        // the end looks for both.
        merge_game(table, "Zebedee", 950, name);
        record_row row;
        row.date = "2026-12-25";
        row.time = "10:00:00";
        row.name = "Zebedee";
        row.right = 14;
        row.score = 950;
        row.kind = "game";
        row.asked = 14;
        row.account = name;
        row.ended = "finished";
        ASSERT_EQ(store->write_table(made->id, table.version, table, {row}), written);
        // Puts a copy of the name into a table kept for undo as well, one more place the deletion
        // has to reach.
        store->reset_table(made->id, default_class_table());
        store->add_session("zebedee-session",
                           {"pupil", made->id, store->pupils(made->id)[0].id, "csrf", 4'000'000'000});
        EXPECT_EQ(reader->pupils(made->id).size(), 2u);
        EXPECT_NE(folder_bytes(folder).find(name), std::string::npos);  // the check below can see it
        EXPECT_NE(folder_bytes(folder).find(code), std::string::npos);

        for (const char* file : {"tutor-server.sqlite", "tutor-server.sqlite-wal", "tutor-server.sqlite-shm"}) {
            ASSERT_TRUE(fs::exists(folder / file)) << file;
            // The mask leaves only the nine permission bits, so a special bit such as set-group-id
            // does not upset the comparison. Expected is 0600 for the files and 0700 for the
            // folder.
            EXPECT_EQ(fs::status(folder / file).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write)
                << file;
        }
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);

        store->delete_pupil(made->id, store->pupils(made->id)[0]);
        EXPECT_EQ(reader->pupils(made->id).size(), 1u);
        const std::string left = folder_bytes(folder);
        EXPECT_EQ(left.find(name), std::string::npos);
        EXPECT_EQ(left.find(code), std::string::npos);
        EXPECT_EQ(left.find("Zebedee"), std::string::npos);
        // An emptied log, not just one whose pages were copied over: until it is truncated, the
        // log still holds the old pages with the pupil's name and code.
        EXPECT_EQ(fs::file_size(folder / "tutor-server.sqlite-wal"), 0u);
    }
    // A folder and a database of an older server, open to all, are mended.
    fs::permissions(folder, fs::perms::all, fs::perm_options::replace);
    fs::permissions(folder / "tutor-server.sqlite", fs::perms::all, fs::perm_options::replace);
    // The store is closed again at once; opening alone has to put the permissions right.
    open_sqlite_store(folder.string());
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(folder / "tutor-server.sqlite").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    fs::remove_all(folder);
}

TEST_P(store_test, a_session_is_found_by_its_hash_until_it_expires) {
    const class_row made = make_class();
    store_->add_session("h1", {"pupil", made.id, 7, "token", 1000, 0});
    ASSERT_TRUE(store_->find_session("h1", 999));
    EXPECT_EQ(store_->find_session("h1", 999)->csrf, "token");
    // The time of expiry is itself too late: a session that expires at 1000 is found at 999 and
    // not at 1000.
    EXPECT_FALSE(store_->find_session("h1", 1000));
    store_->remove_session("h1");
    EXPECT_FALSE(store_->find_session("h1", 0));
}

TEST_P(store_test, teachers_have_their_own_passwords_and_names_taken_once_in_any_case) {
    const std::string name = "T" + class_name_;
    const std::optional<teacher_row> made = store_->add_teacher(name, "hash-1", false);
    ASSERT_TRUE(made);
    // Differs from the first name only in the case of its first letter, which is enough to be
    // refused.
    EXPECT_FALSE(store_->add_teacher("t" + class_name_, "hash-2", false));
    ASSERT_TRUE(store_->find_teacher("t" + class_name_));
    EXPECT_EQ(store_->find_teacher("t" + class_name_)->id, made->id);
    EXPECT_FALSE(store_->find_teacher("x' OR '1'='1"));
    // A new password ends the teacher's sessions.
    store_->add_session("t-hash", {"teacher", 0, 0, "csrf", 4'000'000'000, made->id});
    store_->set_teacher_password(made->id, "hash-3");
    EXPECT_EQ(store_->teacher(made->id)->password_hash, "hash-3");
    EXPECT_FALSE(store_->find_session("t-hash", 0));
    // Removed, their classes become the heir's.
    const std::optional<teacher_row> heir = store_->add_teacher("H" + class_name_, "hash-4", false);
    ASSERT_TRUE(heir);
    const std::optional<class_row> theirs = store_->create_class(class_name_, {}, default_class_table(), {}, made->id);
    ASSERT_TRUE(theirs);
    EXPECT_EQ(store_->class_by_id(theirs->id)->teacher_id, made->id);
    // The class is handed on in the same call that removes its teacher, so it is not left pointing
    // at an id that is gone.
    store_->remove_teacher(made->id, heir->id);
    EXPECT_FALSE(store_->teacher(made->id));
    EXPECT_EQ(store_->class_by_id(theirs->id)->teacher_id, heir->id);
}

TEST_P(store_test, a_class_is_found_in_any_case_archived_and_deleted_with_all_it_keeps) {
    const class_row made = make_class();
    std::string other_case = class_name_;
    // The cast to unsigned char is needed because std::toupper is undefined for negative values.
    // Only the leading c changes here, to C; the digits and the underscore stay as they are.
    for (char& c : other_case) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_TRUE(store_->find_class(other_case));
    EXPECT_EQ(store_->find_class(other_case)->id, made.id);
    EXPECT_FALSE(store_->create_class(other_case, {}, default_class_table(), {}, 0));

    store_->add_session("pupil-hash", {"pupil", made.id, store_->pupils(made.id)[0].id, "csrf", 4'000'000'000, 0});
    store_->set_archived(made.id, true);
    EXPECT_TRUE(store_->find_class(class_name_)->archived);
    EXPECT_FALSE(store_->find_session("pupil-hash", 0));  // its pupils are signed out
    // Taking a class back out of the archive only changes the mark; the pupils whose sessions were
    // ended have to sign in again.
    store_->set_archived(made.id, false);
    EXPECT_FALSE(store_->find_class(class_name_)->archived);

    class_table table = store_->read_table(made.id);
    merge_game(table, "Ada", 950, "Ada");
    ASSERT_EQ(store_->write_table(made.id, table.version, table, {game_row("Ada", 950)}), written);
    // Deleting takes the pupils and records along. They are asked for by the old id, since the
    // name no longer leads to the class.
    store_->delete_class(made.id);
    EXPECT_FALSE(store_->find_class(class_name_));
    EXPECT_TRUE(store_->pupils(made.id).empty());
    EXPECT_TRUE(store_->records(made.id, std::nullopt).empty());
    // The name is free again.
    EXPECT_TRUE(store_->create_class(class_name_, {}, default_class_table(), {}, 0));
}

TEST_P(store_test, a_pupil_is_added_renamed_with_their_data_and_given_a_new_code) {
    const class_row made = make_class();
    EXPECT_FALSE(store_->add_pupil(made.id, {"ada", "pqrstu"}));  // Ada is in the class
    const std::optional<pupil_row> cy = store_->add_pupil(made.id, {"Cy", "pqrstu"});
    ASSERT_TRUE(cy);
    EXPECT_EQ(store_->pupils(made.id).size(), 3u);

    // A copy with the old name, which the rename needs in order to find the records and table
    // entries kept under it.
    const pupil_row ada = store_->pupils(made.id)[0];
    class_table table = store_->read_table(made.id);
    merge_game(table, "Ada", 950, "Ada");
    ASSERT_EQ(store_->write_table(made.id, table.version, table, {game_row("Ada", 950)}), written);
    // Refused because Bo is in the class, whatever the case of the letters. Nothing may have
    // changed by then, as the next call renames from the same row.
    EXPECT_FALSE(store_->rename_pupil(made.id, ada, "BO"));
    ASSERT_TRUE(store_->rename_pupil(made.id, ada, "Ada Lovelace"));
    // Still at index 0: a rename does not move a pupil in the list.
    EXPECT_EQ(store_->pupils(made.id)[0].name, "Ada Lovelace");
    EXPECT_EQ(store_->records(made.id, std::string("Ada Lovelace")).size(), 1u);
    EXPECT_EQ(store_->records(made.id, std::string("Ada")).size(), 0u);
    EXPECT_EQ(store_->read_table(made.id).accounts[0], "Ada Lovelace");
    EXPECT_GT(store_->read_table(made.id).version, table.version);

    store_->add_session("cy-hash", {"pupil", made.id, cy->id, "csrf", 4'000'000'000, 0});
    // Whoever signed in with the old code is signed out, as the check below shows. Cy is at index
    // 2, as the pupil added last.
    store_->set_pupil_code(made.id, cy->id, "vwxyz2");
    EXPECT_EQ(store_->pupils(made.id)[2].code, "vwxyz2");
    EXPECT_FALSE(store_->find_session("cy-hash", 0));
}

// SetUp and the helpers compare the parameter with "sqlite" and take anything else for PostgreSQL,
// so a third backend would need a branch in each of them. The function at the end puts the
// parameter itself into the test's name instead of a number, which gtest allows only for letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(backends, store_test, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });
