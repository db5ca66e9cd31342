// The Windows table store on a real folder: the file's bytes as they are,
// the faults the system reports, and saves that neither tear nor get lost
// while other writers and readers work on the same file.
#include "platform/windows/win_table_store.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kit::file_outcome;
using kit::found_table;
using kit::store_fault;
using kit::table_bytes;
using kit::table_change;

// The table's bytes as an update under the lock finds them.
kit::store_result read_table(win_table_store& store, table_bytes& bytes) {
    // An ok result does not tell whether there was a table, because keeping nothing is also a
    // success. The callback therefore notes what it was given.
    bool found = false;
    kit::store_result result = store.update([&](const std::optional<found_table>& current) {
        found = current.has_value();
        // Without a table the caller's `bytes` stay as they were, so a test has to look at the
        // result before it trusts them.
        if (current) bytes = current->bytes;
        return table_change::keep();
    });
    // An update that fails before it calls back also leaves `found` false. The test for ok keeps
    // such a failure under its own outcome instead of turning it into a missing file.
    if (result.ok() && !found) result.outcome = file_outcome::missing;
    return result;
}

auto replace_with(const table_bytes& bytes) {
    // The lambda owns a copy of the bytes, since the argument is often a temporary. It ignores the
    // table it is given, so it suits requests that read first and requests that do not.
    return [bytes](const std::optional<found_table>&) { return table_change::replace(bytes); };
}

