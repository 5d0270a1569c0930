#!/usr/bin/python3
"""The peer of the relay benchmarks: one relay session of the same loop as
the guest client (a 20 ms relay wait per pass, one unacknowledged chunk per
download, local requests on threads, one read per tunnel), in Python with
python3-websockets. Ends when the peer says goodbye.

  python_client.py CONTROL_URL LOCAL_BASE_URL
"""
import asyncio
import json
import sys
import urllib.request

import websockets

CHUNK = 8192


def frame(kind, session, **members):
    value = {"type": kind, "session": session, "id": "", "version": None, "method": None, "path": None,
             "port": None, "headers": None, "data": None, "end": None, "binary": None, "status": None,
             "error": None, "errorCode": None}
    value.update(members)
    return json.dumps(value, separators=(",", ":"))


class Download:
    def __init__(self, id, kind, data, binary, status=None, headers=None):
        self.id, self.kind, self.data, self.binary = id, kind, data, binary
        self.status, self.headers, self.offset = status, headers, 0

    def next(self, session):
        chunk = self.data[self.offset:self.offset + CHUNK]
        self.offset += len(chunk)
        return frame(self.kind, session, id=self.id, data=list(chunk), end=self.offset == len(self.data),
                     binary=self.binary, status=self.status, headers=self.headers)


def fetch(method, url, headers, body):
    request = urllib.request.Request(url, data=body if body else None, method=method)
    for header in headers:
        request.add_header(header["name"], header["value"])
    with urllib.request.urlopen(request, timeout=30) as response:
        return response.status, [{"name": n, "value": v} for n, v in response.getheaders()], response.read()


async def session(control, base):
    loop = asyncio.get_running_loop()
    async with websockets.connect(control, max_size=1048576) as relay:
        await relay.send(frame("agent.hello", "", version=1))
        peer, uploads, requests, downloads, tunnels = "", {}, [], [], {}

        async def send_download(download):
            downloads.append(download)
            await relay.send(download.next(peer))

        while True:
            try:
                text = await asyncio.wait_for(relay.recv(), 0.02)
            except asyncio.TimeoutError:
                text = None
            if text is not None:
                incoming = json.loads(text)
                kind, id = incoming["type"], incoming.get("id", "")
                if kind == "hello":
                    peer = incoming["session"]
                    await relay.send(frame("ready", peer, version=1))
                elif kind == "goodbye":
                    return
                elif kind == "ping":
                    await relay.send(frame("pong", peer))
                elif kind == "ack":
                    found = [d for d in downloads if d.id == id]
                    if found:
                        if found[-1].offset == len(found[-1].data):
                            downloads.remove(found[-1])
                        else:
                            await relay.send(found[-1].next(peer))
                elif kind in ("http.request", "http.body"):
                    if kind == "http.request":
                        uploads[id] = (incoming, bytearray())
                    request, body = uploads[id]
                    body += bytes(incoming.get("data") or [])
                    if incoming.get("end"):
                        del uploads[id]
                        future = loop.run_in_executor(None, fetch, request.get("method") or "GET",
                                                      base + (request.get("path") or "/"),
                                                      request.get("headers") or [], bytes(body))
                        requests.append((id, future))
                    await relay.send(frame("upload.ack", peer, id=id))
                elif kind == "ws.open":
                    local = await websockets.connect(base.replace("http://", "ws://") + incoming["path"],
                                                     max_size=8388608)
                    tunnels[id] = [local, asyncio.ensure_future(local.recv()), bytearray()]
                    await relay.send(frame("ws.opened", peer, id=id))
                elif kind == "ws.data":
                    tunnel = tunnels[id]
                    tunnel[2] += bytes(incoming.get("data") or [])
                    if incoming.get("end"):
                        message = bytes(tunnel[2])
                        tunnel[2] = bytearray()
                        await tunnel[0].send(message if incoming.get("binary") else message.decode())
                    await relay.send(frame("upload.ack", peer, id=id))
                elif kind in ("cancel", "ws.close"):
                    if id in tunnels:
                        await tunnels.pop(id)[0].close()
            for id, future in [r for r in requests if r[1].done()]:
                requests.remove((id, future))
                status, headers, body = future.result()
                await send_download(Download(id, "http.response", body, True, status, headers))
            for id, tunnel in tunnels.items():
                if tunnel[1].done() and not any(d.id == id for d in downloads):
                    message = tunnel[1].result()
                    tunnel[1] = asyncio.ensure_future(tunnel[0].recv())
                    binary = isinstance(message, bytes)
                    await send_download(Download(id, "ws.data", message if binary else message.encode(), binary))


if __name__ == "__main__":
    asyncio.run(session(sys.argv[1], sys.argv[2]))
