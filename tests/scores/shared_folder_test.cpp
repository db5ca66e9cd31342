// One table for a class on one machine: a teacher and pupils, each an account
// of their own, share a folder. The table keeps its owner, group and mode
// through every save, in a group-shared (setgid) folder with or without the
// sticky bit, after a save by root, and in a folder the pupils cannot write.
// The accounts are numeric ids, so no account needs to exist; acting as them
// needs root.
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "kit/activity_record.h"
#include "scoreclean/scoreclean.h"
#include "tests/scores/scores_fixture.h"

using namespace kit;

namespace {

constexpr gid_t class_group = 5000;
constexpr uid_t teacher = 5001, pupil_a = 5002, pupil_b = 5003, stranger = 5004;

struct account {
    uid_t uid;
    std::vector<gid_t> groups;  // the first is the primary group
};
const account teacher_account{teacher, {teacher, class_group}};
const account pupil_a_account{pupil_a, {pupil_a, class_group}};
const account pupil_b_account{pupil_b, {pupil_b, class_group}};
const account stranger_account{stranger, {stranger}};  // not in the class
const account root_account{0, {0}};

// Runs `body` in a child process as `who`, with the usual umask 022, in the
// folder `where`.
int as_account(const account& who, const std::string& where, const std::function<int()>& body) {
    return exit_code_of_child([&] {
        if (::chdir(where.c_str()) != 0) return 90;
        if (who.uid != 0 && (::setgroups(who.groups.size(), who.groups.data()) != 0 || ::setgid(who.groups[0]) != 0 ||
                             ::setuid(who.uid) != 0))
            return 91;
        ::umask(022);
        return body();
    });
}

// The teacher's way to make the table: scoreclean, answered y.
int run_scoreclean(fake_device& dev) {
    dev.type("yx");
    try {
        scoreclean_main();
    } catch (const program_end& end) {
        return 50 + end.code;
    }
    return 0;
}

// A pupil's finished game: the name goes in at its place, a line goes to the record.
int save_game(const std::string& name, std::uint16_t score) {
    const store_result result = update_high_score_table(
        [&](high_score_table& t, bool) {
            for (std::size_t k = 0; k < t.size(); ++k) {
                if (score <= t[k].score) continue;
                for (std::size_t j = t.size() - 1; j > k; --j) t[j] = t[j - 1];
                t[k] = {score, name};
                return true;
            }
            return false;
        },
        {}, name + "\n");
    return result.ok() ? 0 : 10 + static_cast<int>(result.outcome);
}

std::vector<std::string> names_in(const std::string& path) {
    high_score_table table;
    const auto bytes = file_bytes(path.c_str());
    if (!bytes || !decode_high_score_table(table_bytes(bytes->begin(), bytes->end()), table)) return {};
    std::vector<std::string> names;
    for (const auto& r : table) names.push_back(r.name);
    return names;
}

struct stat status_of(const std::string& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status;
}

class shared_folder : public in_temp_folder {
   protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "acting as several accounts needs root";
        in_temp_folder::SetUp();
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_exec);
        class_folder = (folder / "class").string();
        std::filesystem::create_directory(class_folder);
    }
    std::string class_folder;
    std::string table() const { return class_folder + "/pfile.dat"; }
};

}  // namespace

TEST_F(shared_folder, a_class_in_a_setgid_folder_shares_the_table_with_and_without_the_sticky_bit) {
    struct folder_case {
        const char* what;
        mode_t mode;
    };
    const folder_case cases[] = {{"setgid", 02775}, {"setgid and sticky", 03775}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(class_folder);
        std::filesystem::create_directory(class_folder);
        ASSERT_EQ(::chown(class_folder.c_str(), 0, class_group), 0);
        ASSERT_EQ(::chmod(class_folder.c_str(), c.mode), 0);

        // The teacher makes the table; in a group-shared folder it is the group's to write.
        ASSERT_EQ(as_account(teacher_account, class_folder, [&] { return run_scoreclean(dev); }), 0);
        const struct stat made = status_of(table());
        EXPECT_EQ(made.st_uid, teacher);
        EXPECT_EQ(made.st_gid, class_group);
        EXPECT_EQ(made.st_mode & 07777, 0664u);

        // Two pupils, root, and a pupil again, each get in.
        EXPECT_EQ(as_account(pupil_a_account, class_folder, [] { return save_game("Ada", 990); }), 0);
        EXPECT_EQ(as_account(pupil_b_account, class_folder, [] { return save_game("Bo", 980); }), 0);
        EXPECT_EQ(as_account(root_account, class_folder, [] { return save_game("Root", 970); }), 0);
        EXPECT_EQ(as_account(pupil_a_account, class_folder, [] { return save_game("Ada again", 960); }), 0);

        const std::vector<std::string> names = names_in(table());
        ASSERT_EQ(names.size(), 10u);
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
                  (std::vector<std::string>{"Ada", "Bo", "Root", "Ada again"}));
        const struct stat kept = status_of(table());
        EXPECT_EQ(kept.st_uid, teacher) << "the table stays the teacher's";
        EXPECT_EQ(kept.st_gid, class_group);
        EXPECT_EQ(kept.st_mode & 07777, 0664u);

        // The record beside it is the group's too, with one line a game.
        const struct stat record = status_of(class_folder + "/pfile.csv");
        EXPECT_EQ(record.st_gid, class_group);
        EXPECT_EQ(record.st_mode & 07777, 0664u);
        const auto lines = file_bytes((class_folder + "/pfile.csv").c_str());
        EXPECT_EQ(lines, std::string(activity_record_header) + "Ada\nBo\nRoot\nAda again\n");

        std::vector<std::string> entries;
        for (const auto& e : std::filesystem::directory_iterator(class_folder))
            entries.push_back(e.path().filename().string());
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{"pfile.csv", "pfile.dat"})) << "no temporary left";
    }
}

