/*
 * Accepts connections and serves HTTP or HTTPS on them, one coroutine per connection, each on its
 * own strand of a shared io_context. A request is read under size and time limits, handed to a
 * separate pool of worker threads where the router's handler may block, and the answer is written
 * back by the connection's coroutine. All of them share one server_state, which holds the limits,
 * the connection counts, the TLS context and the flag that tells the loops to stop. A signal sets
 * that flag, closes the acceptor and lets requests in progress finish for a limited time before
 * the loop is stopped. The router and options passed in must outlive the call, which blocks until
 * then.
 */
#include "server/net/listener.h"

#include <boost/asio.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace server {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using beast::error_code;

// Makes an awaited call return a tuple with the error code first instead of throwing. Timeouts and
// clients that go away are ordinary here, so each caller tests the code.
constexpr auto no_throw = asio::as_tuple(asio::use_awaitable);

// The coroutines below take their arguments by reference, and no awaited
// call is given a temporary that owns memory (a string, a function, a
// strand): GCC 12 may destroy such a temporary of a co_await expression
// twice (its bug 100611), freeing what is still in use.
constexpr std::chrono::seconds write_time{30};

// Several threads write log lines, hence gmtime_r with a buffer of its own rather than gmtime's
// shared one. The text takes 20 characters and the terminator, well within the 32.
std::string utc_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// -1 marks a character that is no hex digit; decoded() then leaves the percent sign as it stands.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX decoded; in a query also + as a space.
std::string decoded(std::string_view text, bool query) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        // Needs two characters after the percent sign. "a%20b" gives 2 and 0, so 2 * 16 + 0 = 32,
        // a space. "%zz" or a "%4" at the very end is not an error and is copied literally.
        if (text[k] == '%' && k + 2 < text.size()) {
            const int high = hex_digit(text[k + 1]), low = hex_digit(text[k + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                // Skips the two digits; the loop's own step passes the percent sign. Decoded
                // output is not looked at again, so "%2541" becomes "%41" and not "A".
                k += 2;
                continue;
            }
        }
        out += query && text[k] == '+' ? ' ' : text[k];
    }
    return out;
}

// Splits before decoding, so an encoded "%3F", "%26" or "%3D" stays part of its value.
// "/t?a=1&b&&c=x=y" gives the path "/t" and the pairs a=1, b with an empty value, and c="x=y".
// Empty pairs are dropped; repeated names are kept in their order.
void split_target(std::string_view target, http_request& request) {
    const std::size_t mark = target.find('?');
    request.path = decoded(target.substr(0, mark), false);
    if (mark == std::string_view::npos) return;
    std::string_view query = target.substr(mark + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t equals = pair.find('=');
        if (!pair.empty())
            request.query.emplace_back(decoded(pair.substr(0, equals), true),
                                       equals == std::string_view::npos ? "" : decoded(pair.substr(equals + 1), true));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
}

// The connections open at once, in all and per address.
class connection_count {
   public:
    // Keeps a reference to the limits, which therefore have to outlive this object. With
    // per_address false only the total is limited.
    connection_count(const listener_limits& limits, bool per_address) : limits_(limits), per_address_(per_address) {}

    // False when one more from `address` is too many; else it is counted
    // until leave().
    bool enter(const std::string& address) {
        // Connections end on different threads while new ones are accepted, so both numbers change
        // under one lock.
        std::lock_guard<std::mutex> hold(mutex_);
        if (total_ >= limits_.connections) return false;
        if (per_address_) {
            std::size_t& mine = by_address_[address];
            if (mine >= limits_.connections_per_address) {
                // operator[] has just made an entry for an address not seen before. When a limit
                // of 0 refuses it, the entry is taken out again so that the map holds only
                // addresses with open connections.
                if (mine == 0) by_address_.erase(address);
                return false;
            }
            ++mine;
        }
        ++total_;
        return true;
    }

    // To be called once for each enter() that returned true, and not after a refusal: the total is
    // unsigned and would wrap below zero.
    void leave(const std::string& address) {
        std::lock_guard<std::mutex> hold(mutex_);
        --total_;
        if (!per_address_) return;
        auto found = by_address_.find(address);
        // The entry goes with the last connection of its address, so the map does not grow with
        // every address ever seen.
        if (found != by_address_.end() && --found->second == 0) by_address_.erase(found);
    }

   private:
    const listener_limits& limits_;
    const bool per_address_;
    std::mutex mutex_;
    std::size_t total_ = 0;
    std::map<std::string, std::size_t> by_address_;
};

// A piece of work on a worker, awaited by its connection with a deadline.
struct worker_run {
    // The timer is built on the connection's executor, so waiting on it and cancelling it both
    // happen on that strand.
    explicit worker_run(const asio::any_io_executor& connection) : wake(connection) {}
    enum : int { queued, started, abandoned };
    // Leaves `queued` exactly once, by compare and exchange: to `started` by the worker or to
    // `abandoned` by the connection. Whichever comes first wins, so work that was given up cannot
    // start later.
    std::atomic<int> state{queued};
    bool finished = false;  // read and written on the connection's strand only
    asio::steady_timer wake;
    std::function<void()> work;
};

// What all connections share. It keeps references to the routes and options, not copies.
class server_state {
   public:
    server_state(const router& routes, const listener_options& options)
        : routes_(routes),
          options_(options),
          limits_(options.limits),
          workers_(static_cast<std::size_t>(options.workers)),
          count_(options.limits, !options.behind_proxy) {}

    const router& routes_;
    const listener_options& options_;
    const listener_limits& limits_;
    // A pool apart from the threads that run the connections: a handler waiting for the database
    // holds up a worker, while reading, writing and timeouts go on.
    asio::thread_pool workers_;
    connection_count count_;
    // Written by the signal handler and read by loops on any thread. Each loop looks at it between
    // two steps, so a request already being read is still carried through.
    std::atomic<bool> stopping{false};
    std::atomic<int> answering{0};  // requests read and not yet answered
    // Empty means plain http. It is set before the first connection is accepted and not changed
    // afterwards.
    std::optional<ssl::context> tls;

    enum class outcome { done, no_worker, too_late };

    // Runs `work` on a worker: no_worker when none took it within the
    // worker wait (it is then never run), too_late when it did not end
    // within the answer time (it ends on its own; what it touches must
    // outlive it, so it owns what it needs).
    asio::awaitable<outcome> on_worker(const std::function<void()>& work) {
        // Shared between this coroutine and the worker, so it stays alive for whichever of them
        // ends last, even after the connection has given up.
        auto run = std::make_shared<worker_run>(co_await asio::this_coro::executor);
        run->work = work;
        asio::post(workers_, [run] {
            int expected = worker_run::queued;
            if (!run->state.compare_exchange_strong(expected, worker_run::started)) return;
            run->work();
            // The end is reported on the connection's strand, since neither `finished` nor the
            // timer may be touched from two threads. Cancelling the timer wakes the waiting
            // coroutine early.
            asio::post(run->wake.get_executor(), [run] {
                run->finished = true;
                run->wake.cancel();
            });
        });
        // Set after the post without losing a wake-up: the worker's report needs this strand and
        // cannot run before the coroutine suspends.
        run->wake.expires_after(limits_.worker_wait);
        if (!run->finished) co_await run->wake.async_wait(no_throw);
        if (!run->finished) {
            int expected = worker_run::queued;
            // Success means no worker had begun, and none will. Failure means one is at work, so
            // the wait goes on with a new deadline. The two add up: with a worker wait of 2 s and
            // an answer time of 10 s, the client may wait up to 12 s.
            if (run->state.compare_exchange_strong(expected, worker_run::abandoned)) co_return outcome::no_worker;
            run->wake.expires_after(limits_.answer_time);
            if (!run->finished) co_await run->wake.async_wait(no_throw);
        }
        co_return run->finished ? outcome::done : outcome::too_late;
    }

    // The handler's answer, or 503 when no worker is free in time or the
    // answer does not come in time.
    asio::awaitable<void> answer(http_request& request, http_response& response) {
        // Holds both halves on the heap for the worker. A handler that runs past the deadline goes
        // on writing here and not into the connection's variables, which may be gone by then.
        struct exchange {
            http_request request;
            http_response response;
        };
        auto both = std::make_shared<exchange>();
        both->request = std::move(request);
        const std::function<void()> work = [this, both] { routes_.answer(both->request, both->response); };
        const outcome how = co_await on_worker(work);
        if (how == outcome::no_worker) {
            busy(response, "the server is too busy to answer; try again in a moment");
        } else if (how == outcome::too_late) {
            busy(response, "the server's database did not answer in time; try again in a moment");
        } else {
            // Only after `done` has the worker finished with the exchange, so only then is
            // anything moved out of it.
            request = std::move(both->request);
            response = std::move(both->response);
        }
    }

    // Starts from a fresh response, so nothing half-filled gets out. The reason is put into the
    // JSON unescaped and so must hold no quote, backslash or control character; refusal() below
    // has the same rule.
    static void busy(http_response& response, const std::string& reason) {
        response = http_response{};
        response.status = 503;
        response.set_header("Retry-After", "5");
        response.set_content(R"({"error":")" + reason + "\"}\n", "application/json");
    }
};

