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

import json
import queue
import sys
import threading
from status_bench import compare, drive, fetch, python_server, start_interface, stop

REQUESTS = 500


def python_peer(proxies):
    """The Python server: every request's answer written by one worker."""
    work = queue.Queue()

    def worker():
        while True:
            done, answer = work.get()
            answer.append(json.dumps(proxies, ensure_ascii=False, separators=(",", ":")).encode())
            done.set()

    def handed():
        done, answer = threading.Event(), []
        work.put((done, answer))
        done.wait()
        return answer[0]

    threading.Thread(target=worker, daemon=True).start()
    return python_server("/v1/proxies", handed)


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
        compare(lambda: drive(port, "/v1/proxies", REQUESTS), lambda: drive(peer_port, "/v1/proxies", REQUESTS),
                rounds, 2)
        peer.shutdown()
    finally:
        stop(interface)


if __name__ == "__main__":
    main()
