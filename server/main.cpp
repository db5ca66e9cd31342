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
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>

#include "server/admin.h"
#include "server/http/respond.h"
#include "server/http/router.h"
#include "server/http/secrets.h"
#include "server/http/server_app.h"
#include "server/net/listener.h"
#include "server/rules/class_rules.h"

namespace {

// Prints milliseconds as seconds in the shortest form: 250 becomes "0.25" and 10000 becomes "10".
// The stream's default format drops the trailing zeros that std::to_string would print for a
// double.
std::string seconds(std::chrono::milliseconds time) {
    std::ostringstream text;
    text << static_cast<double>(time.count()) / 1000;
    return text.str();
}

// The defaults in the text are read from freshly made limit structs, so a changed default shows up
// in the help without an edit here. The byte limits, the default address and the default teacher's
// name are written out by hand and must be kept in step with the code.
std::string usage() {
    const server::listener_options fallback;
    const server::listener_limits& limits = fallback.limits;
    const server::store_limits store;
    return std::string(
               "Usage: tutor-server [OPTION]...\n"
               "Keeps the classes' tables of the best players, their records and rosters, and serves the tutor's "
               "page.\n\n"
               "  --listen ADDR:PORT   where to listen (default 127.0.0.1:8080)\n"
               "  --data FOLDER        keep the data in FOLDER/tutor-server.sqlite (on local disk, never a network "
               "share)\n"
               "  --database URL       keep the data in PostgreSQL (postgresql://user@host/dbname)\n"
               "  --page FOLDER        the browser edition's served page (index.html, tutor.wasm)\n"
               "  --tls-cert FILE      serve https with this certificate (PEM) ...\n"
               "  --tls-key FILE       ... and its private key\n"
               "  --behind-proxy       take the client's address from X-Forwarded-For (a reverse proxy in front)\n"
               "  --public-url URL     the address pupils open, printed on their cards "
               "(http://tutor.school.example:8080)\n"
               "  --config FILE        read these settings from FILE first, one NAME = VALUE a line (listen, "
               "public-url,\n"
               "                       data, database, page, tls-cert, tls-key, behind-proxy = yes); the command line\n"
               "                       wins; without --config, --data or --database: /etc/talliveronska/server.conf\n"
               "  --init               make the administrating teacher (or set their password anew) and end: the\n"
               "                       password needs at least 8 characters; asked twice on a terminal, else the "
               "first\n"
               "                       line of standard input; a password set already is replaced only after a yes on\n"
               "                       the terminal, or with --replace\n"
               "  --teacher NAME       with --init: the administrator's name (default admin)\n"
               "  --password-file FILE with --init: the password is FILE's first line (- standard input)\n"
               "  --replace            with --init: replace the administrator's password without asking\n"
               "  --backup FILE        copy the SQLite database to FILE while the server serves, and end\n"
               "                       (PostgreSQL: pg_dump)\n"
               "  --restore FILE       put a copy made by --backup in the data folder, with the server stopped, and "
               "end\n") +
           "  --help, --version\n\n"
           "Limits (a client past one is refused or its connection closed):\n"
           "  --max-connections N  connections open at once, in all (default " +
           std::to_string(limits.connections) +
           ")\n"
           "  --max-connections-per-address N\n"
           "                       from one address (default " +
           std::to_string(limits.connections_per_address) +
           "; none with --behind-proxy)\n"
           "  --header-timeout S   seconds for a request's head from its first byte (default " +
           seconds(limits.header_time) +
           ")\n"
           "  --body-timeout S     seconds for a request's body (default " +
           seconds(limits.body_time) +
           ")\n"
           "  --idle-timeout S     seconds a kept-alive connection may wait for its next request (default " +
           seconds(limits.idle_time) +
           ")\n"
           "  --worker-wait S      seconds a request waits for a free worker, then 503 (default " +
           seconds(limits.worker_wait) +
           ")\n"
           "  --answer-timeout S   seconds for the database's answer, then 503 (default " +
           seconds(limits.answer_time) +
           ")\n"
           "  --statement-timeout S\n"
           "                       seconds one statement of the database may run (on SQLite: wait for the\n"
           "                       lock), then 503 (default " +
           seconds(store.statement_time) +
           ")\n"
           "  --database-wait S    seconds a request waits for one of the database's connections, then 503\n"
           "                       (default " +
           seconds(store.database_wait) +
           ")\n"
           "  --threads N          threads for the connections (default " +
           std::to_string(fallback.threads) +
           ")\n"
           "A request's body may carry 64 KiB (a class file to import 4 MiB); one larger is refused at its\n"
           "announced length or as it comes, and its connection closed.\n\n"
           "Exit status: 0 after a clean stop, 1 when the data or the address cannot be used, 2 a wrong command "
           "line.\n";
}

// What the command line asked for. main fills it and serve() reads it; an empty string means the
// option was not given, which is what the checks after the option loop test. The host, port and
// TLS fields inside `listener` stay at their defaults until serve() copies them in.
struct options {
    // Loopback by default: without --listen no other machine can reach the server.
    std::string listen = "127.0.0.1:8080";
    std::string data, database, page, tls_cert, tls_key, public_url;
    std::string teacher = "admin";
    std::string password_file, backup, restore;
    bool init = false, behind_proxy = false, replace = false;
    server::listener_options listener;
    server::store_limits store;
};

// A whole number from 1 to `most`, or nullopt.
std::optional<std::size_t> count_of(const char* text, std::size_t most) {
    // strtoull by itself is too lenient for a setting. No digits at all leave `end` at `text`,
    // trailing letters leave it short of the terminator, and an overflow yields the largest value,
    // which is above `most`.
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // The test for a leading minus is needed because strtoull negates in unsigned arithmetic:
    // "-18446744073709551615" would come back as 1 and pass the range check.
    if (end == text || *end != '\0' || value < 1 || value > most || text[0] == '-') return std::nullopt;
    return static_cast<std::size_t>(value);
}

// Seconds, from 0.01 to a day, or nullopt.
std::optional<std::chrono::milliseconds> time_of(const char* text) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // Written as a negated "inside the range" so that NaN, which strtod accepts and which fails
    // every comparison, is refused as well.
    if (end == text || *end != '\0' || !(value >= 0.01 && value <= 86400)) return std::nullopt;
    // Rounded to the nearest millisecond: "0.25" gives 250 and the smallest value let through,
    // "0.01", gives 10, so the result is never a zero timeout.
    return std::chrono::milliseconds(static_cast<long long>(std::llround(value * 1000)));
}