// One answer from the server's own, on the wire.
http::response<http::string_body> wire_answer(http_response& answer, unsigned version, bool keep_alive, bool head) {
    http::response<http::string_body> out{static_cast<http::status>(answer.status), version};
    // insert() adds a field beside one of the same name, so a header that occurs twice, such as
    // Set-Cookie, is sent twice.
    for (auto& [name, value] : answer.headers) out.insert(name, value);
    out.keep_alive(keep_alive);
    // Taken before the body is moved away. An answer to HEAD announces the length the body would
    // have and sends none.
    const std::size_t length = answer.body.size();
    if (!head) out.body() = std::move(answer.body);
    out.content_length(length);
    return out;
}

http_response refusal(int status, const std::string& reason) {
    http_response answer;
    answer.status = status;
    answer.set_header("X-Content-Type-Options", "nosniff");
    answer.set_content(R"({"error":")" + reason + "\"}\n", "application/json");
    return answer;
}

template <class Stream>
auto& lowest(Stream& stream) {
    return beast::get_lowest_layer(stream);
}

// False when the write failed or took longer than write_time; the caller then gives the connection
// up. The answer's body is moved out on the way, so its size must be read before this call.
template <class Stream>
asio::awaitable<bool> send(Stream& stream, http_response& answer, unsigned version, bool keep_alive, bool head) {
    http::response<http::string_body> out = wire_answer(answer, version, keep_alive, head);
    lowest(stream).expires_after(write_time);
    auto [error, written] = co_await http::async_write(stream, out, no_throw);
    co_return !error;
}

// Written with a single fprintf, so that lines from several threads do not mix. The path is cut to
// 200 characters to keep one request to one short line.
void log_line(const std::string& address, const std::string& method, const std::string& path, int status,
              std::size_t size, std::chrono::steady_clock::time_point start) {
    // The path alone: no query, no body, no cookie is logged.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "%s %s %s %s %d %zu %.1fms\n", utc_stamp().c_str(), address.c_str(), method.c_str(),
                 path.substr(0, 200).c_str(), status, size, ms);
}

// An answer of events: its head, then each event as it comes, until the
// client goes or the server stops; the connection then closes.
template <class Stream>
asio::awaitable<void> send_events(server_state& state, Stream& stream, http_response& answer, unsigned version) {
    // The head is written by hand because the answer has no length known beforehand; it ends when
    // the connection closes, hence "Connection: close". Version 10 stands for HTTP/1.0 and
    // anything else is answered as 1.1.
    std::string head = (version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ") + std::to_string(answer.status) + " OK\r\n";
    for (const auto& [name, value] : answer.headers) head.append(name).append(": ").append(value).append("\r\n");
    head += "Connection: close\r\n\r\n";
    lowest(stream).expires_after(write_time);
    if (auto [error, written] = co_await asio::async_write(stream, asio::buffer(head), no_throw); error) co_return;
    // An own share of the stream of events, which the work below captures too, so a call still
    // running on a worker keeps it alive after the client has gone.
    const std::shared_ptr<event_stream> events = answer.events;
    asio::steady_timer pause(co_await asio::this_coro::executor);
    auto quiet = std::chrono::steady_clock::now();
    while (!state.stopping) {
        auto text = std::make_shared<std::string>();
        const std::function<void()> look = [events, text] {
            try {
                *text = events->next();
            } catch (const std::exception& error) {
                std::cerr << "events: " << error.what() << "\n";
            }
        };
        const auto how = co_await state.on_worker(look);
        // After 15 quiet seconds a line starting with a colon is sent, which clients of an event
        // stream skip as a comment. It keeps the connection from looking dead and, as a write, it
        // also reveals a client that has gone.
        if (how == server_state::outcome::done && text->empty() &&
            std::chrono::steady_clock::now() - quiet > std::chrono::seconds(15))
            *text = ": still here\n\n";
        if (!text->empty()) {
            lowest(stream).expires_after(write_time);
            auto [error, written] = co_await asio::async_write(stream, asio::buffer(*text), no_throw);
            if (error) co_return;
            quiet = std::chrono::steady_clock::now();
        }
        // The pace between two looks. No worker is held during the pause, and a stop is noticed
        // once it is over.
        pause.expires_after(events->every);
        co_await pause.async_wait(no_throw);
    }
}

// Requests on one connection, one after the other, until it closes.
template <class Stream>
asio::awaitable<void> serve_requests(server_state& state, Stream& stream, beast::flat_buffer& buffer,
                                     const std::string& address) {
    const listener_limits& limits = state.limits_;
    while (!state.stopping) {
        // Idle until the next request's first byte; its head then has a
        // few seconds, whatever the pace of its bytes.
        if (buffer.size() == 0) {
            lowest(stream).expires_after(limits.idle_time);
            auto [error, got] = co_await stream.async_read_some(buffer.prepare(4096), no_throw);
            if (error) co_return;
            buffer.commit(got);
        }
        // A new deadline for the head as a whole. It is not renewed as bytes arrive, so a client
        // sending one byte at a time runs out of time too.
        lowest(stream).expires_after(limits.header_time);
        http::request_parser<http::string_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(limits.header_bytes));
        // Beast checks the announced length against the body limit while it reads the head, with a
        // default of 1 MiB for requests. The route is not known yet, so the limit is lifted here
        // and the real one set below.
        parser.body_limit(std::numeric_limits<std::uint64_t>::max());
        auto [head_error, head_size] = co_await http::async_read_header(stream, buffer, parser, no_throw);
        if (head_error == http::error::header_limit) {
            http_response refused = refusal(431, "the request's head is too large");
            co_await send(stream, refused, 11, false, false);
            co_return;
        }
        // A head that does not come in time ends the connection (the stream
        // closes it), as does a client that goes away.
        if (head_error) {
            // Only what could not be parsed is answered. After a timeout, an end of stream or a
            // reset there is nobody to answer. The version is given as 11 because the client's own
            // may not have been read.
            if (head_error != beast::error::timeout && head_error != http::error::end_of_stream &&
                head_error != asio::error::eof && head_error != asio::error::connection_reset) {
                http_response refused = refusal(400, "the request is not HTTP/1.1");
                co_await send(stream, refused, 11, false, false);
            }
            co_return;
        }
        // The time in the log runs from here, so idle time and the arrival of the head are not in
        // it, while the body's arrival is.
        const auto start = std::chrono::steady_clock::now();
        auto& head = parser.get();
        http_request request;
        request.method = std::string(head.method_string());
        split_target(head.target(), request);
        request.remote_addr = address;
        const unsigned version = head.version();
        const bool is_head = head.method() == http::verb::head;
        ++state.answering;
        // Lowers the count however this round ends, including each co_return below. The stop waits
        // for the count to reach 0; an open stream of events counts until it ends.
        struct done_t {
            server_state& state;
            ~done_t() { --state.answering; }
        } done{state};

        // The body: refused at once when its announced length is past the
        // route's limit, and as it streams when it grows past it.
        const std::size_t limit = state.routes_.body_limit(request.method, request.path);
        // A body sent in chunks announces no length and passes here; the parser's limit below
        // stops it as it grows. The unread body is still on its way, so the connection cannot
        // serve another request and is closed.
        if (parser.content_length() && *parser.content_length() > limit) {
            http_response answer = refusal(413, "the request is larger than " + std::to_string(limit / 1024) + " KiB");
            log_line(address, request.method, request.path, 413, answer.body.size(), start);
            co_await send(stream, answer, version, false, false);
            co_return;
        }
        parser.body_limit(limit);
        // A request without a body is complete with its head, and another read would wait for
        // nothing.
        if (!parser.is_done()) {
            // Sent only after the length has been checked, so a client that asks first learns of a
            // refusal before it sends its body.
            if (beast::iequals(head[http::field::expect], "100-continue")) {
                http::response<http::empty_body> go_on{http::status::continue_, version};
                lowest(stream).expires_after(write_time);
                auto [error, written] = co_await http::async_write(stream, go_on, no_throw);
                if (error) co_return;
            }
            lowest(stream).expires_after(limits.body_time);
            auto [body_error, body_size] = co_await http::async_read(stream, buffer, parser, no_throw);
            if (body_error == http::error::body_limit) {
                http_response answer =
                    refusal(413, "the request is larger than " + std::to_string(limit / 1024) + " KiB");
                log_line(address, request.method, request.path, 413, answer.body.size(), start);
                co_await send(stream, answer, version, false, false);
                co_return;
            }
            if (body_error) co_return;  // too slow (the stream closes it), or gone
        }
        for (const auto& field : head) request.headers.emplace_back(field.name_string(), field.value());
        request.body = std::move(head.body());
        // Once the server is stopping, this answer says that the connection closes, and the client
        // does not send another request on it.
        const bool keep_alive = head.keep_alive() && !state.stopping;

        http_response answer;
        co_await state.answer(request, answer);
        // Before send(), which moves the body out: afterwards the size would read 0. For a stream
        // of events the line is written at its start.
        log_line(address, request.method, request.path, answer.status, answer.body.size(), start);
        if (answer.events) {
            co_await send_events(state, stream, answer, version);
            co_return;
        }
        if (!co_await send(stream, answer, version, keep_alive, is_head)) co_return;
        if (!keep_alive) co_return;
    }
}

// Plain http sent to the https port: the same address over https, or a
// clear refusal when the request names no host.
asio::awaitable<void> redirect_to_https(server_state& state, beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                        const std::string& address) {
    stream.expires_after(state.limits_.header_time);
    http::request_parser<http::empty_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(state.limits_.header_bytes));
    // The buffer already holds the bytes read while looking for a TLS greeting; the parser takes
    // those first.
    auto [error, size] = co_await http::async_read_header(stream, buffer, parser, no_throw);
    if (error) co_return;
    const auto& head = parser.get();
    const std::string host(head[http::field::host]);
    http_response answer;
    // The host goes unchanged into the Location header, so it must be a plain name with an
    // optional port. A space, line break, slash, backslash or at-sign would give the address
    // another meaning, and such a request gets the 400 instead.
    if (host.empty() || host.find_first_of(" \r\n/\\@") != std::string::npos) {
        answer = refusal(400, "this port speaks https only: open https:// and this server's name");
    } else {
        answer = refusal(301, "this port speaks https only");
        answer.set_header("Location", "https://" + host + std::string(head.target()));
    }
    log_line(address, std::string(head.method_string()), std::string(head.target()).substr(0, 200), answer.status,
             answer.body.size(), std::chrono::steady_clock::now());
    co_await send(stream, answer, head.version(), false, false);
    stream.socket().shutdown(tcp::socket::shutdown_send);
}

