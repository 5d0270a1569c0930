#!/usr/bin/env python3
"""The control interface's proxy list benchmark (not a test).

500 GET "/v1/proxies" with the bearer over 8 kept connections, the proxy
list holding 20 proxies, each answer made on the interface's UI thread:
against the check program's runner (its serve mode), and against a
/usr/bin/python3 ThreadingHTTPServer that checks the bearer and hands each
request to one worker thread through a queue, which writes the same list.
The same client drives both, in alternating rounds; prints each round's
times, the medians and their ratio (target: at most 2).

Usage: proxies_bench.py RUNNER ARTIFACT [ROUNDS]
  e.g. proxies_bench.py build/qorvex/cli/tests/qorvex-cli-run-control \\
                        build/qorvex/cli/tests/programs/control.artifact
"""

import hmac
import json
import queue
import statistics
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from status_bench import TOKEN, drive, fetch, start_interface, stop

REQUESTS = 500


def python_peer(proxies):
    """The Python server: every request's answer written by one worker."""
    expected = ("Bearer " + TOKEN).encode()
    work = queue.Queue()

    def worker():
        while True:
            done, answer = work.get()
            answer.append(json.dumps(proxies, ensure_ascii=False, separators=(",", ":")).encode())
            done.set()

    threading.Thread(target=worker, daemon=True).start()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        # Buffered, as in the status benchmark: each answer leaves in one write.
        wbufsize = -1

        def do_GET(self):
            auth = (self.headers.get("Authorization") or "").encode()
            if self.path != "/v1/proxies" or not hmac.compare_digest(auth, expected):
                self.send_response(401)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            done, answer = threading.Event(), []
            work.put((done, answer))
            done.wait()
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(answer[0])))
            self.end_headers()
            self.wfile.write(answer[0])

        def log_message(self, *args):
            pass

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    runner, artifact = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    interface, port = start_interface(runner, artifact, {"QORVEX_CLI_CONTROL_PROXIES": "20"})
    try:
        document = fetch(port, "/v1/proxies")
        proxies = json.loads(document)
        if len(proxies) != 20:
            raise SystemExit(f"the interface lists {len(proxies)} proxies, not 20")
        peer = python_peer(proxies)
        if fetch(peer.server_address[1], "/v1/proxies") != document:
            raise SystemExit("the Python server's list differs from the interface's")
        peer_port = peer.server_address[1]
        drive(port, "/v1/proxies", REQUESTS)  # warm-up of both
        drive(peer_port, "/v1/proxies", REQUESTS)
        ours, theirs = [], []
        for index in range(rounds):
            ours.append(drive(port, "/v1/proxies", REQUESTS))
            theirs.append(drive(peer_port, "/v1/proxies", REQUESTS))
            print(f"round {index + 1}: interface {ours[-1]:.3f} s, python {theirs[-1]:.3f} s")
        mine, peers = statistics.median(ours), statistics.median(theirs)
        print(f"median: interface {mine:.3f} s, python {peers:.3f} s, ratio {mine / peers:.2f} (target <= 2)")
        peer.shutdown()
    finally:
        stop(interface)


if __name__ == "__main__":
    main()
