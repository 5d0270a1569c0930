#!/usr/bin/env python3
"""A stand-in WebSocket server on 127.0.0.1 for the guest client's checks.

Prints its port on the first line, then serves each connection on a thread;
it stops by itself after two minutes, the check stops it sooner. Text messages are commands:
  handshake  answers "protocol=<offered subprotocols or none> extra=<names of
             headers beyond the protocol's own, or none>"
  later      waits 300 ms, then sends "late"
  big N      sends a text message of N bytes
  bad        sends a binary message that is not UTF-8
  close      sends Close 1001 "going away" and stops reading
  quiet      sends nothing
anything else is echoed; binary messages are echoed; Ping gets its Pong.
"""
import base64
import hashlib
import socket
import struct
import sys
import threading
import time

GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"
PROTOCOL_HEADERS = {"host", "upgrade", "connection", "sec-websocket-key", "sec-websocket-version",
                    "sec-websocket-protocol", "sec-websocket-extensions", "user-agent", "origin",
                    "content-length", "accept-encoding"}


def read_exact(connection, count):
    data = b""
    while len(data) < count:
        chunk = connection.recv(count - len(data))
        if not chunk:
            raise ConnectionError("peer went away")
        data += chunk
    return data


def send_frame(connection, opcode, payload):
    header = bytes([0x80 | opcode])
    if len(payload) < 126:
        header += bytes([len(payload)])
    elif len(payload) < 65536:
        header += bytes([126]) + struct.pack("!H", len(payload))
    else:
        header += bytes([127]) + struct.pack("!Q", len(payload))
    connection.sendall(header + payload)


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
        payload = bytes(b ^ mask[i % 4] for i, b in enumerate(read_exact(connection, length)))
        if opcode >= 0x8:
            return opcode, payload
        if opcode != 0:
            message_opcode = opcode
        parts.append(payload)
        if final:
            return message_opcode, b"".join(parts)


def handshake(connection):
    request = b""
    while b"\r\n\r\n" not in request:
        chunk = connection.recv(4096)
        if not chunk:
            raise ConnectionError("no handshake")
        request += chunk
    lines = request.split(b"\r\n\r\n")[0].decode("latin-1").split("\r\n")[1:]
    headers = {}
    for line in lines:
        name, _, value = line.partition(":")
        headers.setdefault(name.strip().lower(), []).append(value.strip())
    key = headers["sec-websocket-key"][0]
    accept = base64.b64encode(hashlib.sha1((key + GUID).encode()).digest()).decode()
    offered = ",".join(headers.get("sec-websocket-protocol", [])).replace(" ", "")
    response = ("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Accept: " + accept + "\r\n")
    if offered:
        response += "Sec-WebSocket-Protocol: " + offered.split(",")[0] + "\r\n"
    connection.sendall((response + "\r\n").encode())
    extra = sorted(name for name in headers if name not in PROTOCOL_HEADERS)
    return "protocol=" + (offered or "none") + " extra=" + (",".join(extra) or "none")


def serve(connection):
    try:
        described = handshake(connection)
        while True:
            opcode, payload = read_message(connection)
            if opcode == 0x8:
                send_frame(connection, 0x8, payload[:2])
                return
            if opcode == 0x9:
                send_frame(connection, 0xA, payload)
                continue
            if opcode == 0x2:
                send_frame(connection, 0x2, payload)
                continue
            if opcode != 0x1:
                continue
            command = payload.decode("utf-8")
            if command == "handshake":
                send_frame(connection, 0x1, described.encode())
            elif command == "later":
                time.sleep(0.3)
                send_frame(connection, 0x1, b"late")
            elif command.startswith("big "):
                send_frame(connection, 0x1, b"x" * int(command[4:]))
            elif command == "bad":
                send_frame(connection, 0x2, b"\xc3\x28")
            elif command == "close":
                send_frame(connection, 0x8, struct.pack("!H", 1001) + b"going away")
                time.sleep(2)
                return
            elif command != "quiet":
                send_frame(connection, 0x1, payload)
    except (ConnectionError, OSError):
        pass
    finally:
        connection.close()


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    listener.settimeout(0.2)
    print(listener.getsockname()[1], flush=True)
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        try:
            connection, _ = listener.accept()
        except socket.timeout:
            continue
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        threading.Thread(target=serve, args=(connection,), daemon=True).start()


if __name__ == "__main__":
    main()