asio::awaitable<void> serve_connection(server_state& state, tcp::socket& socket, const std::string& address) {
    // The stream takes the socket over; the caller's is empty from here on and only its address is
    // still used.
    beast::tcp_stream stream(std::move(socket));
    // A head, or a TLS greeting, is at most this much; a body goes to its own buffer.
    beast::flat_buffer buffer(state.limits_.header_bytes + 4096);
    if (!state.tls) {
        co_await serve_requests(state, stream, buffer, address);
        error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        co_return;
    }
    stream.expires_after(state.limits_.header_time);
    // Looks at the first bytes without using them up. They stay in the buffer for whichever side
    // goes on, the handshake or the redirect.
    auto [detect_error, is_tls] = co_await beast::async_detect_ssl(stream, buffer, no_throw);
    if (detect_error) co_return;
    if (!is_tls) {
        co_await redirect_to_https(state, stream, buffer, address);
        co_return;
    }
    beast::ssl_stream<beast::tcp_stream> secure(std::move(stream), *state.tls);
    lowest(secure).expires_after(state.limits_.header_time);
    // The greeting's bytes were already taken from the socket, so they are handed to the
    // handshake, and those it used are then removed. Left in place, they would be read as the
    // start of the first request.
    auto [shake_error, used] = co_await secure.async_handshake(ssl::stream_base::server, buffer.data(), no_throw);
    if (shake_error) co_return;
    buffer.consume(used);
    co_await serve_requests(state, secure, buffer, address);
    // The closing exchange of TLS needs the client to reply, so it gets two seconds and its result
    // does not matter.
    lowest(secure).expires_after(std::chrono::seconds(2));
    co_await secure.async_shutdown(no_throw);
}

// A connection counted while it is open.
asio::awaitable<void> serve_counted(server_state& state, tcp::socket socket, std::string address) {
    struct leave_t {
        server_state& state;
        const std::string& address;
        ~leave_t() { state.count_.leave(address); }
    } leave{state, address};
    co_await serve_connection(state, socket, address);
}

// Too many connections: a short answer, then the connection closes (on the
// https port it just closes).
asio::awaitable<void> refuse_connection(server_state& state, tcp::socket socket, std::string reason) {
    beast::tcp_stream stream(std::move(socket));
    http_response refused = refusal(503, reason);
    if (!state.tls) co_await send(stream, refused, 11, false, false);
    error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
}

asio::awaitable<void> accept_loop(server_state& state, tcp::acceptor& acceptor) {
    while (!state.stopping) {
        // A strand for each connection: its coroutine, timers and completions never run at the
        // same time as each other, while different connections spread over the threads.
        const auto strand = asio::make_strand(acceptor.get_executor());
        auto [error, socket] = co_await acceptor.async_accept(strand, no_throw);
        if (error) {
            if (error == asio::error::operation_aborted || state.stopping) co_return;
            // Out of descriptors, for one: wait a little rather than spin.
            asio::steady_timer pause(acceptor.get_executor(), std::chrono::milliseconds(50));
            co_await pause.async_wait(no_throw);
            continue;
        }
        error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        // The client may be gone already. The error is ignored and the address is then that of an
        // empty endpoint; the first read ends such a connection.
        const auto peer = socket.remote_endpoint(ignored);
        std::string address = peer.address().to_string();
        if (!state.count_.enter(address)) {
            auto executor = socket.get_executor();
            asio::co_spawn(executor, refuse_connection(state, std::move(socket), "too many connections; try again"),
                           asio::detached);
            continue;
        }
        // Taken before the call, because the order in which arguments are evaluated is not fixed
        // and the socket may be moved from first.
        auto executor = socket.get_executor();
        asio::co_spawn(executor, serve_counted(state, std::move(socket), std::move(address)), asio::detached);
    }
}

}  // namespace

