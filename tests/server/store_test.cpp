// The class store, the same cases on SQLite (a file in a temporary folder)
// and on PostgreSQL (the private cluster that ctest starts for these tests,
// its address in the file TUTOR_TEST_POSTGRES names).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "server/store/class_store.h"

using namespace server;
using enum class_store::write_result;

namespace {

std::string postgres_address() {
    const char* file = std::getenv("TUTOR_TEST_POSTGRES");
    if (!file) return {};
    std::ifstream state(file);
    std::string folder, address;
    std::getline(state, folder);
    std::getline(state, address);
    return address;
}

class store_test : public ::testing::TestWithParam<std::string> {
   protected:
    void SetUp() override {
        if (GetParam() == "sqlite") {
            folder_ = std::filesystem::temp_directory_path() /
                      ("tutor-store-" + std::to_string(getpid()) + "-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
    void TearDown() override {
        store_.reset();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    class_row make_class(std::vector<pupil_entry> pupils = {{"Ada", "abcdef"}, {"Bo", "ghjkmn"}}) {
        std::optional<class_row> made = store_->create_class(class_name_, pupils, default_class_table(), {});
        EXPECT_TRUE(made);
        return made.value_or(class_row{});
    }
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
    std::filesystem::path folder_;
    std::unique_ptr<class_store> store_;
    std::string class_name_;
};

}  // namespace

TEST_P(store_test, a_class_keeps_its_pupils_and_its_name_once) {
    const class_row made = make_class();
    EXPECT_FALSE(store_->create_class(class_name_, {}, default_class_table(), {}));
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
    const std::int64_t read_as = table.version;
    merge_game(table, "Ada", 950, "Ada");
    ASSERT_EQ(store_->write_table(made.id, read_as, table, {game_row("Ada", 950)}), written);
    // A second writer that read the same version loses and writes nothing,
    // its record line neither.
    class_table stale = store_->read_table(made.id);
    EXPECT_EQ(stale.version, read_as + 1);
    EXPECT_EQ(store_->write_table(made.id, read_as, default_class_table(), {game_row("Bo", 1)}), moved_on);
    EXPECT_EQ(store_->read_table(made.id).bytes, table.bytes);
    EXPECT_EQ(store_->read_table(made.id).accounts[0], "Ada");
    EXPECT_EQ(store_->records(made.id, std::nullopt).size(), 1u);
}

TEST_P(store_test, writers_at_once_that_read_again_on_a_conflict_lose_no_entry) {
    const class_row made = make_class();
    constexpr int writers = 8, games = 5;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            for (int g = 0; g < games; ++g) {
                const std::string name = "p" + std::to_string(w) + "g" + std::to_string(g);
                const int score = 901 + w * games + g;  // every one beats the defaults
                for (;;) {
                    class_table table = store_->read_table(made.id);
                    const std::int64_t version = table.version;
                    merge_game(table, name, score, name);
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
    EXPECT_EQ(store_->write_table(made.id, again.version, again, {ada}), already_stored);
    EXPECT_EQ(store_->read_table(made.id).bytes, table.bytes);
    EXPECT_EQ(store_->append_records(made.id, {ada, ada}), 0u);
    // Another pupil's line of the same id is theirs; lines without an id are
    // all kept; a new id twice in one call is stored once.
    record_row bo = game_row("Bo", 10);
    bo.line_id = ada.line_id;
    record_row fresh = game_row("Ada", 20);
    fresh.line_id = "2";
    EXPECT_EQ(store_->append_records(made.id, {bo, game_row("Ada", 1), game_row("Ada", 1), fresh, fresh}), 4u);
    EXPECT_EQ(store_->records(made.id, std::string("Ada")).size(), 4u);
    EXPECT_EQ(store_->records(made.id, std::string("Bo")).size(), 1u);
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
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::int64_t>{base + 10, base + 20}));
    EXPECT_EQ(store_->failures("pupil address", key, base + 10), (std::vector<std::int64_t>{base + 20}));
    EXPECT_EQ(store_->failures("pupil class", key, base).size(), 1u);
    // A store opened again on the same database counts them too.
    if (GetParam() == "sqlite") {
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
    store_->reset_table(made.id, default_class_table());
    EXPECT_EQ(store_->read_table(made.id).bytes, default_class_table().bytes);
    EXPECT_GT(store_->read_table(made.id).version, before_reset);  // a page holding the old version must read again
    ASSERT_TRUE(store_->undo_reset(made.id));
    EXPECT_EQ(store_->read_table(made.id).bytes, played.bytes);
    EXPECT_EQ(store_->read_table(made.id).accounts[0], "Ada");
    EXPECT_FALSE(store_->undo_reset(made.id));
}

TEST_P(store_test, a_pupils_data_goes_with_them) {
    const class_row made = make_class();
    class_table table = store_->read_table(made.id);
    merge_game(table, "Ada", 950, "Ada");
    merge_game(table, "Bo", 940, "Bo");
    ASSERT_EQ(store_->write_table(made.id, table.version, table, {game_row("Ada", 950), game_row("Bo", 940)}), written);
    store_->add_session("hash-ada", {"pupil", made.id, store_->pupils(made.id)[0].id, "csrf", 4'000'000'000});
    store_->delete_pupil(made.id, store_->pupils(made.id)[0]);
    EXPECT_EQ(store_->pupils(made.id).size(), 1u);
    EXPECT_EQ(store_->records(made.id, std::string("Ada")).size(), 0u);
    EXPECT_EQ(store_->records(made.id, std::string("Bo")).size(), 1u);
    EXPECT_FALSE(store_->find_session("hash-ada", 0));
    high_score_table entries;
    decode_high_score_table(store_->read_table(made.id).bytes, entries);
    EXPECT_EQ(entries[0].name, "Bo");
}

TEST_P(store_test, a_session_is_found_by_its_hash_until_it_expires) {
    const class_row made = make_class();
    store_->add_session("h1", {"pupil", made.id, 7, "token", 1000});
    ASSERT_TRUE(store_->find_session("h1", 999));
    EXPECT_EQ(store_->find_session("h1", 999)->csrf, "token");
    EXPECT_FALSE(store_->find_session("h1", 1000));
    store_->remove_session("h1");
    EXPECT_FALSE(store_->find_session("h1", 0));
}

INSTANTIATE_TEST_SUITE_P(backends, store_test, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });
