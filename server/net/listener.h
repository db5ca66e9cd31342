// The server's connections: HTTP/1.1 (and https) over Boost.Beast and Asio,
// a few threads for every connection, each connection a coroutine that holds
// no thread while it waits. A request's handler (which asks the store and may
// block) runs on a small pool of workers of its own; a request that finds no
// worker free in time, or whose answer does not come in time, is answered
// 503. Every limit against a client that sends too slowly, too much or too
// often is one number here, each an option of tutor-server.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "server/http/router.h"

namespace server {

struct listener_limits {
    std::size_t connections = 20000;               // open at once, in all
    std::size_t connections_per_address = 1000;    // from one address (not counted behind a proxy)
    std::chrono::milliseconds header_time{5000};   // a request's head, from its first byte
    std::chrono::milliseconds idle_time{60000};    // a kept-alive connection between requests
    std::chrono::milliseconds body_time{10000};    // a request's body, once its head is in
    std::size_t header_bytes = 16 * 1024;          // a request's head at most
    std::chrono::milliseconds worker_wait{3000};   // for a free worker, else 503
    std::chrono::milliseconds answer_time{15000};  // for a handler's answer, else 503
};

struct listener_options {
    std::string host;
    unsigned short port = 8080;
    std::string tls_cert, tls_key;  // https when given
    bool behind_proxy = false;      // every connection comes from the proxy: no limit per address
    int threads = 2;                // for the connections
    int workers = 8;                // for the handlers (as many as the store has connections)
    listener_limits limits;
};

// Listens and serves `routes` until SIGTERM or SIGINT, then answers the
// requests in hand and returns. 0 after a clean stop, 1 when it cannot
// listen or use the certificate (the reason on standard error).
int serve_routes(const router& routes, const listener_options& options);

}  // namespace server