int serve_routes(const router& routes, const listener_options& options) {
    // Declared before the io_context and so destroyed after it: coroutines still suspended at the
    // end are destroyed with the context, and their destructors count down in this object.
    server_state state(routes, options);
    if (!options.tls_cert.empty()) {
        state.tls.emplace(ssl::context::tls_server);
        state.tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                               ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
        error_code cert_error, key_error;
        state.tls->use_certificate_chain_file(options.tls_cert, cert_error);
        state.tls->use_private_key_file(options.tls_key, ssl::context::pem, key_error);
        if (cert_error || key_error) {
            std::cerr << "tutor-server: cannot use the certificate " << options.tls_cert << " and key "
                      << options.tls_key << "\n";
            return 1;
        }
    }

    asio::io_context context(options.threads);
    tcp::acceptor acceptor(context);
    error_code error;
    const auto address = asio::ip::make_address(options.host, error);
    if (!error) {
        const tcp::endpoint where(address, options.port);
        acceptor.open(where.protocol(), error);
        // Allows a restart to bind the port while old connections still linger in the system's
        // tables. Each step runs only if the one before went well, so the first error is the one
        // reported.
        if (!error) acceptor.set_option(tcp::acceptor::reuse_address(true), error);
        if (!error) acceptor.bind(where, error);
        // A class's pupils connect at once.
        if (!error) acceptor.listen(1024, error);
    }
    if (error) {
        std::cerr << "tutor-server: cannot listen on " << options.host << ":" << options.port << ": " << error.message()
                  << "\n";
        return 1;
    }
    std::cerr << utc_stamp() << " tutor-server listening on " << (state.tls ? "https://" : "http://")
              << (address.is_v6() ? "[" + options.host + "]" : options.host) << ":" << options.port << "/teacher\n";

    asio::signal_set signals(context, SIGTERM, SIGINT);
    // Waits for one signal and is not armed again, so a second one does not cut the stop short.
    signals.async_wait([&](const error_code& failed, int) {
        if (failed) return;
        std::cerr << utc_stamp() << " tutor-server stopping\n";
        state.stopping = true;
        error_code ignored;
        acceptor.close(ignored);
        // The requests in hand are answered, for at most a few seconds; idle
        // connections are closed with the loop.
        asio::co_spawn(
            context,
            [&]() -> asio::awaitable<void> {
                asio::steady_timer tick(context);
                // Looks every 20 ms, at most 500 times, so about 10 seconds. It is a coroutine and
                // not a sleep because the requests it waits for need these same threads.
                for (int k = 0; k < 500 && state.answering > 0; ++k) {
                    tick.expires_after(std::chrono::milliseconds(20));
                    co_await tick.async_wait(no_throw);
                }
                // Makes run() return on every thread, whatever connections are still open.
                context.stop();
            },
            asio::detached);
    });
    asio::co_spawn(context, accept_loop(state, acceptor), asio::detached);

    std::vector<std::thread> threads;
    // The calling thread is one of them, so the loop starts at 1: with 4 threads, 3 are started
    // here.
    for (int k = 1; k < options.threads; ++k) threads.emplace_back([&context] { context.run(); });
    context.run();
    for (std::thread& thread : threads) thread.join();
    // Pieces still queued are dropped and those running are waited for. This has to come before
    // the return, as they use the routes, and through them what the caller owns.
    state.workers_.stop();
    state.workers_.join();
    std::cerr << utc_stamp() << " tutor-server stopped\n";
    return 0;
}

}  // namespace server
