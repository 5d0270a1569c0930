#!/usr/bin/python3
"""The control interface's relayed benchmark (not a test).

200 relayed GET "/v1/status" in a row: the relay's stand-in peer
(vantrolo/proxy/tests/standins/relay.py, scenario "benchstatus") asks for
the status through the relay and waits for each answer before the next.
The guest side is the check program's runner in its serve mode, its relay
client serving the interface; the other is the relay benchmarks' Python
client (python3-websockets, the same session loop) forwarding to a Python
ThreadingHTTPServer that checks the bearer and answers the same document.
Alternating rounds, a fresh session each; prints each round's times, the
medians and their ratio (target: at most 1.5).

Usage: relayed_bench.py RUNNER ARTIFACT [ROUNDS]
  e.g. relayed_bench.py build/qorvex/cli/tests/qorvex-cli-run-control \\
                        build/qorvex/cli/tests/programs/control.artifact
"""

import os
import statistics
import subprocess
import sys
import time
import urllib.request

from status_bench import fetch, python_peer, start_interface, stop

HERE = os.path.dirname(os.path.abspath(__file__))
PROXY = os.path.join(HERE, "..", "..", "..", "vantrolo", "proxy")
STANDIN = os.path.join(PROXY, "tests", "standins", "relay.py")
CLIENT = os.path.join(PROXY, "bench", "python_client.py")


def elapsed(server, channel, limit=120):
    """The time the peer recorded for the channel, waiting for it."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        with urllib.request.urlopen(server + "/record/" + channel, timeout=30) as response:
            for line in response.read().decode().splitlines():
                if line.startswith("elapsed "):
                    seconds, whole = line.split()[1:3]
                    if whole != "True":
                        raise SystemExit(channel + ": not every request was answered with the status")
                    return float(seconds)
        time.sleep(0.05)
    raise SystemExit(channel + ": no time recorded")


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    runner, artifact = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    standin = subprocess.Popen([sys.executable, STANDIN], stdout=subprocess.PIPE, text=True)
    try:
        port = standin.stdout.readline().strip()
        server = "http://127.0.0.1:" + port
        interface, interface_port = start_interface(runner, artifact)
        document = fetch(interface_port, "/v1/status")
        stop(interface)
        peer = python_peer(document)
        peer_base = "http://127.0.0.1:%d" % peer.server_address[1]
        times = {"guest": [], "python": []}
        for index in range(rounds):
            order = ["guest", "python"] if index % 2 == 0 else ["python", "guest"]
            for who in order:
                channel = "benchstatus-%d-%s" % (index, who)
                control = "ws://127.0.0.1:%s/ws/proxy/%s?role=client" % (port, channel)
                if who == "guest":
                    interface, _ = start_interface(runner, artifact, {"QORVEX_CLI_CONTROL_RELAY": control})
                    try:
                        times[who].append(elapsed(server, channel))
                    finally:
                        stop(interface)
                else:
                    subprocess.run([sys.executable, CLIENT, control, peer_base], check=True)
                    times[who].append(elapsed(server, channel))
            print("round %d: interface %.3f s, python %.3f s" % (index + 1, times["guest"][-1], times["python"][-1]))
        guest, python = statistics.median(times["guest"]), statistics.median(times["python"])
        print("median: interface %.3f s, python %.3f s, ratio %.2f (target <= 1.5)" % (guest, python, guest / python))
        peer.shutdown()
    finally:
        standin.terminate()
        standin.wait()


if __name__ == "__main__":
    main()
