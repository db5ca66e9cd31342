// Twenty processes sharing one folder, saving and merging at once: no merge
// is lost, no reader ever meets a torn file, and the folder ends with one
// whole file of 2580 bytes.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <random>
#include <set>
#include <sstream>

#include "kit/activity_record.h"
#include "tests/scores/scores_fixture.h"

using namespace kit;

namespace {

constexpr int processes = 20;

// A process that finds the table locked tries again after a real pause.
class concurrent_saves : public in_temp_folder {
   protected:
    void SetUp() override {
        in_temp_folder::SetUp();
        dev.real_delays = true;
    }
};

// Starts `processes` children that wait at a gate and run `body(index)` at
// once; returns their exit codes.
std::vector<int> run_together(const std::function<int(int)>& body) {
    int gate[2];
    if (::pipe(gate) != 0) return {};
    std::vector<pid_t> children;
    for (int i = 0; i < processes; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(gate[1]);
            char c;
            while (::read(gate[0], &c, 1) > 0) {
            }
            std::_Exit(body(i));
        }
        children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);  // opens the gate
    std::vector<int> codes;
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return codes;
}

high_score_table table_of_writer(int writer) {
    high_score_table table = default_high_score_table();
    for (auto& r : table) r.name = "writer " + std::to_string(writer);
    return table;
}

}  // namespace

TEST_F(concurrent_saves, merges_from_twenty_processes_lose_nothing_even_when_they_create_the_file) {
    constexpr int merges_each = 10;
    // Each merge raises the best score by one; a lost merge shows as a lower total.
    const auto codes = run_together([](int) {
        for (int m = 0; m < merges_each; ++m) {
            const file_outcome merged = update_high_score_table([](high_score_table& t, bool) {
                                            ++t[0].score;
                                            return true;
                                        }).outcome;
            if (merged != file_outcome::ok) return 10 + static_cast<int>(merged);
            high_score_table seen{};
            const file_outcome loaded = load_high_score_table(seen).outcome;
            if (loaded != file_outcome::ok) return 20 + static_cast<int>(loaded);
            if (seen[1].score != 860 || seen[9].name != default_high_score_table()[9].name) return 30;
        }
        return 0;
    });
    EXPECT_EQ(codes, std::vector<int>(processes, 0));

    high_score_table final_table{};
    ASSERT_EQ(load_high_score_table(final_table), file_outcome::ok);
    EXPECT_EQ(final_table[0].score, 900 + processes * merges_each);
    EXPECT_EQ(file_bytes()->size(), 2580u);
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"pfile.dat"});
}

TEST_F(concurrent_saves, readers_among_twenty_saving_processes_always_see_one_whole_table) {
    write_file(file_of(default_high_score_table()));
    const auto codes = run_together([](int writer) {
        const high_score_table mine = table_of_writer(writer);
        for (int s = 0; s < 10; ++s) {
            if (save_high_score_table(mine) != file_outcome::ok) return 10;
            high_score_table seen{};
            if (load_high_score_table(seen) != file_outcome::ok) return 20;
            // Every entry from the same save: the defaults' names or one writer's.
            const bool defaults = file_of(seen) == file_of(default_high_score_table());
            for (const auto& r : seen)
                if (!defaults && r.name != seen[0].name) return 30;
        }
        return 0;
    });
    EXPECT_EQ(codes, std::vector<int>(processes, 0));

    const auto bytes = file_bytes();
    ASSERT_TRUE(bytes);
    std::set<std::string> whole_files;
    for (int w = 0; w < processes; ++w) whole_files.insert(file_of(table_of_writer(w)));
    EXPECT_EQ(whole_files.count(*bytes), 1u) << "the file is exactly one writer's table";
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"pfile.dat"});
}

TEST_F(concurrent_saves, a_saving_process_killed_at_any_moment_leaves_the_old_file_or_the_new_one) {
    const std::set<std::string> whole_files{file_of(default_high_score_table()), file_of(table_of_writer(1)),
                                            file_of(table_of_writer(2))};
    write_file(file_of(default_high_score_table()));
    std::mt19937 timing(7);
    for (int round = 0; round < 40; ++round) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (int s = 0;; ++s) save_high_score_table(table_of_writer(1 + s % 2));
        }
        ::usleep(200 + timing() % 3000);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        const auto bytes = file_bytes();
        ASSERT_TRUE(bytes) << "round " << round;
        ASSERT_EQ(whole_files.count(*bytes), 1u) << "round " << round << ": a torn file of " << bytes->size();
    }
    // The next save clears what killed saves left behind.
    ASSERT_EQ(save_high_score_table(default_high_score_table()), file_outcome::ok);
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"pfile.dat"});
}

TEST_F(concurrent_saves, records_appended_at_once_where_no_table_is_locked_give_one_header_and_every_line) {
    // Without a table there is no table lock: the record file's own lock is all
    // that keeps a second header out.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        std::filesystem::remove("pfile.csv");
        const auto codes = run_together([this](int i) {
            update_request request;
            request.record_line = "game " + std::to_string(i) + "\n";
            request.record_header = activity_record_header;
            const store_result result =
                posix.update([](const std::optional<found_table>&) { return table_change::keep(); }, request);
            return result.ok() && result.record_written ? 0 : 1;
        });
        EXPECT_EQ(codes, std::vector<int>(processes, 0));
        EXPECT_FALSE(std::filesystem::exists(high_score_file_name));
        const std::string record = file_bytes("pfile.csv").value_or("");
        const std::string header = activity_record_header;
        ASSERT_EQ(record.compare(0, header.size(), header), 0) << record;
        std::set<std::string> lines;
        std::istringstream rest(record.substr(header.size()));
        for (std::string line; std::getline(rest, line);) lines.insert(line);
        EXPECT_EQ(lines.size(), static_cast<std::size_t>(processes)) << record;
        EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), processes + 1) << record;
    }
}
