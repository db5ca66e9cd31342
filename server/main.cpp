// tutor-server: one table of the best players, one record and one roster
// per class, for every edition of the tutor, and the browser edition's page.
//
//   tutor-server [--listen ADDR:PORT] (--data FOLDER | --database postgresql://...)
//                [--page FOLDER] [--tls-cert FILE --tls-key FILE] [--behind-proxy]
//                [--public-url URL]
//   tutor-server --init [--teacher NAME] ...   makes the administrating teacher
//                             (or sets their password anew), the password asked
//                             without echo on a terminal, else the first line
//                             of standard input
//   tutor-server --backup FILE ... / --restore FILE ...   copies of the SQLite database
//   tutor-server --config FILE ...   the settings of FILE first (default /etc/talliveronska/server.conf)
//
// Runs in the foreground, one line on standard error per request, and stops
// on SIGTERM or SIGINT once the requests in hand are answered.
#include <getopt.h>
#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <thread>

#include "server/admin.h"
#include "server/http/respond.h"
#include "server/http/router.h"
#include "server/http/secrets.h"
#include "server/http/server_app.h"
#include "server/rules/class_rules.h"

namespace {

constexpr const char* usage =
    "Usage: tutor-server [OPTION]...\n"
    "Keeps the classes' tables of the best players, their records and rosters, and serves the tutor's page.\n\n"
    "  --listen ADDR:PORT   where to listen (default 127.0.0.1:8080)\n"
    "  --data FOLDER        keep the data in FOLDER/tutor-server.sqlite (on local disk, never a network share)\n"
    "  --database URL       keep the data in PostgreSQL (postgresql://user@host/dbname)\n"
    "  --page FOLDER        the browser edition's served page (index.html, tutor.wasm)\n"
    "  --tls-cert FILE      serve https with this certificate (PEM) ...\n"
    "  --tls-key FILE       ... and its private key\n"
    "  --behind-proxy       take the client's address from X-Forwarded-For (a reverse proxy in front)\n"
    "  --public-url URL     the address pupils open, printed on their cards (http://tutor.school.example:8080)\n"
    "  --config FILE        read these settings from FILE first, one NAME = VALUE a line (listen, public-url,\n"
    "                       data, database, page, tls-cert, tls-key, behind-proxy = yes); the command line\n"
    "                       wins; without --config, --data or --database: /etc/talliveronska/server.conf\n"
    "  --init               make the administrating teacher (or set their password anew) and end: the\n"
    "                       password needs at least 8 characters; asked twice on a terminal, else the first\n"
    "                       line of standard input; a password set already is replaced only after a yes on\n"
    "                       the terminal, or with --replace\n"
    "  --teacher NAME       with --init: the administrator's name (default admin)\n"
    "  --password-file FILE with --init: the password is FILE's first line (- standard input)\n"
    "  --replace            with --init: replace the administrator's password without asking\n"
    "  --backup FILE        copy the SQLite database to FILE while the server serves, and end\n"
    "                       (PostgreSQL: pg_dump)\n"
    "  --restore FILE       put a copy made by --backup in the data folder, with the server stopped, and end\n"
    "  --help, --version\n\n"
    "Exit status: 0 after a clean stop, 1 when the data or the address cannot be used, 2 a wrong command line.\n";

struct options {
    std::string listen = "127.0.0.1:8080";
    std::string data, database, page, tls_cert, tls_key, public_url;
    std::string teacher = "admin";
    std::string password_file, backup, restore;
    bool init = false, behind_proxy = false, replace = false;
};

std::string utc_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

thread_local std::chrono::steady_clock::time_point request_start;

// After --init the wrong passwords sent before count no more: the teacher signs in at once.
void forget_wrong_passwords(server::class_store& store) {
    store.forget_failures(server::teacher_failure_scope, "");
    store.forget_failures(server::teacher_name_failure_scope, "");
}

int serve(server::class_store& store, const options& given) {
    const std::size_t colon = given.listen.rfind(':');
    int port = 0;
    try {
        port = colon == std::string::npos ? -1 : std::stoi(given.listen.substr(colon + 1));
    } catch (const std::exception&) {
        port = -1;
    }
    if (port < 0 || port > 65535) {
        std::cerr << "tutor-server: --listen takes ADDRESS:PORT, not " << given.listen << "\n";
        return 2;
    }
    std::string host = given.listen.substr(0, colon);
    if (host.size() > 1 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);

    std::unique_ptr<httplib::Server> http;
    if (!given.tls_cert.empty()) {
        auto secure = std::make_unique<httplib::SSLServer>(given.tls_cert.c_str(), given.tls_key.c_str());
        if (!secure->is_valid()) {
            std::cerr << "tutor-server: cannot use the certificate " << given.tls_cert << " and key " << given.tls_key
                      << "\n";
            return 1;
        }
        http = std::move(secure);
    } else {
        http = std::make_unique<httplib::Server>();
    }
    server::app_options app{given.page, !given.tls_cert.empty(), given.behind_proxy, given.public_url};
    server::server_app routes(store, app);
    const server::router table(routes.routes());
    // Every request goes to the route table, in the server's own terms.
    const auto answer = [&table](const httplib::Request& in, httplib::Response& out) {
        request_start = std::chrono::steady_clock::now();
        server::http_request request;
        request.method = in.method;
        request.path = in.path;
        for (const auto& [name, value] : in.params) request.query.emplace_back(name, value);
        for (const auto& [name, value] : in.headers) request.headers.emplace_back(name, value);
        request.body = in.body;
        request.remote_addr = in.remote_addr;
        server::http_response response;
        table.answer(request, response);
        out.status = response.status;
        for (auto& [name, value] : response.headers) out.headers.emplace(name, value);
        out.body = std::move(response.body);
    };
    for (auto add : {&httplib::Server::Get, &httplib::Server::Post, &httplib::Server::Put, &httplib::Server::Patch,
                     &httplib::Server::Delete, &httplib::Server::Options})
        (http.get()->*add)(".*", answer);
    http->new_task_queue = [] { return new httplib::ThreadPool(32); };
    http->set_payload_max_length(server::server_body_limit);
    http->set_read_timeout(10);
    http->set_keep_alive_timeout(5);
    http->set_keep_alive_max_count(1000);
    // An answer goes out in more than one write (head, then body): without
    // this the body waits for the client's delayed acknowledgement of the
    // head, some 40 ms, on every request of a kept-alive connection.
    http->set_tcp_nodelay(true);
    // The path alone: no query, no body, no cookie is logged.
    http->set_logger([](const httplib::Request& request, const httplib::Response& response) {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - request_start).count();
        std::fprintf(stderr, "%s %s %s %s %d %zu %.1fms\n", utc_stamp().c_str(), request.remote_addr.c_str(),
                     request.method.c_str(), request.path.substr(0, 200).c_str(), response.status, response.body.size(),
                     ms);
    });
    // A class's pupils connect at once: the listen backlog of 5 built into
    // the library overflows on a busy machine, and a connection made through
    // the overflow (a SYN cookie) may be reset. Listening again on the bound
    // socket sets a longer one.
    int listening = -1;
    http->set_socket_options([&listening](int sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    if (!http->bind_to_port(host, port)) {
        std::cerr << "tutor-server: cannot listen on " << given.listen << "\n";
        return 1;
    }
    if (listening >= 0) ::listen(listening, 256);
    std::cerr << utc_stamp() << " tutor-server listening on " << (given.tls_cert.empty() ? "http://" : "https://")
              << given.listen << "/teacher\n";

    // SIGTERM and SIGINT are taken by one thread, which stops the listener.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGUSR1);  // the listener ended on its own
    std::atomic<bool> finished{false};
    std::thread stopper([&] {
        int signal_number = 0;
        sigwait(&stop_signals, &signal_number);
        if (finished) return;
        std::cerr << utc_stamp() << " tutor-server stopping\n";
        http->stop();
    });
    const bool listened = http->listen_after_bind();
    finished = true;
    pthread_kill(stopper.native_handle(), SIGUSR1);
    stopper.join();
    std::cerr << utc_stamp() << " tutor-server stopped\n";
    return listened ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Blocked in every thread; the stopper takes them with sigwait.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    options given;
    static const option long_options[] = {{"password-file", required_argument, nullptr, 'P'},
                                          {"replace", no_argument, nullptr, 'r'},
                                          {"backup", required_argument, nullptr, 'B'},
                                          {"restore", required_argument, nullptr, 'R'},
                                          {"listen", required_argument, nullptr, 'l'},
                                          {"data", required_argument, nullptr, 'd'},
                                          {"database", required_argument, nullptr, 'D'},
                                          {"page", required_argument, nullptr, 'p'},
                                          {"tls-cert", required_argument, nullptr, 'c'},
                                          {"tls-key", required_argument, nullptr, 'k'},
                                          {"behind-proxy", no_argument, nullptr, 'b'},
                                          {"init", no_argument, nullptr, 'i'},
                                          {"teacher", required_argument, nullptr, 't'},
                                          {"public-url", required_argument, nullptr, 'u'},
                                          {"help", no_argument, nullptr, 'h'},
                                          {"version", no_argument, nullptr, 'v'},
                                          {nullptr, 0, nullptr, 0}};
    // The settings a configuration file may not hold: what the command does.
    const std::vector<std::string> commands{"init",   "teacher", "password-file", "replace",
                                            "backup", "restore", "help",          "version"};
    std::string config_error;
    const auto arguments = server::arguments_with_config(argc, argv, long_options, commands, config_error);
    if (!arguments) {
        std::cerr << "tutor-server: " << config_error << "\n";
        return 2;
    }
    std::vector<std::string> held = *arguments;
    std::vector<char*> pointers;
    pointers.reserve(held.size() + 1);
    for (std::string& argument : held) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    argc = static_cast<int>(held.size());
    argv = pointers.data();
    int choice;
    while ((choice = getopt_long(argc, argv, "", long_options, nullptr)) != -1) {
        switch (choice) {
            case 'P':
                given.password_file = optarg;
                break;
            case 'r':
                given.replace = true;
                break;
            case 'B':
                given.backup = optarg;
                break;
            case 'R':
                given.restore = optarg;
                break;
            case 'l':
                given.listen = optarg;
                break;
            case 'd':
                given.data = optarg;
                break;
            case 'D':
                given.database = optarg;
                break;
            case 'p':
                given.page = optarg;
                break;
            case 'c':
                given.tls_cert = optarg;
                break;
            case 'k':
                given.tls_key = optarg;
                break;
            case 'b':
                given.behind_proxy = true;
                break;
            case 'i':
                given.init = true;
                break;
            case 't':
                given.teacher = optarg;
                break;
            case 'u':
                given.public_url = optarg;
                break;
            case 'h':
                std::cout << usage;
                return 0;
            case 'v':
                std::cout << "tutor-server " TUTOR_VERSION "\n";
                return 0;
            default:
                std::cerr << usage;
                return 2;
        }
    }
    if (optind < argc) {
        std::cerr << "tutor-server: a stray argument: " << argv[optind] << "\n" << usage;
        return 2;
    }
    if (given.data.empty() == given.database.empty()) {
        std::cerr << "tutor-server: give either --data FOLDER or --database URL\n" << usage;
        return 2;
    }
    if (std::string reason = server::check_public_url(given.public_url); !reason.empty()) {
        std::cerr << "tutor-server: --public-url " << given.public_url << ": " << reason << "\n";
        return 2;
    }
    if (!given.public_url.empty() && server::is_loopback_address(given.public_url))
        std::cerr << "tutor-server: --public-url " << given.public_url
                  << " is this machine's own address: no pupil's device can open it, and no cards are printed\n";
    if (given.tls_cert.empty() != given.tls_key.empty()) {
        std::cerr << "tutor-server: --tls-cert and --tls-key go together\n";
        return 2;
    }
    // A password file is read before the commands become the data folder's
    // owner below: root's own file, mode 0600, stays readable.
    std::optional<std::string> password_given;
    if (given.init && !given.password_file.empty()) {
        std::string error;
        password_given = server::read_password(given.password_file, error);
        if (!password_given) {
            std::cerr << "tutor-server: " << error << "\n";
            return 1;
        }
    }
    if (!given.data.empty()) {
        // As root, the commands work as the data folder's owner (the service's account).
        const std::string refused = server::become_owner_of(given.data);
        if (!refused.empty()) {
            std::cerr << "tutor-server: " << refused << "\n";
            return 1;
        }
    }
    if (!given.backup.empty() || !given.restore.empty()) {
        if (given.data.empty()) {
            std::cerr << "tutor-server: --backup and --restore copy the SQLite database of --data; for PostgreSQL use "
                         "pg_dump and pg_restore (man tutor-server)\n";
            return 2;
        }
        try {
            if (!given.backup.empty()) {
                server::backup_sqlite_store(given.data, given.backup);
                std::cerr << "tutor-server: the database of " << given.data << " is copied to " << given.backup << "\n";
            } else {
                server::restore_sqlite_store(given.restore, given.data);
                server::open_sqlite_store(given.data);  // upgrades a copy made by an earlier release
                std::cerr << "tutor-server: " << given.restore << " is the database of " << given.data
                          << " now; start the server\n";
            }
        } catch (const std::exception& error) {
            std::cerr << "tutor-server: " << error.what() << "\n";
            return 1;
        }
        return 0;
    }
    if (!server::start_secrets()) {
        std::cerr << "tutor-server: libsodium cannot start\n";
        return 1;
    }
    std::unique_ptr<server::class_store> store;
    try {
        store =
            given.data.empty() ? server::open_postgres_store(given.database) : server::open_sqlite_store(given.data);
    } catch (const std::exception& error) {
        std::cerr << "tutor-server: " << error.what() << "\n";
        return 1;
    }
    if (given.init) {
        if (std::string reason = server::check_teacher_name(given.teacher); !reason.empty()) {
            std::cerr << "tutor-server: " << reason << "\n";
            return 2;
        }
        // On a terminal: the administrator's password set already is replaced
        // after a yes, and the rule is said before the password is asked.
        // Otherwise (a file, standard input) only with --replace, and giving
        // the same password again changes nothing and is no fault.
        const bool terminal = given.password_file.empty() && isatty(STDIN_FILENO);
        std::optional<server::teacher_row> set_already;
        for (const server::teacher_row& teacher : store->teachers())
            if (teacher.administrator && !set_already) set_already = teacher;
        if (set_already && terminal && !given.replace &&
            !server::ask_yes("The administrator " + set_already->name + " has a password already. Replace it?")) {
            std::cerr << "tutor-server: the administrator's password stays as it is\n";
            return 1;
        }
        if (terminal) std::cerr << server::password_rule() << "\n";
        std::string error;
        const auto password = password_given ? password_given : server::read_password(given.password_file, error);
        if (!password) {
            std::cerr << "tutor-server: " << error << "\n";
            return 1;
        }
        if (std::string reason = server::check_new_password(*password); !reason.empty()) {
            std::cerr << "tutor-server: " << reason << "\n";
            return 1;
        }
        if (set_already && !terminal && !given.replace) {
            if (server::password_matches(set_already->password_hash, *password)) {
                std::cerr << "tutor-server: the administrator " << set_already->name << " has this password already\n";
                forget_wrong_passwords(*store);
                return 0;
            }
            std::cerr << "tutor-server: the administrator " << set_already->name
                      << " has a password already, which stays (--replace replaces it)\n";
            return 1;
        }
        const server::teacher_row admin = store->init_administrator(given.teacher, server::hash_password(*password));
        std::cerr << "tutor-server: the administrator " << admin.name << " signs in with this password\n";
        forget_wrong_passwords(*store);
        return 0;
    }
    if (store->teachers().empty())
        std::cerr << "tutor-server: no teacher yet; make the first with tutor-server --init\n";
    return serve(*store, given);
}
