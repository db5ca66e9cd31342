/*
 * Runs the real server binary as a child process on a loopback port and talks to it over HTTP as
 * the teacher. The constructor prepares the data folder, the port and the password; start() forks
 * the server, waits until it accepts connections and signs in. The sign-in leaves a session cookie
 * and a CSRF token that the class methods send, so they need a successful start() first. stop()
 * ends the process but keeps folder and port, so the next start() finds the same data. A request
 * without the expected status throws std::runtime_error.
 */
#include "running_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

namespace {

constexpr const char* password = "correct horse battery";

// sin_port stays 0 from the `{}` initialisation, so bind() lets the kernel pick an unused port and
// getsockname() reads back which one.
int free_port() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(s);
    return ntohs(address.sin_port);
}

// Probes by connecting: on loopback the attempt is refused at once while nothing listens on the
// port.
bool listens(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return ok;
}

// The teacher's side of the test, over https too (the test trusts its own server).
httplib::Client teacher_client(const std::string& url) {
    httplib::Client client(url);
    client.enable_server_certificate_verification(false);
    return client;
}

}  // namespace

std::string running_server::url() const {
    // The certificate path alone decides the scheme, here and in start().
    return tls_cert_.empty() ? "http://127.0.0.1:" + std::to_string(port_)
                             : "https://localhost:" + std::to_string(port_);
}

running_server::running_server(std::string tls_cert, std::string tls_key)
    : tls_cert_(std::move(tls_cert)), tls_key_(std::move(tls_key)) {
    // mkdtemp() overwrites the X's in place, so this must be a writable array, not a pointer to a
    // literal.
    char pattern[] = "/tmp/tutor-class-server-XXXXXX";
    folder_ = ::mkdtemp(pattern) ? pattern : "";
    port_ = free_port();
    // The teacher's password, from standard input.
    const std::string init = std::string(TUTOR_SERVER_BINARY) + " --data " + folder_ + " --init >/dev/null 2>&1";
    FILE* pipe = ::popen(init.c_str(), "w");
    if (!pipe) throw std::runtime_error("tutor-server --init did not start");
    std::fprintf(pipe, "%s\n", password);
    // pclose() waits for the command and returns its exit status, so the password is set before
    // start() can run.
    if (::pclose(pipe) != 0) throw std::runtime_error("tutor-server --init failed");
}

running_server::~running_server() {
    // The process must be gone before its folder is removed, or it could still write there.
    stop();
    // With an error_code, remove_all() reports failure here instead of throwing out of a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

bool running_server::start() {
    if (pid_ > 0) return true;
    pid_ = ::fork();
    if (pid_ == 0) {
        const std::string listen = "127.0.0.1:" + std::to_string(port_);
        const std::string log = folder_ + "/server.log";
        // Append mode keeps the log of earlier runs when the server is started again.
        std::freopen(log.c_str(), "a", stdout);
        std::freopen(log.c_str(), "a", stderr);
        // execl() returns only on failure; _exit() then ends the child without running the exit
        // handlers inherited from the test process.
        if (tls_cert_.empty())
            ::execl(TUTOR_SERVER_BINARY, "tutor-server", "--data", folder_.c_str(), "--listen", listen.c_str(),
                    static_cast<char*>(nullptr));
        else
            ::execl(TUTOR_SERVER_BINARY, "tutor-server", "--data", folder_.c_str(), "--listen", listen.c_str(),
                    "--tls-cert", tls_cert_.c_str(), "--tls-key", tls_key_.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // 400 tries with 50 ms between them give the server about 20 seconds.
    for (int k = 0; k < 400; ++k) {
        if (listens(port_)) {
            teacher_sign_in();
            return true;
        }
        int status = 0;
        // WNOHANG makes waitpid() return 0 while the child runs. Once it has exited it is reaped
        // here, and pid_ is reset so that stop() can't signal a number the system may reuse.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void running_server::stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Blocks until the process has ended, so a following start() doesn't meet the old one on the
    // same port and data.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

void running_server::teacher_sign_in() {
    httplib::Client client = teacher_client(url());
    const auto answer = client.Post(
        "/api/teacher/signin", nlohmann::json{{"name", "admin"}, {"password", password}}.dump(), "application/json");
    if (!answer || answer->status != 200) throw std::runtime_error("the teacher could not sign in");
    const std::string cookie = answer->get_header_value("Set-Cookie");
    // Keeps only the name=value pair: "sid=abc; Path=/" becomes "sid=abc". Without a semicolon,
    // find() gives npos and the whole text stays.
    cookie_ = cookie.substr(0, cookie.find(';'));
    csrf_ = nlohmann::json::parse(answer->body)["csrf"];
}

std::map<std::string, std::string> running_server::make_class(const std::string& name,
                                                              const std::vector<std::string>& pupils) {
    // The roster is one name per line: {"Ann", "Bob"} becomes "Ann\nBob\n".
    std::string roster;
    for (const std::string& pupil : pupils) roster += pupil + "\n";
    httplib::Client client = teacher_client(url());
    const auto answer = client.Post("/api/teacher/classes", {{"Cookie", cookie_}, {"X-CSRF-Token", csrf_}},
                                    nlohmann::json{{"name", name}, {"roster", roster}}.dump(), "application/json");
    if (!answer || answer->status != 201) throw std::runtime_error("no class made");
    std::map<std::string, std::string> codes;
    const nlohmann::json made = nlohmann::json::parse(answer->body);
    // Keyed by name, so if two pupils in the answer share one, the later code replaces the
    // earlier.
    for (const auto& pupil : made.at("pupils")) codes[pupil.at("name")] = pupil.at("code");
    return codes;
}

void running_server::allow_away_results(const std::string& class_name) {
    httplib::Client client = teacher_client(url());
    const auto answer = client.Post(("/api/teacher/classes/" + class_name + "/away-results").c_str(),
                                    {{"Cookie", cookie_}, {"X-CSRF-Token", csrf_}},
                                    nlohmann::json{{"allowed", true}}.dump(), "application/json");
    if (!answer || answer->status != 200) throw std::runtime_error("the class's games played away were not allowed");
}

std::string running_server::link(const std::string& class_name) const {
    httplib::Client client = teacher_client(url());
    const auto answer = client.Get(("/api/teacher/classes/" + class_name).c_str(), {{"Cookie", cookie_}});
    if (!answer || answer->status != 200) throw std::runtime_error("no class read");
    return class_name + "-" + nlohmann::json::parse(answer->body).at("key").get<std::string>();
}

std::vector<table_entry> running_server::table(const std::string& class_name) {
    httplib::Client client = teacher_client(url());
    const auto answer = client.Get(("/api/teacher/classes/" + class_name + "/table").c_str(), {{"Cookie", cookie_}});
    if (!answer || answer->status != 200) throw std::runtime_error("no table read");
    std::vector<table_entry> entries;
    const nlohmann::json read = nlohmann::json::parse(answer->body);
    // The braces fill table_entry in its declared order: name, score, account. The server's order
    // of entries is kept.
    for (const auto& entry : read.at("entries")) entries.push_back({entry["name"], entry["score"], entry["account"]});
    return entries;
}

std::string running_server::records(const std::string& class_name) {
    httplib::Client client = teacher_client(url());
    const auto answer =
        client.Get(("/api/teacher/classes/" + class_name + "/records.csv").c_str(), {{"Cookie", cookie_}});
    if (!answer || answer->status != 200) throw std::runtime_error("no record read");
    return answer->body;
}
