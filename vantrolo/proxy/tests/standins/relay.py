#!/usr/bin/env python3
"""Stand-ins on 127.0.0.1 for the relay client's checks, all on one port.

Prints its port on the first line and stops by itself after five minutes.
  /ws/proxy/{channel}?role=client  the relay: plays the peer by the scenario
                                   the channel names (SCENARIOS below), one
                                   scenario step list per connection
  GET /record/{channel}            what the peer saw on that channel, one
                                   line per event ("data" arrays shown as
                                   their length and SHA-256 prefix)
  /local/... and every other path  the local HTTP service (see local_http)
  /tunnel/...                      the local WebSocket service (see tunnel)
  /apim/...                        the management service as the proxy list
                                   calls it (see management)
Raw sockets throughout, so that pongs can be withheld. The local services
tell the scenarios what happened to their connections through EVENTS.
"""
import base64
import hashlib
import json
import queue
import re
import socket
import struct
import sys
import threading
import time

GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"
RECORDS = {}
CONNECTIONS = {}
EVENTS = {}
LOCK = threading.Lock()
# The port the stand-ins listen on, for the addresses they hand out.
PORT = [0]


def event(name):
    """The event of that name, made on first use: the local services set
    them, the scenarios wait for them."""
    with LOCK:
        return EVENTS.setdefault(name, threading.Event())


def waited(name, seconds=30):
    return event(name).wait(seconds)


# The longest time limit of a relayed request: a held request then ends
# only when the client lets it go, well after the scenarios stop waiting.
LONGEST = [{"name": "X-Vantrolox-Timeout-Seconds", "value": "300"}]


def record(channel, line):
    with LOCK:
        RECORDS.setdefault(channel, []).append(line)


def read_exact(connection, count):
    data = bytearray()
    while len(data) < count:
        chunk = connection.recv(count - len(data))
        if not chunk:
            raise ConnectionError("peer went away")
        data += chunk
    return bytes(data)


def send_frame(connection, opcode, payload):
    header = bytes([0x80 | opcode])
    if len(payload) < 126:
        header += bytes([len(payload)])
    elif len(payload) < 65536:
        header += bytes([126]) + struct.pack("!H", len(payload))
    else:
        header += bytes([127]) + struct.pack("!Q", len(payload))
    connection.sendall(header + payload)