// The long options of the listener's limits, past the letters of the others.
enum limit_option : int {
    // The values count up from here, so `threads` is 1009. They share one switch with the
    // character codes in the option table, so each must differ from all of those.
    max_connections = 1000,
    max_connections_per_address,
    header_timeout,
    body_timeout,
    idle_timeout,
    worker_wait,
    answer_timeout,
    statement_timeout,
    database_wait,
    threads
};

// After --init the wrong passwords sent before count no more: the teacher signs in at once.
void forget_wrong_passwords(server::class_store& store) {
    store.forget_failures(server::teacher_failure_scope, "");
    store.forget_failures(server::teacher_name_failure_scope, "");
}

// Turns the settings into a running server and returns the exit status of the process. It blocks
// inside serve_routes until the server has stopped, so the locals below and the caller's store
// outlive every request.
int serve(server::class_store& store, const options& given) {
    // The last colon parts host and port, since an IPv6 address has colons of its own:
    // "[::1]:8080" splits into "[::1]" and "8080".
    const std::size_t colon = given.listen.rfind(':');
    int port = 0;
    try {
        // A missing colon, text that is no number and a number too big for an int all end up as
        // -1, so the one range check below reports them with the same message.
        port = colon == std::string::npos ? -1 : std::stoi(given.listen.substr(colon + 1));
    } catch (const std::exception&) {
        port = -1;
    }
    if (port < 0 || port > 65535) {
        std::cerr << "tutor-server: --listen takes ADDRESS:PORT, not " << given.listen << "\n";
        return 2;
    }
    // The brackets belong to the ADDR:PORT notation and not to the address, so "[::1]" is handed
    // on as "::1". With ":8080" the host is empty; the size test keeps front() and back() off an
    // empty string, and serve_routes then fails to parse the address and returns 1.
    std::string host = given.listen.substr(0, colon);
    if (host.size() > 1 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);

    // A connection is a descriptor: as many as the system lets the server have.
    rlimit files{};
    // Raises the soft limit to the hard one, which needs no privilege. A failure is ignored on
    // purpose of the flow here: the server then runs on with the limit it had.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    // Positional initialisation: page, whether https is served, whether a proxy is in front,
    // public URL. The order must match the fields of app_options, and two neighbouring flags
    // swapped would still compile.
    server::app_options app{given.page, !given.tls_cert.empty(), given.behind_proxy, given.public_url};
    // The router is built from what this object hands out, so the object is declared first and
    // destroyed last.
    server::server_app routes(store, app);
    const server::router table(routes.routes(), server::pupil_body_limit);
    // A copy, because `given` is const here. The limits and the thread count come from the command
    // line as they are; only the address, the TLS files and the proxy flag are added.
    server::listener_options listening = given.listener;
    listening.host = host;
    // The range check above makes this narrowing lossless.
    listening.port = static_cast<unsigned short>(port);
    listening.tls_cert = given.tls_cert;
    listening.tls_key = given.tls_key;
    listening.behind_proxy = given.behind_proxy;
    return server::serve_routes(table, listening);
}

}  // namespace