// Gives each test an empty folder of its own and looks at the files there without going through
// the store. What the store claims in its results can thus be checked against what is really on
// the disk.
class store_folder : public ::testing::Test {
   protected:
    void SetUp() override {
        // The process number parts test programs that run at the same time, the test's name parts
        // the tests within one program.
        folder = fs::temp_directory_path() / ("tutor-store-" + std::to_string(GetCurrentProcessId()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Windows gives process numbers out again, so a stopped run may have left a folder of this
        // very name. Its files would upset the tests that compare the full list of names.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        // Cleaning up is no part of the test: a folder that cannot be opened or removed is passed
        // over without an exception.
        std::error_code ignored;
        // The read-only test leaves its table with that attribute set, and a plain Windows delete
        // refuses such a file.
        for (const auto& entry : fs::directory_iterator(folder, ignored))
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(folder, ignored);
    }
    std::wstring path(const char* name) const { return (folder / name).wstring(); }
    // Opened as binary, or the C++ library would turn line ends around and hide what the store
    // wrote. A file that is missing gives an empty string, the same as an empty one.
    std::string bytes_of(const char* name) const {
        std::ifstream in(folder / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The order is the file system's own, so a test that expects more than one name sorts both
    // lists first. Folders are listed too.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
        return out;
    }
    fs::path folder;
};

// Every byte value, line ends and a 26 (the old end-of-file mark) among
// them: a file opened in text mode would change them.
table_bytes every_byte() {
    table_bytes bytes(2580);
    // As 7 is odd, 256 indexes in a row give 256 different values: index 0 gives 13, index 35
    // gives 258, which is stored as 2. The 2580 bytes go round ten times, so the four bytes set
    // below take no value out of the table.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 13);
    // Each of these shows another change of text mode: a pair of \r and \n read as one \n, a 26
    // taken for the end of the file, and a lone \n written with a \r before it.
    bytes[0] = '\r';
    bytes[1] = '\n';
    bytes[2] = 26;
    bytes[3] = '\n';
    return bytes;
}

TEST_F(store_folder, the_file_keeps_its_bytes_as_they_are_and_no_temporary_file_stays) {
    win_table_store store(path("pfile.dat"));
    table_bytes read;
    const auto missing = read_table(store, read);
    EXPECT_EQ(missing.outcome, file_outcome::missing);
    EXPECT_EQ(missing.table, kit::table_state::absent);

    const table_bytes first = every_byte();
    EXPECT_TRUE(store
                    .update([&](const auto& current) {
                        // The callback runs for an absent table too, with an empty optional, and
                        // its replacement then creates the file.
                        EXPECT_FALSE(current.has_value());
                        return table_change::replace(first);
                    })
                    .ok());
    // Compared with == inside EXPECT_TRUE, so that a failure does not print thousands of
    // unreadable bytes.
    EXPECT_TRUE(bytes_of("pfile.dat") == std::string(first.begin(), first.end()));

    table_bytes second = first;
    // One byte differs, 201 before (100 * 7 + 13 = 713, less 512), and the size stays the same.
    // Old contents taken for new ones would show by this byte alone.
    second[100] = 0;
    EXPECT_TRUE(store
                    .update([&](const auto& current) {
                        EXPECT_TRUE(current && current->bytes == first && current->size == first.size());
                        return table_change::replace(second);
                    })
                    .ok());
    ASSERT_TRUE(read_table(store, read).ok());
    EXPECT_TRUE(read == second);
    // A change that keeps the file writes nothing.
    EXPECT_TRUE(store.update([](const auto&) { return table_change::keep(); }).ok());
    // The full list of names also rules out a lock file or a table set aside that was left behind.
    EXPECT_EQ(names(), std::vector<std::string>{"pfile.dat"});
}

TEST_F(store_folder, faults_are_the_systems_own) {
    table_bytes bytes;
    {
        win_table_store store(path("no such folder\\pfile.dat"));
        // With reading first, the missing folder is met while reading; the request below skips
        // that step and meets it while writing. The outcome names the step, the fault names the
        // cause, which is the same for both.
        const auto merged = store.update(replace_with(every_byte()));
        EXPECT_EQ(merged.outcome, file_outcome::read_failed);
        EXPECT_EQ(merged.fault, store_fault::path_not_found);
        EXPECT_FALSE(merged.reason.empty());
        // Windows ends its message texts with a line break, which has to be gone before the reason
        // can stand within a sentence.
        EXPECT_NE(merged.reason.back(), '\n');
        kit::update_request unread;
        unread.read_first = false;
        const auto saved = store.update(replace_with(every_byte()), unread);
        EXPECT_EQ(saved.outcome, file_outcome::write_failed);
        EXPECT_EQ(saved.fault, store_fault::path_not_found);
    }
    {
        // A program that holds the table without sharing it: busy, as a held
        // lock, and the table as it was.
        win_table_store store(path("pfile.dat"));
        ASSERT_TRUE(store.update(replace_with(every_byte())).ok());
        // A share mode of 0 makes Windows refuse other attempts to open the file for reading or
        // writing until this handle is closed.
        HANDLE held = CreateFileW(path("pfile.dat").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        for (const bool read_first : {true, false}) {
            kit::update_request request;
            request.read_first = read_first;
            // The handle is closed further down by this same thread, so a store that waited for it
            // would wait in vain.
            request.wait_for_lock = false;
            const auto merged = store.update(replace_with(table_bytes(2580, 1)), request);
            EXPECT_EQ(merged.outcome, file_outcome::busy) << read_first;
        }
        CloseHandle(held);
        // The refused updates carried a table of ones. The old bytes show that no part of it got
        // through.
        const table_bytes first = every_byte();
        EXPECT_TRUE(bytes_of("pfile.dat") == std::string(first.begin(), first.end()));
        EXPECT_TRUE(store.update(replace_with(table_bytes(2580, 1))).ok()) << "let go, it is the table again";
    }
}

// A PC cloned from the same image may have this PC's name and a process of
// this number saving into the same folder: its temporary files and files
// aside are never opened over or replaced, the save takes other names.
TEST_F(store_folder, files_of_another_save_under_this_pcs_and_processs_names_are_left_alone) {
    // MAX_COMPUTERNAME_LENGTH leaves out the closing zero, hence the one more; the size is passed
    // in characters, not bytes.
    wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    ASSERT_TRUE(GetComputerNameW(computer, &size));
    // This has to match the names the store builds: table, computer, process number, then a
    // counter and the ending. If that pattern changes, the planted files no longer stand in the
    // store's way and the test passes without testing anything.
    const std::string own = "pfile.dat." + utf8_of(computer) + "." + std::to_string(GetCurrentProcessId()) + ".";
    // Two numbers of each kind are taken, so stepping past a single occupied name is not enough.
    const std::vector<std::string> planted = {own + "1.tmp", own + "2.tmp", own + "1.old", own + "2.old"};
    // Its first table: the temporary a new name, put where no table is.
    std::ofstream(folder / planted[0], std::ios::binary) << "another save's";
    win_table_store store(path("pfile.dat"));
    ASSERT_TRUE(store.update(replace_with(every_byte())).ok()) << "the first table";
    // (Beside no table, a file aside is a stopped save's table, put back.)
    for (const std::string& name : planted) std::ofstream(folder / name, std::ios::binary) << "another save's";
    // Three saves in a row, more than there are planted numbers, so that names chosen later are
    // put to the test as well.
    for (int k = 1; k <= 3; ++k)
        ASSERT_TRUE(store.update(replace_with(table_bytes(2580, static_cast<std::uint8_t>(k)))).ok()) << k;
    // The table of the last round, k = 3, filled with that value.
    EXPECT_EQ(bytes_of("pfile.dat"), std::string(2580, '\3'));
    for (const std::string& name : planted) EXPECT_EQ(bytes_of(name.c_str()), "another save's") << name;
    std::vector<std::string> expected = planted;
    expected.push_back("pfile.dat");
    std::vector<std::string> found = names();
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected) << "no file of its own left";
}

TEST_F(store_folder, a_read_only_table_is_refused_with_the_reason_and_left_as_it_was) {
    win_table_store store(path("pfile.dat"));
    ASSERT_TRUE(store.update(replace_with(every_byte())).ok());
    ASSERT_TRUE(SetFileAttributesW(path("pfile.dat").c_str(), FILE_ATTRIBUTE_READONLY));
    // Four ways through a save: plain, with the old table kept, with a record line, and without
    // reading first. A read-only table must stop each of them before it has changed anything in
    // the folder.
    kit::update_request plain, keep, game, unread;
    keep.keep_old = true;
    game.record_line = "a game\n";
    game.record_header = "header\n";
    unread.read_first = false;
    for (const kit::update_request& request : {plain, keep, game, unread}) {
        const auto saved = store.update(replace_with(table_bytes(2580, 3)), request);
        EXPECT_EQ(saved.outcome, file_outcome::write_failed);
        EXPECT_EQ(saved.fault, store_fault::access_denied);
        EXPECT_FALSE(saved.reason.empty());
        // This matters for `game`, which brings a line: with the table refused, its record is not
        // written either, and the list of names below shows that no record file was begun.
        EXPECT_FALSE(saved.record_written);
    }
    const table_bytes first = every_byte();
    EXPECT_TRUE(bytes_of("pfile.dat") == std::string(first.begin(), first.end()));
    // The attribute is still there, so the store did not clear it to get its save through.
    EXPECT_TRUE(GetFileAttributesW(path("pfile.dat").c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(names(), std::vector<std::string>{"pfile.dat"}) << "no file aside, no temporary file, no record";
    table_bytes bytes;
    // `read_table` goes through an update that keeps the table, and such an update must not ask
    // for the right to write.
    EXPECT_TRUE(read_table(store, bytes).ok()) << "it can still be read";
}

TEST_F(store_folder, a_folder_of_the_tables_name_is_refused_as_a_folder) {
    fs::create_directory(folder / "pfile.dat");
    win_table_store store(path("pfile.dat"));
    for (const bool read_first : {true, false}) {
        kit::update_request request;
        request.read_first = read_first;
        // Windows answers an attempt to open a folder as a file with "access denied", which would
        // send the user looking for missing rights. Both kinds of request have to give the clearer
        // outcome and text.
        const auto saved = store.update(replace_with(every_byte()), request);
        EXPECT_EQ(saved.outcome, file_outcome::refused) << read_first;
        EXPECT_EQ(saved.reason, "it is a folder, not a table file");
    }
    EXPECT_TRUE(fs::is_directory(folder / "pfile.dat"));
    EXPECT_EQ(names(), std::vector<std::string>{"pfile.dat"});
}

TEST_F(store_folder, the_record_has_windows_line_ends_and_a_line_a_spreadsheet_keeps_out_goes_with_the_next) {
    win_table_store store(path("pfile.dat"));
    kit::update_request request;
    request.record_header = "date,name\n";
    // The literal is broken in two because a hex escape takes in as many hex digits as follow:
    // \xA9 with the "a" right behind it would be read as one number.
    request.record_line =
        "1,\"L\xC3\xA9"
        "a\"\n";
    const auto first = store.update(replace_with(every_byte()), request);
    EXPECT_TRUE(first.record_written);
    // A new record starts with the UTF-8 mark and the header. The request's \n became \r\n on the
    // way to the file.
    EXPECT_EQ(bytes_of("pfile.csv"),
              "\xEF\xBB\xBF"
              "date,name\r\n1,\"L\xC3\xA9"
              "a\"\r\n");
    // A spreadsheet holds the record: the table is saved, the line kept.
    HANDLE held = CreateFileW(path("pfile.csv").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    request.record_line = "2,\"Bo\"\n";
    const auto second = store.update(replace_with(table_bytes(2580, 4)), request);
    // The outcome speaks for the table alone. Whether the record was written, and why not, has its
    // own fields, so a caller that looks at `ok` only will not hear of the delay.
    EXPECT_TRUE(second.ok());
    EXPECT_FALSE(second.record_written);
    EXPECT_FALSE(second.record_failure.empty());
    // A line without a change to the table meets the same open record and has to be kept in the
    // same way.
    const auto alone = store.append_record("3,\"Cy\"\n", request.record_header);
    EXPECT_FALSE(alone.record_written);
    CloseHandle(held);
    EXPECT_EQ(bytes_of("pfile.dat"), std::string(2580, '\4'));
    request.record_line = "4,\"Di\"\n";
    EXPECT_TRUE(store.update(replace_with(table_bytes(2580, 5)), request).record_written);
    EXPECT_EQ(bytes_of("pfile.csv"),
              "\xEF\xBB\xBF"
              "date,name\r\n1,\"L\xC3\xA9"
              "a\"\r\n2,\"Bo\"\r\n3,\"Cy\"\r\n4,\"Di\"\r\n");
}

// What a spreadsheet keeps out waits on disk (pfile.csv.waiting), so that a
// quit loses none of it, for the next program that can write the record; a
// table held open by another program still gets its record line.
TEST_F(store_folder, lines_a_spreadsheet_keeps_out_wait_on_disk_for_the_next_program_that_can_write) {
    kit::update_request request;
    request.record_header = "date,name\n";
    {
        // The block ends this store's life before the next one is made, so nothing held in memory
        // can carry the lines over.
        win_table_store tutor(path("pfile.dat"));
        request.record_line = "1,Al\n";
        // The first line creates the record, as there must be a file for the spreadsheet to hold.
        ASSERT_TRUE(tutor.update(replace_with(every_byte()), request).record_written);
        HANDLE spreadsheet =
            CreateFileW(path("pfile.csv").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(spreadsheet, INVALID_HANDLE_VALUE);
        request.record_line = "2,Bo\n";
        EXPECT_FALSE(tutor.update(replace_with(table_bytes(2580, 2)), request).record_written);
        EXPECT_FALSE(tutor.append_record("3,Cy\n", request.record_header).record_written);
        CloseHandle(spreadsheet);
        // The waiting lines have plain \n ends and neither mark nor header. Those belong to the
        // record and are added when the lines move there.
        EXPECT_EQ(bytes_of("pfile.csv.waiting"), "2,Bo\n3,Cy\n");
    }  // the pupil quits
    win_table_store next(path("pfile.dat"));
    request.record_line = "4,Di\n";
    // The save that can write again takes the waiting lines first and then adds its own, which
    // keeps the games in order.
    EXPECT_TRUE(next.update(replace_with(table_bytes(2580, 4)), request).record_written);
    EXPECT_EQ(bytes_of("pfile.csv"),
              "\xEF\xBB\xBF"
              "date,name\r\n1,Al\r\n2,Bo\r\n3,Cy\r\n4,Di\r\n");
    // An empty text is what `bytes_of` gives for an emptied file and for a removed one, so both
    // ways of clearing it will do.
    EXPECT_EQ(bytes_of("pfile.csv.waiting"), "") << "taken, and nothing taken twice";
    // A backup tool holds the table without sharing it: the record is written all the same.
    HANDLE backup = CreateFileW(path("pfile.dat").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(backup, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(next.append_record("5,Ed\n", request.record_header).record_written);
    CloseHandle(backup);
    EXPECT_TRUE(bytes_of("pfile.csv").ends_with("4,Di\r\n5,Ed\r\n")) << bytes_of("pfile.csv");
    EXPECT_TRUE(next.capabilities().records_refused_games);
}

TEST_F(store_folder, a_request_keeps_the_old_table_appends_the_record_and_does_not_wait_when_told) {
    win_table_store store(path("pfile.dat"));
    const table_bytes first = every_byte();
    kit::update_request request;
    // These lines already end in \r\n. The record below has them unchanged, so the conversion must
    // not put a second \r before the \n.
    request.record_line = "line one\r\n";
    request.record_header = "header\r\n";
    ASSERT_TRUE(store.update(replace_with(first), request).ok());
    // The request is used again with its header still set; the record exists by now, so the header
    // must not appear twice.
    request.keep_old = true;
    request.record_line = "line two\r\n";
    const auto kept = store.update(replace_with(table_bytes(2580, 7)), request);
    ASSERT_TRUE(kept.ok()) << kept.reason;
    EXPECT_TRUE(kept.record_written);
    EXPECT_TRUE(kept.kept_old);
    EXPECT_EQ(kept.kept_as, utf8_of(path("pfile.dat")) + "~");
    // The file with the ~ holds the table from before this save, not the new one.
    EXPECT_TRUE(bytes_of("pfile.dat~") == std::string(first.begin(), first.end()));
    EXPECT_EQ(bytes_of("pfile.dat"), std::string(2580, '\x07'));
    EXPECT_EQ(bytes_of("pfile.csv"),
              "\xEF\xBB\xBF"
              "header\r\nline one\r\nline two\r\n");

    // Another writer holds the lock: told not to wait, the change hears busy
    // and the table stays.
    std::atomic<bool> holding{false}, release{false};
    // A second store in another thread plays the other program. Its callback runs while the lock
    // is held, so staying in the callback keeps the lock.
    std::thread holder([&] {
        win_table_store other(path("pfile.dat"));
        other.update([&](const std::optional<found_table>&) {
            // Set from within the callback, this tells the main thread that the lock is really
            // taken. Set any earlier, the update below might get in first and succeed.
            holding = true;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return table_change::keep();
        });
    });
    while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kit::update_request no_wait;
    no_wait.wait_for_lock = false;
    const auto busy = store.update(replace_with(first), no_wait);
    // Let go before the join, or both threads would wait for each other. The result is checked
    // after the join, so that a failed check cannot leave the holder waiting.
    release = true;
    holder.join();
    EXPECT_EQ(busy.outcome, file_outcome::busy);
    EXPECT_EQ(bytes_of("pfile.dat"), std::string(2580, '\x07'));
    EXPECT_TRUE(store.update(replace_with(first), no_wait).ok());  // free again
    // The ending is replaced where there is one, and .csv is added where there is none, as in the
    // next line.
    EXPECT_EQ(record_file_path(L"S:\\class\\pfile.dat"), L"S:\\class\\pfile.csv");
    EXPECT_EQ(record_file_path(L"table"), L"table.csv");
}

TEST_F(store_folder, writers_at_once_lose_no_change_and_readers_never_see_a_torn_file) {
    // Each writer adds one to the count in the file's bytes, many times over;
    // each has its own handle, so that the lock works between them as it
    // does between programs.
    constexpr int writers = 4, changes = 25;
    {
        // The count starts at zero in all 2580 bytes. As each change adds one to the whole table,
        // a complete file has the same value throughout, and the reader below relies on this.
        win_table_store store(path("pfile.dat"));
        ASSERT_TRUE(store.update(replace_with(table_bytes(2580, 0))).ok());
    }
    std::atomic<bool> done{false};
    std::atomic<int> failures{0}, torn{0}, reads{0};
    std::thread reader([&] {
        // A plain reader that takes no lock, as another program might: a
        // moment without a file (the table moved aside) is no torn read.
        while (!done) {
            // The reader shares reading, writing and deleting, so that its open handle does not
            // keep the writers from replacing the table.
            HANDLE file = CreateFileW(path("pfile.dat").c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE) continue;
            // Room for more than a table, so that a file that grew too long shows in its size and
            // is not cut to fit.
            table_bytes bytes(4096);
            DWORD got = 0, n = 0;
            while (ReadFile(file, bytes.data() + got, 4096 - got, &n, nullptr) && n > 0) got += n;
            CloseHandle(file);
            bytes.resize(got);
            ++reads;
            if (bytes.size() != 2580) ++torn;
            // Two different values in one file mean that parts of two saves were mixed. One find
            // is enough, hence the break.
            for (std::uint8_t b : bytes)
                if (b != bytes[0]) {
                    ++torn;
                    break;
                }
        }
    });
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&] {
            win_table_store store(path("pfile.dat"));
            for (int n = 0; n < changes; ++n) {
                // Reading and replacing happen within one update, under one lock. Were they two
                // steps, two writers could both read 7 and both write 8, and one change would be
                // lost.
                const auto result = store.update([&](const std::optional<found_table>& current) {
                    if (!current) {
                        ++failures;
                        ADD_FAILURE() << "the file seemed missing";
                        // The callback has to return a change even when the test has failed;
                        // keeping writes nothing that would cover up the fault.
                        return table_change::keep();
                    }
                    table_bytes next = current->bytes;
                    for (auto& b : next) b = static_cast<std::uint8_t>(b + 1);
                    return table_change::replace(next);
                });
                if (!result.ok()) {
                    ++failures;
                    ADD_FAILURE() << "a save failed: " << result.reason;
                }
            }
        });
    for (auto& t : threads) t.join();
    // The order counts: the reader works until the last writer has finished, and it leaves its
    // loop only after `done` is set, so joining it earlier would never end.
    done = true;
    reader.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(torn, 0);
    // Without a single successful read, the zero for torn files would prove nothing.
    EXPECT_GT(reads, 0);
    const std::string file = bytes_of("pfile.dat");
    // ASSERT, because the next check looks at the first byte, which an empty file does not have.
    ASSERT_EQ(file.size(), 2580u);
    // 4 writers with 25 changes each make 100, which fits in a byte. Raising the numbers beyond
    // 255 changes in all would make the count start again from 0 and this comparison fail.
    EXPECT_EQ(static_cast<unsigned char>(file[0]), writers * changes);
    EXPECT_EQ(names(), std::vector<std::string>{"pfile.dat"});
}

}  // namespace
