#!/usr/bin/python3
"""Times the guest relay client against the Python one (python_client.py)
through the stand-in relay, in alternating rounds of the same run, and
prints the ratio of the medians with the times.

  relay_bench.py RUNNER ARTIFACT [ROUNDS]

RUNNER is the checks' runner (vantrolo-proxy-run), ARTIFACT their program.
"""
import os
import statistics
import subprocess
import sys
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
STANDIN = os.path.join(HERE, "..", "tests", "standins", "relay.py")
BENCHMARKS = [
    ("benchdl", "one relayed download of 8 MiB (1024 acknowledged chunks)", 1.5),
    ("benchget", "16 concurrent relayed GETs of 256 KiB each", 1.5),
    ("benchecho", "1,000 relayed WebSocket echo round trips of 1 KiB through one tunnel", 1.2),
]


def elapsed(server, channel):
    with urllib.request.urlopen(server + "/record/" + channel, timeout=30) as response:
        for line in response.read().decode().splitlines():
            if line.startswith("elapsed "):
                seconds, whole = line.split()[1:3]
                if whole != "True":
                    raise SystemExit(channel + ": the transfer was not whole")
                return float(seconds)
    raise SystemExit(channel + ": no time recorded")


def main():
    runner, artifact = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    standin = subprocess.Popen([sys.executable, STANDIN], stdout=subprocess.PIPE, text=True)
    try:
        port = standin.stdout.readline().strip()
        server = "http://127.0.0.1:" + port
        relay = "ws://127.0.0.1:" + port
        failed = False
        for name, title, target in BENCHMARKS:
            times = {"guest": [], "python": []}
            for index in range(rounds):
                order = ["guest", "python"] if index % 2 == 0 else ["python", "guest"]
                for who in order:
                    channel = "%s-%d-%s" % (name, index, who)
                    if who == "guest":
                        environment = dict(os.environ, RELAY_CHECK="bench", RELAY_BENCH_CHANNEL=channel,
                                           VESK_TEST_SERVER=server)
                        subprocess.run([runner, artifact], env=environment, check=True)
                    else:
                        subprocess.run([sys.executable, os.path.join(HERE, "python_client.py"),
                                        relay + "/ws/proxy/" + channel + "?role=client", server], check=True)
                    times[who].append(elapsed(server, channel))
            guest, python = statistics.median(times["guest"]), statistics.median(times["python"])
            ratio = guest / python
            met = ratio <= target
            failed = failed or not met
            print("%s: guest %.3f s, python %.3f s, ratio %.2f (target %.1f) %s" %
                  (title, guest, python, ratio, target, "met" if met else "missed"))
            print("  guest  " + " ".join("%.3f" % t for t in times["guest"]))
            print("  python " + " ".join("%.3f" % t for t in times["python"]))
        return 1 if failed else 0
    finally:
        standin.terminate()
        standin.wait()


if __name__ == "__main__":
    sys.exit(main())