// Settings are gathered first and checked together before anything is opened. Then one job runs: a
// copy or a restore, which ends early, the making of the administrator, or serving. The steps
// between depend on their order: the password file is read before the change of user, and the
// change of user comes before the database is touched.
int main(int argc, char** argv) {
    // Writing to a connection the client has closed would otherwise raise SIGPIPE and end the
    // whole process. Ignored, it becomes an error code on that one write.
    signal(SIGPIPE, SIG_IGN);

    options given;
    // The last column is what getopt_long returns and the switch below matches. The letters are
    // codes only: the short option string passed there is empty, so -P does not work. Several
    // differ by case alone, such as 'b' for behind-proxy and 'B' for backup.
    static const option long_options[] = {
        {"password-file", required_argument, nullptr, 'P'},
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
        {"max-connections", required_argument, nullptr, max_connections},
        {"max-connections-per-address", required_argument, nullptr, max_connections_per_address},
        {"header-timeout", required_argument, nullptr, header_timeout},
        {"body-timeout", required_argument, nullptr, body_timeout},
        {"idle-timeout", required_argument, nullptr, idle_timeout},
        {"worker-wait", required_argument, nullptr, worker_wait},
        {"answer-timeout", required_argument, nullptr, answer_timeout},
        {"statement-timeout", required_argument, nullptr, statement_timeout},
        {"database-wait", required_argument, nullptr, database_wait},
        {"threads", required_argument, nullptr, threads},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'v'},
        {nullptr, 0, nullptr, 0}};
    // The settings a configuration file may not hold: what the command does.
    const std::vector<std::string> commands{"init",   "teacher", "password-file", "replace",
                                            "backup", "restore", "help",          "version"};
    std::string config_error;
    // The same option table is passed along, so a new long option must be added there, and also to
    // `commands` if a configuration file may not hold it. An empty result means failure, with the
    // reason in config_error.
    const auto arguments = server::arguments_with_config(argc, argv, long_options, commands, config_error);
    if (!arguments) {
        std::cerr << "tutor-server: " << config_error << "\n";
        return 2;
    }
    // getopt_long wants an array of writable char pointers and may reorder it, so the arguments
    // are kept in a vector of our own and pointed into. `held` must not grow or change after this:
    // moving its strings would leave the pointers, and optarg, dangling.
    std::vector<std::string> held = *arguments;
    std::vector<char*> pointers;
    pointers.reserve(held.size() + 1);
    for (std::string& argument : held) pointers.push_back(argument.data());
    // argv ends with a null pointer by convention. argc is taken from `held` and so does not count
    // it.
    pointers.push_back(nullptr);
    argc = static_cast<int>(held.size());
    argv = pointers.data();
    int choice;
    // Each case overwrites its field, so of an option given twice the later one counts. optarg is
    // copied into a std::string and does not need to outlive the loop.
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
            case max_connections:
            case max_connections_per_address:
            case threads: {
                // One parser with two ceilings: 64 for threads and 1000000 for the connection
                // counts. The ceiling also makes the cast to int below lossless.
                const std::optional<std::size_t> number = count_of(optarg, choice == threads ? 64 : 1000000);
                if (!number) {
                    std::cerr << "tutor-server: not a whole number in range: " << optarg << "\n";
                    return 2;
                }
                if (choice == max_connections) given.listener.limits.connections = *number;
                if (choice == max_connections_per_address) given.listener.limits.connections_per_address = *number;
                if (choice == threads) given.listener.threads = static_cast<int>(*number);
                break;
            }
            case header_timeout:
            case body_timeout:
            case idle_timeout:
            case worker_wait:
            case answer_timeout:
            case statement_timeout:
            case database_wait: {
                const std::optional<std::chrono::milliseconds> time = time_of(optarg);
                if (!time) {
                    std::cerr << "tutor-server: not a number of seconds from 0.01 to 86400: " << optarg << "\n";
                    return 2;
                }
                // The conditional below yields a reference to one field, and the parsed time is
                // assigned through it. This works because each branch is an lvalue of the same
                // type. The last branch takes whatever is left, which is answer_timeout today, so
                // a new time option needs a branch of its own or it would set the answer time.
                server::listener_limits& limits = given.listener.limits;
                (choice == statement_timeout ? given.store.statement_time
                 : choice == database_wait   ? given.store.database_wait
                 : choice == header_timeout  ? limits.header_time
                 : choice == body_timeout    ? limits.body_time
                 : choice == idle_timeout    ? limits.idle_time
                 : choice == worker_wait     ? limits.worker_wait
                                             : limits.answer_time) = *time;
                break;
            }
            // Acts as soon as it is met: options after --help are not looked at, while a wrong one
            // before it has already ended the program with 2.
            case 'h':
                std::cout << usage();
                return 0;
            case 'v':
                std::cout << "tutor-server " TUTOR_VERSION "\n";
                return 0;
            // getopt_long has already printed what was wrong (an unknown option, or an argument
            // missing), so the usage text alone follows.
            default:
                std::cerr << usage();
                return 2;
        }
    }
    // getopt_long moves words that belong to no option to the end, so whatever remains from optind
    // on was not understood. It is refused rather than ignored, since it may be half of a mistyped
    // setting.
    if (optind < argc) {
        std::cerr << "tutor-server: a stray argument: " << argv[optind] << "\n" << usage();
        return 2;
    }
    // Equal emptiness covers both mistakes at once: neither place given, or both. After this
    // exactly one is set, which the choice of store further down relies on.
    if (given.data.empty() == given.database.empty()) {
        std::cerr << "tutor-server: give either --data FOLDER or --database URL\n" << usage();
        return 2;
    }
    // An empty reason means the URL is accepted. The check also runs when no URL was given, so it
    // has to accept the empty string for a plain start to succeed.
    if (std::string reason = server::check_public_url(given.public_url); !reason.empty()) {
        std::cerr << "tutor-server: --public-url " << given.public_url << ": " << reason << "\n";
        return 2;
    }
    if (!given.public_url.empty() && server::is_loopback_address(given.public_url))
        std::cerr << "tutor-server: --public-url " << given.public_url
                  << " is this machine's own address: no pupil's device can open it, and no cards are printed\n";
    // The same comparison as above: both files or neither. serve() and serve_routes later look at
    // the certificate alone to decide on https, which is enough only because of this check.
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
    // Runs for every use of --data, serving included, and before the database is opened or copied,
    // so files made from here on are created under the account switched to. With PostgreSQL there
    // is no folder and the user stays the same.
    if (!given.data.empty()) {
        // As root, the commands work as the data folder's owner (the service's account).
        const std::string refused = server::become_owner_of(given.data);
        if (!refused.empty()) {
            std::cerr << "tutor-server: " << refused << "\n";
            return 1;
        }
    }
    // Both commands end here, before the store is opened for serving.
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
                // Opened and dropped at once: the returned store is not kept. If opening throws,
                // the message is printed and the status is 1, though the copy is already in its
                // place.
                server::open_sqlite_store(given.data, given.store);  // upgrades a copy made by an earlier release
                std::cerr << "tutor-server: " << given.restore << " is the database of " << given.data
                          << " now; start the server\n";
            }
        } catch (const std::exception& error) {
            std::cerr << "tutor-server: " << error.what() << "\n";
            return 1;
        }
        return 0;
    }
    // libsodium has to be initialised before its other functions are used, so this stands before
    // the store is opened and before a password is hashed or compared.
    if (!server::start_secrets()) {
        std::cerr << "tutor-server: libsodium cannot start\n";
        return 1;
    }
    // Declared outside the try block because it must live on through --init or serve(). Only the
    // opening is guarded here, so a database that cannot be used gives one line and status 1.
    std::unique_ptr<server::class_store> store;
    try {
        store = given.data.empty() ? server::open_postgres_store(given.database, given.store)
                                   : server::open_sqlite_store(given.data, given.store);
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
        // The row is copied out of the list, since its name and hash are needed after the loop.
        // Should several teachers be administrators, the first in the list counts.
        std::optional<server::teacher_row> set_already;
        for (const server::teacher_row& teacher : store->teachers())
            if (teacher.administrator && !set_already) set_already = teacher;
        // The conditions run from left to right, so the question is put only when there is
        // something to replace, someone to ask, and no --replace. Any answer but yes leaves the
        // database unchanged and ends with 1.
        if (set_already && terminal && !given.replace &&
            !server::ask_yes("The administrator " + set_already->name + " has a password already. Replace it?")) {
            std::cerr << "tutor-server: the administrator's password stays as it is\n";
            return 1;
        }
        if (terminal) std::cerr << server::password_rule() << "\n";
        std::string error;
        // With --password-file the password was read before the change of user and is used from
        // there. This read therefore happens only with an empty file name, for the terminal or
        // standard input.
        const auto password = password_given ? password_given : server::read_password(given.password_file, error);
        if (!password) {
            std::cerr << "tutor-server: " << error << "\n";
            return 1;
        }
        // Applied to passwords from every source, and before the comparison below: a password that
        // breaks the rule is refused even if it is the one already set.
        if (std::string reason = server::check_new_password(*password); !reason.empty()) {
            std::cerr << "tutor-server: " << reason << "\n";
            return 1;
        }
        // Running the same unattended --init twice is harmless: the second run finds the password
        // matching the stored hash and ends with 0. A different password without --replace ends
        // with 1 and changes nothing. A terminal does not come here, as its user has already said
        // yes.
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
        // The store is given the hash, not the password. The name in the message comes from the
        // row that was written.
        const server::teacher_row admin = store->init_administrator(given.teacher, server::hash_password(*password));
        std::cerr << "tutor-server: the administrator " << admin.name << " signs in with this password\n";
        forget_wrong_passwords(*store);
        return 0;
    }
    // Only a hint: the server starts all the same, and a teacher can be made later.
    if (store->teachers().empty())
        std::cerr << "tutor-server: no teacher yet; make the first with tutor-server --init\n";
    return serve(*store, given);
}
