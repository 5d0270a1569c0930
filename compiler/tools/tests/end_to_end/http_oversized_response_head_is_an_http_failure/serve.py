#!/usr/bin/env python3
"""A stand-in HTTP server on 127.0.0.1 whose answers have large heads.

Prints its port on the first line of standard output, then serves until it is
killed. Paths:
  /line/N   one header line "X-Big: " with N bytes of value, then "ok"
  /many/N   N headers of 1000 bytes each, then "ok"
  /ok       "ok"
"""
import socket
import sys
import threading


def serve(conn):
    try:
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = conn.recv(65536)
            if not chunk:
                return
            data += chunk
        target = data.split(b" ", 2)[1].decode("latin-1")
        extra = b""
        if target.startswith("/line/"):
            extra = b"X-Big: " + b"a" * int(target[len("/line/"):]) + b"\r\n"
        elif target.startswith("/many/"):
            extra = b"".join(b"X-Many-%d: " % i + b"m" * 1000 + b"\r\n" for i in range(int(target[len("/many/"):])))
        conn.sendall(b"HTTP/1.1 200 OK\r\n" + extra + b"Content-Length: 2\r\nConnection: close\r\n\r\nok")
    except OSError:
        pass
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
