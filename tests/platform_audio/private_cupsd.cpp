/*
 * Runs a CUPS scheduler in a temporary folder of its own, so tests can print without touching the
 * system's queues. The constructor writes the configuration and two shell backends, points this
 * process's CUPS client at the folder's socket, starts cupsd and waits until it accepts a
 * connection. The queue methods then run the usual CUPS commands against that socket, and a job
 * sent to a capture queue ends up in a file that captured() reads back. The client settings belong
 * to the whole process, so the scheduler made last is the one that printing code talks to.
 */
#include "private_cupsd.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::string& text, fs::perms mode) {
    std::ofstream(path) << text;
    fs::permissions(path, mode);
}

// A file that cannot be opened reads as empty, which is how captured() returns "" for a queue that
// has printed nothing.
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool answers(const std::string& socket_path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The address starts zeroed and at most size - 1 bytes are copied, so the path stays
    // zero-terminated.
    std::strncpy(addr.sun_path, socket_path.c_str(), sizeof addr.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// Runs a program with its output thrown away; true when it exits with 0.
bool run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // Looks the program up in PATH. The result is an error number, not -1, and when it is not 0
    // there is no child to wait for.
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// CUPS calls a backend without arguments to list its devices, and with five or six for a job; the
// sixth names a file, otherwise the data comes on standard input. Appending makes a sheet printed
// twice show up twice.
const char* capture_backend = R"(#!/bin/sh
# Appends the job's bytes to the file named by the device URI.
[ $# -eq 0 ] && { echo 'direct capture "Unknown" "Capture"'; exit 0; }
out=${DEVICE_URI#capture:}
if [ $# -ge 6 ]; then cat "$6" >> "$out"; else cat >> "$out"; fi
)";

// Standard input is read to its end before failing, so the sender meets a failed job and not a
// broken pipe. After exit 1 the queue's error policy decides what becomes of the job.
const char* failing_backend = R"(#!/bin/sh
# Takes the job and fails, as a printer that is off does.
[ $# -eq 0 ] && { echo 'direct failing "Unknown" "Failing"'; exit 0; }
if [ $# -lt 6 ]; then cat > /dev/null; fi
echo "ERROR: the printer is off" >&2
exit 1
)";

// Every @ stands for the test's folder.
const char* cups_files_conf = R"(ServerRoot @/root
RequestRoot @/spool
TempDir @/spool
CacheDir @/cache
StateDir @/state
ServerBin @/bin
DataDir /usr/share/cups
ErrorLog @/log/error_log
AccessLog @/log/access_log
PageLog @/log/page_log
Printcap @/printcap
FileDevice No
)";

// Listens only on the socket in the folder, so no port can clash with a scheduler already running.
// Without authentication the admin commands never stop to ask for a password.
const char* cupsd_conf = R"(Listen @/cups.sock
LogLevel info
Browsing Off
BrowseLocalProtocols none
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
)";

}  // namespace

private_cupsd::private_cupsd() {
    std::string pattern = (fs::temp_directory_path() / "cupsd-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    folder_ = pattern;
    socket_ = folder_ + "/cups.sock";
    // Must come before the start: cupsd reads these files, and its output is opened in the log
    // folder made here.
    write_files();

    // The test's own client settings: no default from the environment or
    // from a ~/.cups of the person running the tests.
    setenv("HOME", folder_.c_str(), 1);
    unsetenv("PRINTER");
    unsetenv("LPDEST");
    unsetenv("CUPS_SERVER");
    cupsSetServer(socket_.c_str());

    const std::string conf = folder_ + "/cupsd.conf", files = folder_ + "/cups-files.conf";
    // With -f cupsd stays in the foreground, so pid_ is the scheduler itself; stop() and the
    // waitpid calls depend on that.
    std::vector<std::string> args{"/usr/sbin/cupsd", "-f", "-c", conf, "-s", files};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (folder_ + "/log/stdout").c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (folder_ + "/log/stdout").c_str(), O_WRONLY | O_CREAT, 0600);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pid_ <= 0) return;

    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < give_up) {
        if (answers(socket_)) {
            ready_ = true;
            return;
        }
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            // The child has ended and been reaped, so its number may be given to another process;
            // -1 keeps stop() from signalling it.
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

private_cupsd::~private_cupsd() {
    // The scheduler goes first, as it would otherwise still be writing into the folder being
    // removed. The error_code overload keeps a failed removal from throwing out of the destructor.
    stop();
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

void private_cupsd::stop() {
    // Makes a second call harmless, such as the destructor's after a test has stopped the
    // scheduler itself.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waitpid(pid_, nullptr, WNOHANG) != pid_) {
        // After five seconds without an exit the scheduler is killed; the blocking waitpid then
        // reaps it, so no zombie is left.
        if (std::chrono::steady_clock::now() > give_up) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    ready_ = false;
}

std::string private_cupsd::in_folder(const char* text) const {
    std::string out;
    // With the folder /tmp/cupsd-abc, "Listen @/cups.sock" becomes "Listen
    // /tmp/cupsd-abc/cups.sock". There is no escape, so the templates cannot hold a literal @.
    for (const char* c = text; *c; ++c) out += *c == '@' ? folder_ : std::string(1, *c);
    return out;
}

void private_cupsd::write_files() const {
    const fs::path f = folder_;
    for (const char* sub : {"root", "spool", "cache", "state", "log", "out", "bin", "bin/backend"})
        fs::create_directories(f / sub);
    // Children of a scheduler started by root run as lp: let them in.
    fs::permissions(f, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec);
    fs::permissions(f / "out", fs::perms::all);
    // ServerBin points into the folder, so the system's helper programs are linked in, while the
    // backends are the test's own.
    fs::create_directory_symlink("/usr/lib/cups/daemon", f / "bin/daemon");
    fs::create_directory_symlink("/usr/lib/cups/notifier", f / "bin/notifier");
    // Owner-only backends run as the scheduler's own user.
    write_file(f / "bin/backend/capture", capture_backend, fs::perms::owner_all);
    write_file(f / "bin/backend/failing", failing_backend, fs::perms::owner_all);

    const auto conf_mode =
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    write_file(f / "cups-files.conf", in_folder(cups_files_conf), conf_mode);
    write_file(f / "cupsd.conf", in_folder(cupsd_conf), conf_mode);
}

std::string private_cupsd::why_not() const {
    return "cupsd did not answer on " + socket_ + ":\n" + read_all(folder_ + "/log/stdout") +
           read_all(folder_ + "/log/error_log");
}

bool private_cupsd::admin(const std::vector<std::string>& args) const {
    // The -h option goes right after the program's name, ahead of the options that act on the
    // server: {"lpadmin", "-d", "desk"} runs as lpadmin -h socket -d desk. args must hold at least
    // the name.
    std::vector<std::string> full{args[0], "-h", socket_};
    full.insert(full.end(), args.begin() + 1, args.end());
    return run(full);
}

bool private_cupsd::add_queue(const std::string& name, const std::string& backend, const std::string& error_policy) {
    const std::string uri = backend == "capture" ? "capture:" + folder_ + "/out/" + name : backend + ":/";
    // No driver is named, so the queue is raw and passes bytes on unchanged. After -p, -E enables
    // the queue and lets it accept jobs; before it, the same letter would ask for encryption.
    return admin({"lpadmin", "-p", name, "-v", uri, "-o", "printer-error-policy=" + error_policy, "-E"});
}

bool private_cupsd::make_default(const std::string& name) { return admin({"lpadmin", "-d", name}); }
// A disabled queue still accepts jobs and holds them, whereas cupsreject turns new ones away; the
// two make separate not-ready cases.
bool private_cupsd::stop_queue(const std::string& name) { return admin({"cupsdisable", name}); }
bool private_cupsd::start_queue(const std::string& name) { return admin({"cupsenable", name}); }
bool private_cupsd::reject_jobs(const std::string& name) { return admin({"cupsreject", name}); }

// Reads the file directly, so it works after stop() too, until the destructor removes the folder.
std::string private_cupsd::captured(const std::string& name) const { return read_all(folder_ + "/out/" + name); }

int jobs_on_server() {
    cups_job_t* jobs = nullptr;
    // Asks the server set by cupsSetServer for the jobs of all queues and users, finished ones
    // included; a failed query gives -1.
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(n, jobs);
    return n;
}
