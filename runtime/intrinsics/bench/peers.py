"""CPython's side of compare-peers: the same work as the guest programs.

Usage: peers.py RUNS NAME COUNT [NAME COUNT ...]

Prints one line per run and benchmark, "NAME SECONDS", timing the loop alone
(perf_counter), and fails when a loop's result is wrong, like the guest
programs do.
"""

import contextvars
import sys
import time


def context(count):
    """count set/get/reset cycles of a context variable."""
    value = contextvars.ContextVar("value")
    hits = 0
    for i in range(count):
        token = value.set(i)
        if value.get() == i:
            hits += 1
        value.reset(token)
    if hits != count or value.get(None) is not None:
        raise SystemExit(f"context: {hits} of {count} values were read back")


NAMES = [f"f{i}" for i in range(10)]


class Record:
    def __init__(self, first):
        for index, name in enumerate(NAMES):
            setattr(self, name, first + index if first >= 0 else -1)


def reflection(count):
    """count rounds of copying 10 attributes from one object to another."""
    source, target = Record(0), Record(-1)
    copied = 0
    for i in range(count):
        source.f0 = i
        for name in NAMES:
            setattr(target, name, getattr(source, name))
            copied += 1
    if copied != 10 * count or (count and (target.f0 != count - 1 or sum(
            getattr(target, name) for name in NAMES[1:]) != 45)):
        raise SystemExit(f"reflection: {copied} attributes copied in {count} rounds")


class Observed:
    """One attribute behind a property whose setter calls a callback."""

    def __init__(self, value, changed):
        self._value = value
        self._changed = changed

    @property
    def value(self):
        return self._value

    @value.setter
    def value(self, value):
        self._value = value
        self._changed(0)


def observation(count):
    """count writes of a property, each calling its one callback."""
    changes = [0]

    def changed(field):
        changes[0] += 1

    model = Observed(-1, changed)
    for i in range(count):
        model.value = i
    if changes[0] != count or (count and model.value != count - 1):
        raise SystemExit(f"observation: {changes[0]} changes reported for {count} writes")
class Item:
    def __init__(self):
        self.label = "a"
        self.id = 0


def annotation(count):
    """count tests of whether an object has an attribute."""
    item = Item()
    if hasattr(item, "key"):
        raise SystemExit("annotation: the item has an attribute it was not given")
    hits = 0
    for _ in range(count):
        if hasattr(item, "id"):
            hits += 1
    if hits != count:
        raise SystemExit(f"annotation: only {hits} of {count} tests found the attribute")


def text_codec(count):
    """count rounds of UTF-8 encode + decode of about 8 MiB of mixed text."""
    text = "plain ASCII words, 0123456789; accented: éèàüöß ñ; CJK: 漢字かなカナ한글; emoji: 😀🎉🚀. "
    while len(text.encode("utf-8")) < 8388608:
        text = text + text
    size = len(text.encode("utf-8"))
    start = time.perf_counter()
    for _ in range(count):
        encoded = text.encode("utf-8")
        if len(encoded) != size:
            raise SystemExit("text_codec: the encoded size changed")
        decoded = encoded.decode("utf-8")
        if decoded != text:
            raise SystemExit("text_codec: the decoded text changed")
    return time.perf_counter() - start


class ChunkReader:
    def __init__(self, chunk, chunks):
        self.chunk = chunk
        self.left = chunks

    def read(self, maximum):
        if self.left == 0:
            return None
        self.left -= 1
        return self.chunk


def read_all(count):
    """count rounds of reading 1024 chunks of 64 KiB from a reader and joining them."""
    chunk = b"\x07" * 65536
    for _ in range(count):
        reader = ChunkReader(chunk, 1024)
        parts = []
        while True:
            part = reader.read(65536)
            if part is None:
                break
            parts.append(part)
        content = b"".join(parts)
        if len(content) != 67108864 or content[-1] != 7:
            raise SystemExit("read_all: the content changed")


def main():
    runs = int(sys.argv[1])
    pairs = list(zip(sys.argv[2::2], map(int, sys.argv[3::2])))
    for _ in range(runs):
        for name, count in pairs:
            start = time.perf_counter()
            # A benchmark that must prepare its input outside the timed loop
            # answers the loop's own time.
            loop = globals()[name](count)
            elapsed = time.perf_counter() - start if loop is None else loop
            print(f"{name} {elapsed:.6f}", flush=True)


if __name__ == "__main__":
    main()
