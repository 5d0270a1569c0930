#!/usr/bin/env python3
"""The control interface's status benchmark (not a test).

2,000 GET "/v1/status" with the bearer over 8 kept connections against the
control interface, served by the check program's runner (its serve mode),
and against a /usr/bin/python3 ThreadingHTTPServer that checks the bearer and
answers the same document. The same client drives both, in alternating
rounds; prints each round's times, the medians and their ratio (target:
at most 1.5).

Usage: status_bench.py RUNNER ARTIFACT [ROUNDS]
  e.g. status_bench.py build/qorvex/cli/tests/qorvex-cli-run-control \\
                       build/qorvex/cli/tests/programs/control.artifact
"""

import hmac
import http.client
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

TOKEN = "bench-token-0123456789"
REQUESTS = 2000
CONNECTIONS = 8


def drive(port, path="/v1/status", requests=REQUESTS, connections=CONNECTIONS):
    """Seconds for that many GET requests over that many kept connections."""
    per = requests // connections
    failures = []
    start = threading.Barrier(connections + 1)

    def worker():
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
        start.wait()
        for _ in range(per):
            connection.request("GET", path, headers={"Authorization": "Bearer " + TOKEN})
            response = connection.getresponse()
            body = response.read()
            if response.status != 200 or not body:
                failures.append(response.status)
        connection.close()

    threads = [threading.Thread(target=worker) for _ in range(connections)]
    for thread in threads:
        thread.start()
    start.wait()
    began = time.perf_counter()
    for thread in threads:
        thread.join()
    elapsed = time.perf_counter() - began
    if failures:
        raise SystemExit(f"{len(failures)} requests failed, e.g. status {failures[0]}")
    return elapsed


def fetch(port, path):
    """One GET with the bearer: the answer's body."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    connection.request("GET", path, headers={"Authorization": "Bearer " + TOKEN})
    document = connection.getresponse().read()
    connection.close()
    return document


def start_interface(runner, artifact, variables=None):
    """The check program's runner serving the interface in a state folder of
    its own, with the extra variables: the process and its port."""
    work = tempfile.mkdtemp(prefix="control-bench-")
    env = dict(os.environ)
    for name in ("appdata", "run", "config", "data", "home"):
        os.makedirs(os.path.join(work, name), mode=0o700)
    env.update(LOCALAPPDATA=os.path.join(work, "appdata"), XDG_RUNTIME_DIR=os.path.join(work, "run"),
               XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"),
               HOME=os.path.join(work, "home"), COMPUTERNAME="bench-box",
               VESK_APPLICATION_EXECUTABLE=os.path.join(work, "qorvex-cli"), QORVEX_CLI_CONTROL_SERVE=TOKEN)
    env.update(variables or {})
    interface = subprocess.Popen([runner, artifact], env=env, stdout=subprocess.PIPE, text=True)
    line = interface.stdout.readline().split()
    if len(line) != 2 or line[0] != "port":
        interface.kill()
        raise SystemExit(f"the interface did not start: {line}")
    return interface, int(line[1])


def stop(process):
    process.kill()
    process.wait()


def python_server(path, answer):
    """A ThreadingHTTPServer on a free port that checks the bearer and
    answers GET `path` with what `answer()` gives, every other request 401."""
    expected = ("Bearer " + TOKEN).encode()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        # Buffered: each answer leaves in one write (flushed after each
        # request), so that no delayed acknowledgement stalls the peer.
        wbufsize = -1

        def do_GET(self):
            auth = (self.headers.get("Authorization") or "").encode()
            if self.path != path or not hmac.compare_digest(auth, expected):
                self.send_response(401)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            body = answer()
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def python_peer(document):
    """The Python server of the status benchmark: the same document."""
    return python_server("/v1/status", lambda: document)


def compare(ours, theirs, rounds, target):
    """Runs each side once to warm up, then in alternating rounds; prints
    each round's times, the medians and their ratio."""
    ours()
    theirs()
    mine, peers = [], []
    for index in range(rounds):
        mine.append(ours())
        peers.append(theirs())
        print(f"round {index + 1}: interface {mine[-1]:.3f} s, python {peers[-1]:.3f} s")
    a, b = statistics.median(mine), statistics.median(peers)
    print(f"median: interface {a:.3f} s, python {b:.3f} s, ratio {a / b:.2f} (target <= {target})")


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    runner, artifact = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    interface, port = start_interface(runner, artifact)
    try:
        peer = python_peer(fetch(port, "/v1/status"))
        compare(lambda: drive(port), lambda: drive(peer.server_address[1]), rounds, 1.5)
        peer.shutdown()
    finally:
        stop(interface)


if __name__ == "__main__":
    main()
