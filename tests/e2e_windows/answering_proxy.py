#!/usr/bin/env python3
"""A proxy for the tests that answers every request itself: 503 with the
error "answered by the proxy". Prints its port and process id on one line
once it listens, and each request line it gets on standard error."""
import http.server
import json
import os
import sys


class Answer(http.server.BaseHTTPRequestHandler):
    def answer(self):
        print(self.requestline, file=sys.stderr, flush=True)
        body = json.dumps({"error": "answered by the proxy"}).encode()
        self.send_response(503)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    do_GET = do_POST = answer

    def log_message(self, *arguments):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Answer)
print(server.server_address[1], os.getpid(), flush=True)
server.serve_forever()