def unmask(payload, mask):
    if not any(mask):
        return payload
    whole = int.from_bytes(mask * (len(payload) // 4 + 1), "little").to_bytes(4 * (len(payload) // 4 + 1), "little")
    value = int.from_bytes(payload, "little") ^ int.from_bytes(whole[:len(payload)], "little")
    return value.to_bytes(len(payload), "little")


def read_message(connection):
    """One complete message as (opcode, payload); control frames come alone."""
    message_opcode, parts = None, []
    while True:
        first, second = read_exact(connection, 2)
        opcode, final = first & 0x0F, first & 0x80
        length = second & 0x7F
        if length == 126:
            length = struct.unpack("!H", read_exact(connection, 2))[0]
        elif length == 127:
            length = struct.unpack("!Q", read_exact(connection, 8))[0]
        mask = read_exact(connection, 4) if second & 0x80 else b"\0\0\0\0"
        payload = unmask(read_exact(connection, length), mask)
        if opcode >= 0x8:
            return opcode, payload
        if opcode != 0:
            message_opcode = opcode
        parts.append(payload)
        if final:
            return message_opcode, b"".join(parts)


def read_head(connection):
    request = b""
    while b"\r\n\r\n" not in request:
        chunk = connection.recv(65536)
        if not chunk:
            raise ConnectionError("no request")
        request += chunk
    head, _, rest = request.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    method, target, _ = lines[0].split(" ", 2)
    headers = []
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers.append((name.strip(), value.strip()))
    return method, target, headers, rest


def header(headers, name):
    for key, value in headers:
        if key.lower() == name:
            return value
    return None


def accept_websocket(connection, headers):
    key = header(headers, "sec-websocket-key")
    accept = base64.b64encode(hashlib.sha1((key + GUID).encode()).digest()).decode()
    connection.sendall(("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Accept: " + accept + "\r\n\r\n").encode())


def summary(data):
    raw = bytes(data)
    return "[%d %s]" % (len(raw), hashlib.sha256(raw).hexdigest()[:12])


def shown(text):
    """The frame's text with a data array written as its length and digest,
    and a connection failure's time as "N ms"."""
    text = re.sub(r"after [0-9]+ ms", "after N ms", text)
    try:
        value = json.loads(text)
    except ValueError:
        return text
    if isinstance(value, dict) and isinstance(value.get("data"), list) and len(value["data"]) > 16:
        marker = "\x00DATA\x00"
        data = value["data"]
        value["data"] = marker
        return json.dumps(value, separators=(",", ":"), ensure_ascii=False).replace(
            json.dumps(marker), summary(data))
    return text


class Peer:
    """The relay's side of one client connection, as the scenario drives it."""

    def __init__(self, connection, channel, index):
        self.connection, self.channel, self.index = connection, channel, index
        self.frames = queue.Queue()
        self.answer_pings = True
        self.record_pings = False
        self.record_chunks = True
        self.reading = True
        self.send_lock = threading.Lock()
        threading.Thread(target=self.read_loop, daemon=True).start()

    def read_loop(self):
        try:
            while self.reading:
                opcode, payload = read_message(self.connection)
                if opcode == 0x9:
                    if self.record_pings:
                        record(self.channel, "ping")
                    if self.answer_pings:
                        with self.send_lock:
                            send_frame(self.connection, 0xA, payload)
                elif opcode == 0x8:
                    self.frames.put(None)
                    return
                elif opcode == 0x1:
                    text = payload.decode("utf-8")
                    frame = json.loads(text)
                    if self.record_chunks or frame.get("end") is not False:
                        record(self.channel, "got " + shown(text))
                    self.frames.put(frame)
        except (ConnectionError, OSError, ValueError):
            self.frames.put(None)

    def send(self, kind, session="S", **members):
        members.update(type=kind, session=session)
        members.setdefault("id", "")
        self.send_text(json.dumps(members, separators=(",", ":"), ensure_ascii=False))

    def send_text(self, text):
        with self.send_lock:
            send_frame(self.connection, 0x1, text.encode("utf-8"))

    def send_binary(self, data):
        with self.send_lock:
            send_frame(self.connection, 0x2, data)

    def next(self, timeout=10):
        try:
            return self.frames.get(timeout=timeout)
        except queue.Empty:
            return None

    def expect(self, kind, timeout=10):
        """The next frame of the kind, the others in between skipped."""
        deadline = time.monotonic() + timeout
        while True:
            frame = self.next(max(0.01, deadline - time.monotonic()))
            if frame is None or frame.get("type") == kind:
                return frame
            if time.monotonic() > deadline:
                return None

    def quiet(self, seconds):
        """Whether nothing arrives for that long."""
        frame = self.next(seconds)
        if frame is not None:
            record(self.channel, "early frame")
            self.frames.put(frame)
            return False
        return True

    def join(self, session="S"):
        self.expect("agent.hello")
        self.send("hello", session, version=1)
        self.expect("ready")

    def download(self, id, delay=0.0, label=None):
        """Acks every chunk of one download and answers its bytes; checks that
        no chunk comes before the ack of the one before. A label records the
        bytes before the last ack, which may let the client send more."""
        body = bytearray()
        while True:
            frame = self.expect_id(id)
            if frame is None:
                return None
            if frame["type"] == "error":
                return frame
            body += bytes(frame["data"])
            if delay:
                self.quiet(delay)
            if label and frame.get("end"):
                record(self.channel, label + summary(body))
            self.send("ack", id=id)
            if frame.get("end"):
                return bytes(body)

    def expect_id(self, id, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            frame = self.next(max(0.01, deadline - time.monotonic()))
            if frame is None:
                return None
            if frame.get("id") == id and frame["type"] != "upload.ack":
                return frame
        return None

    def close(self, code=1000):
        with self.send_lock:
            send_frame(self.connection, 0x8, struct.pack("!H", code))


def still_there(peer):
    """A ping answered shows the session going on; then the peer leaves."""
    peer.send("ping")
    peer.expect("pong")
    peer.send("goodbye")


# Scenarios: channel name -> one function per connection; a connection
# beyond the list just says hello and goodbye.
def handshake(peer):
    peer.expect("agent.hello")
    peer.send("ping")
    peer.send("cancel", id="x")
    peer.send("hello", "S", version=1)
    peer.expect("ready")
    peer.send("hello", "S", version=1)
    peer.expect("ready")
    peer.send("hello", "T", version=1)
    peer.send("goodbye", "T")
    still_there(peer)


def unsupported_version(peer):
    peer.expect("agent.hello")
    peer.send("hello", "S", version=2)


def unsupported_session(peer):
    peer.expect("agent.hello")
    peer.send("hello", "", version=1)


def undecodable(text):
    def play(peer):
        peer.join()
        peer.send_text(text)
    return play


def binary(peer):
    peer.join()
    peer.send_binary(b"{}")


def relay_close(peer):
    peer.join()
    peer.close()


def upload(peer):
    peer.join()
    data = bytes(range(256)) * 64
    peer.send("http.request", id="1", method="POST", path="/local/echo?q=1",
              headers=[{"name": "X-One", "value": "a"}, {"name": "X-Two", "value": "b"},
                       {"name": "X-One", "value": "c"}], data=list(data[:8192]))
    peer.send("http.body", id="1", data=list(data[8192:16384]))
    peer.send("http.body", id="1", data=[7] * 10)
    peer.send("http.body", id="1", end=True)
    body = peer.download("1")
    record(peer.channel, "body " + (body.decode() if isinstance(body, bytes) else repr(body)).replace("\n", " | "))
    peer.send("goodbye")


def download(peer):
    peer.join()
    peer.send("http.request", id="2", path="/local/size/20000", end=True)
    body = peer.download("2", delay=0.2)
    record(peer.channel, "downloaded " + summary(body))
    peer.send("http.request", id="3", path="/local/size/0", end=True)
    body = peer.download("3")
    record(peer.channel, "downloaded " + summary(body))
    peer.send("goodbye")


def limits(peer):
    peer.record_chunks = False
    peer.join()
    peer.send("http.request", id="4", path="/local/size/8388608", end=True)
    record(peer.channel, "downloaded " + summary(peer.download("4")))
    peer.send("http.request", id="5", path="/local/size/8388609", end=True)
    frame = peer.expect_id("5")
    record(peer.channel, "answer %s %s %s" % (frame["type"], frame.get("errorCode"), frame.get("error")))
    peer.send("goodbye")


def order(peer):
    peer.join()
    peer.send("http.request", id="b", path="/local/delay/300", end=True)
    peer.send("http.request", id="a", path="/local/delay/100", end=True)
    # A tunnel whose handshake takes a second holds the client's loop until
    # both answers are ready: the request that came first goes first.
    peer.send("ws.open", id="slow", path="/tunnel/slow/1000")
    first = peer.expect("http.response")
    second = peer.expect("http.response")
    record(peer.channel, "answered %s %s" % (first["id"], second["id"]))
    peer.send("goodbye")


SCENARIOS = {
    "handshake": [handshake],
    "unsupported": [unsupported_version, unsupported_session],
    "decode": [undecodable('{"type":"ping","session":"S","id":"","extra":1}'),
               undecodable('{"type":"ping","session":"S","id":"","id":"x"}'),
               undecodable('{"type":"ping","session":"S","id":7}'),
               undecodable('{"type":"http.response","session":"S","id":"","status":2147483648}'),
               binary, relay_close],
    "upload": [upload],
    "download": [download],
    "limits": [limits],
    "order": [order],
}


def refuse(peer, label, kind, **members):
    """Sends one frame that must be refused and records the answer."""
    peer.send(kind, **members)
    frame = peer.expect("error")
    record(peer.channel, "refused %s: %s" % (label, frame["error"] if frame else "nothing"))


def refusals(peer):
    peer.join()
    refuse(peer, "body", "http.body", id="u1", data=[1])
    refuse(peer, "data", "ws.data", id="t1", data=[1], end=True)
    refuse(peer, "kind", "frobnicate", id="k")
    refuse(peer, "pong", "pong")
    for path in ["//host/x", "/a#b", "/a\\b"]:
        refuse(peer, path, "http.request", id="p", path=path, end=True)
    for port in [0, 65536]:
        refuse(peer, "port %d" % port, "ws.open", id="w", path="/tunnel/echo", port=port)
    for value in ["0", "301", "abc"]:
        refuse(peer, "timeout " + value, "http.request", id="t", path="/local/echo", end=True,
               headers=[{"name": "X-Vantrolox-Timeout-Seconds", "value": value}])
    refuse(peer, "method", "http.request", id="m", method="get", path="/local/echo", end=True)
    refuse(peer, "oversized", "http.request", id="big", path="/local/echo", data=[0] * 8193)
    peer.send("http.body", id="big", data=[1, 2], end=True)
    body = peer.download("big")
    record(peer.channel, "kept open " + body.decode().replace("\n", " | "))
    refuse(peer, "byte", "http.request", id="r", path="/local/echo", data=[1, 256])
    peer.send("cancel", id="r")
    peer.send("http.request", id="d", path="/local/echo")
    peer.expect("upload.ack")
    refuse(peer, "duplicate", "http.request", id="d", path="/local/echo")
    peer.send("cancel", id="d")
    # Fifteen uploads and a download awaiting its last ack fill the sixteen.
    peer.send("http.request", id="dl", path="/local/size/20000", end=True)
    for _ in range(2):
        peer.expect("http.response")
        peer.send("ack", id="dl")
    peer.expect("http.response")
    for i in range(15):
        peer.send("http.request", id="q%d" % i, path="/local/echo")
        peer.expect("upload.ack")
    refuse(peer, "seventeenth", "http.request", id="q15", path="/local/echo")
    peer.send("ack", id="dl")
    for i in range(15):
        peer.send("cancel", id="q%d" % i)
    for i in range(8):
        peer.send("ws.open", id="w%d" % i, path="/tunnel/echo")
        peer.expect("ws.opened")
        if i == 0:
            refuse(peer, "duplicate tunnel", "ws.open", id="w0", path="/tunnel/echo")
    refuse(peer, "ninth", "ws.open", id="w8", path="/tunnel/echo")
    for i in range(8):
        peer.send("ws.close", id="w%d" % i)
    peer.send("ack", id="nothing")
    peer.send("cancel", id="nothing")
    still_there(peer)


def forwarding(peer):
    peer.join()
    peer.send("http.request", id="h", method="PUT", path="/local/echo/x?y=1&channel=forwarding", end=True,
              data=[104, 105],
              headers=[{"name": "X-B", "value": "2"}, {"name": "X-A", "value": "1"}, {"name": "X-B", "value": "3"}])
    record(peer.channel, "echo " + peer.download("h").decode().replace("\n", " | "))
    peer.send("http.request", id="max", path="/local/echo", end=True,
              headers=[{"name": "X-Vantrolox-Timeout-Seconds", "value": "300"}])
    record(peer.channel, "300 accepted " + str(peer.download("max") is not None))
    for id, values, delay in [("later", ["7", "1"], 1500), ("lower", ["1", "3"], 1500)]:
        headers = [{"name": "x-vantrolox-timeout-seconds", "value": values[0]},
                   {"name": "X-Vantrolox-Timeout-Seconds", "value": values[1]}]
        peer.send("http.request", id=id, path="/local/delay/%d" % delay, end=True, headers=headers)
        frame = peer.expect_id(id)
        record(peer.channel, "%s %s %s" % (id, frame["type"], frame.get("errorCode")))
        if frame["type"] == "http.response":
            peer.send("ack", id=id)
    for id, name, value in [("host", "Host", "elsewhere"), ("name", "Bad Name", "x"), ("value", "X-Bad", "a\r\nX-Evil: 1")]:
        # Refused by the transport: the local service never sees them.
        peer.send("http.request", id=id, path="/local/echo?channel=forwarding", end=True,
                  headers=[{"name": name, "value": value}])
        frame = peer.expect_id(id)
        record(peer.channel, "%s %s %s %s" % (id, frame["type"], frame.get("errorCode"), frame.get("error")))
    peer.send("cancel", id="nothing")
    peer.send("goodbye")


def unavailable(peer):
    peer.join()
    peer.send("http.request", id="u", path="/", end=True)
    frame = peer.expect_id("u")
    record(peer.channel, "closed port %s %s" % (frame["type"], frame.get("errorCode")))
    peer.send("goodbye")


def cancelling(peer):
    peer.join()
    peer.send("http.request", id="slow", path="/local/delay/800", end=True)
    peer.expect("upload.ack")
    peer.send("cancel", id="slow")
    time.sleep(1.2)
    still_there(peer)


def tunnels(peer):
    peer.join()
    peer.send("ws.open", id="e", path="/tunnel/echo", headers=[{"name": "X-Tunnel", "value": "1"}])
    peer.expect("ws.opened")
    peer.send("ws.data", id="e", data=list("héllo".encode()), end=True)
    record(peer.channel, "text " + peer.download("e").decode())
    peer.send("ws.data", id="e", data=[0, 255], end=False, binary=False)
    peer.send("ws.data", id="e", data=[7], end=True, binary=True)
    record(peer.channel, "binary " + summary(peer.download("e")))
    peer.send("ws.data", id="e", data=[0xC3, 0x28], end=True)
    frame = peer.expect("error")
    record(peer.channel, "bad text " + frame["error"])
    for name, value in [("Host", "elsewhere"), ("X-Bad", "a\r\nX-Evil: 1")]:
        peer.send("ws.open", id="h", path="/tunnel/echo", headers=[{"name": name, "value": value}])
        frame = peer.expect("error")
        record(peer.channel, "refused tunnel header %s: %s" % (name, frame["error"]))
    peer.send("ws.open", id="b", path="/tunnel/burst/3")
    peer.expect("ws.opened")
    for _ in range(3):
        peer.download("b", delay=0.1, label="burst ")
    peer.send("ws.open", id="c", path="/tunnel/close/1001")
    frame = peer.expect("ws.closed")
    record(peer.channel, "closed %s %s" % (frame["id"], frame["status"]))
    peer.send("ws.close", id="e")
    peer.send("cancel", id="b")
    still_there(peer)


def silent_pong(peer):
    peer.answer_pings = False
    peer.record_pings = True
    peer.expect("agent.hello")
    peer.next(20)


def silent_peer(peer):
    peer.join()
    peer.next(20)


def silent_before(peer):
    peer.expect("agent.hello")
    time.sleep(1.5)
    peer.close()


def holding(peer, name):
    """Opens a tunnel and starts a local request that the local service holds
    half answered."""
    peer.join()
    peer.send("ws.open", id="t", path="/tunnel/watch/" + name)
    peer.expect("ws.opened")
    peer.send("http.request", id="held", path="/local/hold/" + name, end=True, headers=LONGEST)
    peer.expect("upload.ack")
    record(peer.channel, "local request under way " + str(waited("held " + name)))


def released(peer, name):
    record(peer.channel, "local request released " + str(waited("released " + name)))
    record(peer.channel, "tunnel closed " + str(waited("tunnel closed " + name)))


def hold(peer):
    """Holds a tunnel and a local request until the client goes."""
    holding(peer, "hold")
    while peer.next(60) is not None:
        pass
    released(peer, "hold")


def leave_holding(peer):
    """Leaves with a tunnel and a local request under way."""
    holding(peer, "pausing")
    peer.send("goodbye")
    released(peer, "pausing")


SCENARIOS.update({
    "refusals": [refusals],
    "forwarding": [forwarding],
    "unavailable": [unavailable],
    "cancel": [cancelling],
    "tunnels": [tunnels],
    "silentpong": [silent_pong],
    "silentpeer": [silent_peer],
    "silentbefore": [silent_before],
    "hold": [hold],
    "pausing": [leave_holding],
})


def managed(peer):
    peer.join()
    peer.send("http.request", id="l", path="/v1/logs", end=True)
    peer.expect("error")
    peer.send("ws.open", id="w", path="/tunnel/echo")
    peer.expect("error")
    peer.send("http.request", id="p", path="/v1/proxies/1", end=True)
    frame = peer.expect_id("p")
    record(peer.channel, "relayed %s %s" % (frame["type"], frame.get("status")))
    peer.send("ack", id="p")
    peer.send("goodbye")


def recorded(peer):
    peer.join()
    peer.send("ping")
    peer.expect("pong")
    peer.send("http.request", id="r", path="/local/size/3", end=True)
    peer.download("r")
    peer.send("goodbye")


SCENARIOS.update({"managed": [managed], "recorded": [recorded]})


def cut_download(peer):
    """Cuts the connection halfway through an 8 MiB download, with another
    local request under way."""
    peer.record_chunks = False
    peer.join()
    peer.send("http.request", id="held", path="/local/hold/cut", end=True, headers=LONGEST)
    peer.expect("upload.ack")
    record(peer.channel, "local request under way " + str(waited("held cut")))
    peer.send("http.request", id="big", path="/local/size/8388608", end=True)
    for _ in range(512):
        peer.expect_id("big")
        peer.send("ack", id="big")
    record(peer.channel, "cut after 512 chunks")
    peer.connection.shutdown(socket.SHUT_RDWR)


def repeated_download(peer):
    """The request repeated on the next connection: nothing of the old
    exchange comes first, and the body arrives once and whole. The local
    request under way when the relay was cut has been let go."""
    peer.record_chunks = False
    peer.join()
    record(peer.channel, "local request released " + str(waited("released cut")))
    record(peer.channel, "quiet before the request " + str(peer.quiet(0.5)))
    peer.send("http.request", id="big", path="/local/size/8388608", end=True)
    body = peer.download("big")
    record(peer.channel, "body matches " + str(body == pattern(8388608)))
    peer.send("goodbye")


def corrupt_download(peer):
    peer.record_chunks = False
    peer.join()
    peer.send("http.request", id="c", path="/local/size/100000", end=True)
    for _ in range(3):
        peer.expect_id("c")
        peer.send("ack", id="c")
    peer.send_text('{"type":"ack","session":"S","id":"c"')
    peer.next(5)


def after_corrupt(peer):
    peer.join()
    record(peer.channel, "quiet after the corrupt frame " + str(peer.quiet(0.5)))
    peer.send("goodbye")


def slow_acks(peer):
    peer.join()
    peer.send("http.request", id="s", path="/local/size/20000", end=True)
    body = peer.download("s", delay=2.0)
    record(peer.channel, "body matches " + str(body == pattern(20000)))
    peer.send("goodbye")


def slow_consumer(peer):
    peer.record_chunks = False
    peer.join()
    peer.send("ws.open", id="t", path="/tunnel/burst/50")
    peer.expect("ws.opened")
    received = []
    for _ in range(50):
        message = peer.download("t", delay=0.02)
        received.append(message[:message.index(b" x")].decode() if message else None)
    record(peer.channel, "messages in order " + str(received == ["message %d" % i for i in range(50)]))
    peer.send("goodbye")


def repeat(peer):
    peer.record_chunks = False
    peer.join()
    peer.send("http.request", id="m", path="/local/size/1048576", end=True)
    body = peer.download("m")
    peer.send("ws.open", id="t", path="/tunnel/echo")
    peer.expect("ws.opened")
    peer.send("ws.data", id="t", data=[1, 2, 3], end=True, binary=True)
    echoed = peer.download("t")
    record(peer.channel, "session %d %s %s" % (peer.index, body == pattern(1048576), echoed == bytes([1, 2, 3])))
    peer.send("goodbye")


def stalled(peer):
    """Asks for sixteen 8 MiB answers, stops reading and acknowledges blindly,
    so that the client's sends fill the connection and block."""
    peer.record_chunks = False
    peer.join()
    for i in range(16):
        peer.send("http.request", id="s%d" % i, path="/local/size/8388608", end=True)
    # Every upload acknowledged first, so that what the peer saw does not
    # depend on how fast the client runs (the sanitizer legs are slow).
    deadline = time.monotonic() + 30
    for _ in range(16):
        if peer.expect("upload.ack", timeout=max(0.01, deadline - time.monotonic())) is None:
            break
    time.sleep(1)
    peer.reading = False
    record(peer.channel, "stopped reading")
    try:
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            for i in range(16):
                peer.send("ack", id="s%d" % i)
            time.sleep(0.005)
    except OSError:
        pass


SCENARIOS.update({
    "stalled": [stalled],
    "cut": [cut_download, repeated_download],
    "corrupt": [corrupt_download, after_corrupt],
    "slowacks": [slow_acks],
    "consumer": [slow_consumer],
    "repeat": [repeat] * 20,
})


def bench_download(peer):
    peer.record_chunks = False
    peer.join()
    started = time.monotonic()
    peer.send("http.request", id="d", path="/local/size/8388608", end=True)
    body = peer.download("d")
    record(peer.channel, "elapsed %.4f %s" % (time.monotonic() - started, len(body) == 8388608))
    peer.send("goodbye")


def bench_gets(peer):
    peer.record_chunks = False
    peer.join()
    started = time.monotonic()
    for i in range(16):
        peer.send("http.request", id="g%d" % i, path="/local/size/262144", end=True)
    done, size = 0, 0
    while done < 16:
        frame = peer.next(30)
        if frame is None:
            break
        if frame["type"] == "http.response":
            size += len(frame["data"])
            peer.send("ack", id=frame["id"])
            if frame.get("end"):
                done += 1
    record(peer.channel, "elapsed %.4f %s" % (time.monotonic() - started, size == 16 * 262144))
    peer.send("goodbye")


def bench_echo(peer):
    peer.record_chunks = False
    peer.join()
    peer.send("ws.open", id="e", path="/tunnel/echo")
    peer.expect("ws.opened")
    started = time.monotonic()
    good = 0
    for i in range(1000):
        data = list(bytes([i % 256]) * 1024)
        peer.send("ws.data", id="e", data=data, end=True, binary=True)
        frame = peer.expect("ws.data")
        good += frame is not None and frame["data"] == data
        peer.send("ack", id="e")
    record(peer.channel, "elapsed %.4f %s" % (time.monotonic() - started, good == 1000))
    peer.send("goodbye")


SCENARIOS.update({"benchdl": [bench_download], "benchget": [bench_gets], "benchecho": [bench_echo]})


# The control interface's checks: the peer asks the client for its status
# document, which the client fetches from the interface it serves.
CONTROL_TOKEN = "s3cret-T0ken"
BENCH_TOKEN = "bench-token-0123456789"


def answered(peer, id):
    """The answer to one relayed request as (kind, status, body), every chunk
    acknowledged; kind "error" with the error as body for a refusal."""
    body, status = bytearray(), None
    while True:
        frame = peer.expect_id(id)
        if frame is None:
            return "nothing", None, ""
        if frame["type"] == "error":
            return "error", None, frame.get("error")
        if status is None:
            status = frame.get("status")
        body += bytes(frame.get("data") or [])
        peer.send("ack", id=id)
        if frame.get("end"):
            return frame["type"], status, body.decode("utf-8", "replace")


def relayed_status(peer):
    peer.join()
    for label, headers in [("with the token", [{"name": "Authorization", "value": "Bearer " + CONTROL_TOKEN}]),
                           ("without it", [])]:
        peer.send("http.request", id=label, path="/v1/status", headers=headers, end=True)
        kind, status, body = answered(peer, label)
        record(peer.channel, "%s: %s %s [%s]" % (label, kind, status, body))
    peer.send("goodbye")


def bench_status(peer):
    """200 relayed status requests in a row, each sent once the one before
    is answered, with the benchmark's token."""
    peer.record_chunks = False
    peer.join()
    bearer = [{"name": "Authorization", "value": "Bearer " + BENCH_TOKEN}]
    started = time.monotonic()
    good = 0
    for i in range(200):
        peer.send("http.request", id="s%d" % i, path="/v1/status", headers=bearer, end=True)
        kind, status, body = answered(peer, "s%d" % i)
        good += kind == "http.response" and status == 200 and body.startswith("{")
    record(peer.channel, "elapsed %.4f %s" % (time.monotonic() - started, good == 200))
    peer.send("goodbye")


SCENARIOS.update({"relayedstatus": [relayed_status], "benchstatus": [bench_status]})


def relay(connection, channel):
    with LOCK:
        index = CONNECTIONS.get(channel, 0)
        CONNECTIONS[channel] = index + 1
    record(channel, "connection %d" % index)
    peer = Peer(connection, channel, index)
    plays = SCENARIOS.get(channel.split("-")[0], [])
    try:
        if index < len(plays):
            plays[index](peer)
        else:
            peer.join()
            peer.send("goodbye")
        peer.next(5)
    finally:
        time.sleep(0.2)
        connection.close()


def pattern(size):
    return bytes(i * 7 % 251 for i in range(size)) if size < 65536 else (bytes(range(251)) * (size // 251 + 1))[:size]


def local_http(connection, method, target, headers, rest):
    length = int(header(headers, "content-length") or 0)
    body = rest + (read_exact(connection, length - len(rest)) if length > len(rest) else b"")
    path = target[len("/local"):] if target.startswith("/local/") else target
    if "channel=" in target:
        record(target.split("channel=")[1], "local service got %s %s" % (method, target))
    if path.startswith("/hold/"):
        held(connection, path[len("/hold/"):])
        return
    status, content = 200, b""
    if path.startswith("/echo"):
        lines = [method + " " + target] + [n + ": " + v for n, v in headers if n.lower().startswith("x-")]
        lines.append("body " + summary(body))
        content = "\n".join(lines).encode()
    elif path.startswith("/size/"):
        content = pattern(int(path[len("/size/"):]))
    elif path.startswith("/delay/"):
        time.sleep(int(path[len("/delay/"):]) / 1000)
        content = b"done"
    else:
        status = 404
    reason = "OK" if status == 200 else "Not Found"
    connection.sendall(("HTTP/1.1 %d %s\r\nContent-Type: text/plain\r\nContent-Length: %d\r\nConnection: close\r\n\r\n"
                        % (status, reason, len(content))).encode() + content)


def management(connection, method, target, headers):
    """The management service as the proxy list calls it: the quick proxy of
    a local port, whose relay is this stand-in on a channel that the silent
    peer serves, and the device's de-registration at sign-out. Every call is
    recorded under "management", the device id written as ID; a call without
    a bearer token is answered 401."""
    quick = re.fullmatch(r"/apim/cli/proxy/([^/]+)/([0-9]+)", target)
    installation = re.fullmatch(r"/apim/cli/installations/([^/]+)", target)
    authorization = header(headers, "authorization") or ""
    status, content = 404, {"error": "not found"}
    if not authorization.startswith("Bearer ") or len(authorization) == len("Bearer "):
        status, content = 401, {"error": "unauthorized"}
    elif method == "PUT" and quick:
        port = quick.group(2)
        channel = "silentpeer-quick" + port
        status, content = 200, {"name": "Proxy " + port, "localBaseUrl": "http://127.0.0.1:" + port,
                                "controlUrl": "ws://127.0.0.1:%d/ws/proxy/%s?role=client" % (PORT[0], channel),
                                "remoteUrl": "http://127.0.0.1:%d/p/%s" % (PORT[0], channel)}
    elif method == "DELETE" and installation:
        status, content = 204, None
    device = quick or installation
    shown_target = target.replace(device.group(1), "ID", 1) if device else target
    record("management", "%s %s %s -> %d" % (method, shown_target, authorization, status))
    data = b"" if content is None else json.dumps(content, separators=(",", ":")).encode()
    reason = {200: "OK", 204: "No Content", 401: "Unauthorized"}.get(status, "Not Found")
    connection.sendall(("HTTP/1.1 %d %s\r\nContent-Type: application/json\r\nContent-Length: %d\r\n"
                        "Connection: close\r\n\r\n" % (status, reason, len(data))).encode() + data)


def held(connection, name):
    """Sends the head and the first MiB of an 8 MiB answer, then waits for the
    client to let the request go (close or reset the connection)."""
    try:
        connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 8388608\r\n\r\n"
                           + pattern(1048576))
    except OSError:
        pass
    event("held " + name).set()
    connection.settimeout(120)
    try:
        while connection.recv(65536):
            pass
    except socket.timeout:
        return
    except OSError:
        pass
    event("released " + name).set()


def tunnel(connection, target):
    """echo: every message back; burst/N: N messages at once, then echo;
    close/CODE: Close with that code; slow/MS: the handshake waits MS
    milliseconds, then echo; watch/NAME: echo, and the event "tunnel closed
    NAME" once the client closes or drops it."""
    path = target[len("/tunnel"):]
    if path.startswith("/close/"):
        send_frame(connection, 0x8, struct.pack("!H", int(path[len("/close/"):])))
        time.sleep(1)
        return
    if path.startswith("/watch/"):
        try:
            echo(connection)
        except (ConnectionError, OSError):
            pass
        event("tunnel closed " + path[len("/watch/"):]).set()
        return
    if path.startswith("/burst/"):
        for i in range(int(path[len("/burst/"):])):
            send_frame(connection, 0x1, ("message %d " % i).encode() + b"x" * 9000)
    echo(connection)


def echo(connection):
    """Every message back and every ping answered, until the client's Close."""
    while True:
        opcode, payload = read_message(connection)
        if opcode == 0x8:
            return
        if opcode == 0x9:
            send_frame(connection, 0xA, payload)
        elif opcode in (0x1, 0x2):
            send_frame(connection, opcode, payload)


def serve(connection):
    try:
        method, target, headers, rest = read_head(connection)
        if target.startswith("/record/"):
            with LOCK:
                lines = list(RECORDS.get(target[len("/record/"):], []))
            content = ("\n".join(lines) + "\n").encode()
            connection.sendall(("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: %d\r\n"
                                "Connection: close\r\n\r\n" % len(content)).encode() + content)
        elif target.startswith("/apim/"):
            management(connection, method, target, headers)
        elif target.startswith("/ws/proxy/"):
            accept_websocket(connection, headers)
            relay(connection, target[len("/ws/proxy/"):].split("?")[0])
        elif target.startswith("/tunnel/"):
            if target.startswith("/tunnel/slow/"):
                time.sleep(int(target[len("/tunnel/slow/"):]) / 1000)
            accept_websocket(connection, headers)
            tunnel(connection, target)
        else:
            local_http(connection, method, target, headers, rest)
    except (ConnectionError, OSError):
        pass
    finally:
        connection.close()


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    PORT[0] = listener.getsockname()[1]
    listener.settimeout(0.2)
    print(listener.getsockname()[1], flush=True)
    deadline = time.monotonic() + 300
    while time.monotonic() < deadline:
        try:
            connection, _ = listener.accept()
        except socket.timeout:
            continue
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        threading.Thread(target=serve, args=(connection,), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
