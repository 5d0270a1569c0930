#!/usr/bin/env python3
"""A stand-in HTTP server on 127.0.0.1 for the std.http guest programs.

Prints its port on the first line of standard output, then serves until it is
killed. Paths:
  /count          the number of requests received before this one
  /echo           the request's method, headers and body, as text
  /bytes/N        a body of N bytes (byte i is i % 251)
  /stall          headers and half of a body, then nothing more
  /cut            a declared length of 100 and only 10 bytes, then a close
  /garbage        a status line that is not HTTP
  /silent         nothing at all, until the peer gives up
  /line/N         one header line "X-Big: " with N bytes of value, then "ok"
  /many/N         N header lines of 1000 bytes each, then "ok"
"""
import socket
import sys
import threading

requests = 0
lock = threading.Lock()


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return None
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    method, target, _ = lines[0].split(" ", 2)
    headers = [line.split(":", 1) for line in lines[1:]]
    length = 0
    for name, value in headers:
        if name.strip().lower() == "content-length":
            length = int(value.strip())
    while len(rest) < length:
        chunk = conn.recv(65536)
        if not chunk:
            break
        rest += chunk
    return method, target, headers, rest[:length]


def respond(conn, body, status="200 OK", extra=b""):
    conn.sendall(b"HTTP/1.1 " + status.encode() + b"\r\nContent-Length: " + str(len(body)).encode() +
                 b"\r\nConnection: close\r\n" + extra + b"\r\n" + body)


def serve(conn):
    global requests
    try:
        request = read_request(conn)
        if request is None:
            return
        method, target, headers, body = request
        with lock:
            seen = requests
            requests += 1
        if target == "/count":
            respond(conn, str(seen).encode())
        elif target == "/echo":
            text = method + "\n" + "".join(n + "=" + v.strip() + "\n" for n, v in headers
                                           if n.lower().startswith("x-")) + body.decode("latin-1")
            respond(conn, text.encode("latin-1"), extra=b"X-Reply: one\r\nX-Reply: two\r\n")
        elif target.startswith("/bytes/"):
            size = int(target[len("/bytes/"):])
            respond(conn, bytes(i % 251 for i in range(size)))
        elif target == "/stall":
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + b"x" * 50000)
            threading.Event().wait(30)
        elif target == "/cut":
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + b"y" * 10)
        elif target == "/silent":
            threading.Event().wait(30)
        elif target.startswith("/line/"):
            respond(conn, b"ok", extra=b"X-Big: " + b"a" * int(target[len("/line/"):]) + b"\r\n")
        elif target.startswith("/many/"):
            count = int(target[len("/many/"):])
            respond(conn, b"ok", extra=b"".join(b"X-Many-%d: " % i + b"m" * 1000 + b"\r\n" for i in range(count)))
        elif target == "/garbage":
            conn.sendall(b"NOT-HTTP\r\n\r\n")
        else:
            respond(conn, b"missing", status="404 Not Found")
    finally:
        try:
            conn.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        conn.close()


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    print(listener.getsockname()[1], flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    sys.exit(main())