TEST_F(shared_folder, a_save_by_root_leaves_the_table_to_its_owner_and_the_next_pupil_gets_in) {
    ASSERT_EQ(::chown(class_folder.c_str(), 0, class_group), 0);
    ASSERT_EQ(::chmod(class_folder.c_str(), 02775), 0);
    write_file(file_of(default_high_score_table()), table().c_str());
    ASSERT_EQ(::chown(table().c_str(), pupil_a, class_group), 0);
    ASSERT_EQ(::chmod(table().c_str(), 0660), 0);

    EXPECT_EQ(as_account(root_account, class_folder, [] { return save_game("Root", 990); }), 0);
    const struct stat after_root = status_of(table());
    EXPECT_EQ(after_root.st_uid, pupil_a);
    EXPECT_EQ(after_root.st_gid, class_group);
    EXPECT_EQ(after_root.st_mode & 07777, 0660u);
    EXPECT_EQ(as_account(pupil_b_account, class_folder, [] { return save_game("Bo", 980); }), 0);
    EXPECT_EQ(names_in(table()).at(1), "Bo");
}

TEST_F(shared_folder, a_writable_table_in_a_folder_the_pupil_cannot_write_is_saved_in_place) {
    write_file(file_of(default_high_score_table()), table().c_str());
    ASSERT_EQ(::chmod(table().c_str(), 0666), 0);
    ASSERT_EQ(::chmod(class_folder.c_str(), 0555), 0);
    const ino_t inode = status_of(table()).st_ino;

    EXPECT_EQ(as_account(stranger_account, class_folder, [] { return save_game("Cy", 990); }), 0);
    EXPECT_EQ(names_in(table()).at(0), "Cy");
    const struct stat after = status_of(table());
    EXPECT_EQ(after.st_ino, inode) << "written in place: the same file";
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_mode & 07777, 0666u);
    EXPECT_EQ(after.st_size, 2580);
    EXPECT_FALSE(std::filesystem::exists(class_folder + "/pfile.csv")) << "the record cannot be made here";

    // A file-size limit below the table's size fails before the write: the table stays whole.
    const auto whole = file_bytes(table().c_str());
    EXPECT_EQ(as_account(stranger_account, class_folder,
                         [] {
                             std::signal(SIGXFSZ, SIG_IGN);
                             const rlimit limit{2048, 2048};
                             if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 92;
                             return save_game("Big", 999);
                         }),
              10 + static_cast<int>(file_outcome::write_failed));
    EXPECT_EQ(file_bytes(table().c_str()), whole);

    // A table that is not writable either stays as it was, and says why.
    ASSERT_EQ(::chmod(table().c_str(), 0644), 0);
    const auto before = file_bytes(table().c_str());
    EXPECT_EQ(as_account(stranger_account, class_folder, [] { return save_game("Di", 995); }),
              10 + static_cast<int>(file_outcome::write_failed));
    EXPECT_EQ(file_bytes(table().c_str()), before);
    ::chmod(class_folder.c_str(), 0755);
}

TEST_F(shared_folder, an_access_list_on_the_table_survives_its_owner_s_save) {
    // The teacher's table, 0644, with an access list entry that lets one pupil write it.
    ASSERT_EQ(::chown(class_folder.c_str(), teacher, teacher), 0);
    write_file(file_of(default_high_score_table()), table().c_str());
    ASSERT_EQ(::chown(table().c_str(), teacher, teacher), 0);
    ASSERT_EQ(::chmod(table().c_str(), 0644), 0);
    struct acl_entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    struct {
        std::uint32_t version = 2;
        acl_entry entries[5] = {{0x01, 6, ~0u}, {0x02, 6, pupil_a}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}};
    } acl;
    if (::setxattr(table().c_str(), "system.posix_acl_access", &acl, sizeof acl, 0) != 0)
        GTEST_SKIP() << "this file system keeps no access lists: " << std::strerror(errno);

    EXPECT_EQ(as_account(teacher_account, class_folder, [] { return save_game("Teacher", 990); }), 0);
    EXPECT_GT(::getxattr(table().c_str(), "system.posix_acl_access", nullptr, 0), 0) << "the list is still there";
    EXPECT_EQ(as_account(pupil_a_account, class_folder, [] { return save_game("Ada", 995); }), 0);
    EXPECT_EQ(names_in(table()).at(0), "Ada");
}
