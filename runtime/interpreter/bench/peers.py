"""The CPython side of compare-peers: the algorithms of programs/*.vesk.

Usage: /usr/bin/python3 peers.py NAME   runs one of them once and checks its
result; compare-peers times the whole process.
"""

import sys
from dataclasses import dataclass, field


def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)


def bench_fib():
    return fib(32) == 2178309


def bench_while_sum():
    i = 0
    total = 0
    while i < 30000000:
        total = total + i
        i = i + 1
    return total == 449999985000000


class Square:
    def __init__(self, side):
        self.side = side

    def area(self):
        return self.side * self.side


class Rectangle:
    def __init__(self, width, height):
        self.width = width
        self.height = height

    def area(self):
        return self.width * self.height


def bench_interface_calls():
    shapes = [Square(2), Rectangle(2, 3)]
    total = 0
    i = 0
    while i < 5000000:
        total = total + shapes[i % 2].area()
        i = i + 1
    return total == 25000000


def bench_list_sum():
    values = []
    i = 0
    while i < 3000000:
        values.append(i)
        i = i + 1
    total = 0
    for element in values:
        total = total + element
    return total == 4499998500000


def apply(f, value):
    return f(value)


def bench_captured_lambda():
    step = 3
    add = lambda x: x + step  # noqa: E731 (the lambda is what is measured)
    total = 0
    i = 0
    while i < 10000000:
        total = apply(add, total)
        i = i + 1
    return total == 30000000


class Counter:
    def __init__(self, count, step):
        self.count = count
        self.step = step


def bench_field_update():
    c = Counter(0, 2)
    i = 0
    while i < 10000000:
        c.count = c.count + c.step
        i = i + 1
    return c.count == 20000000


@dataclass(frozen=True)
class Record:
    id: int
    width: int
    height: int
    depth: int
    name: str
    title: str
    note: str
    visible: bool
    ratio: float
    order: int


def record(suffix):
    return Record(7, 640, 480, 3, "panel" + suffix, "Settings" + suffix, "a note" + suffix, True, 1.5, 42)


def bench_value_equality():
    x = record("")
    y = record("")
    equal = 0
    i = 0
    while i < 1000000:
        if x == y:
            equal = equal + 1
        i = i + 1
    return equal == 1000000


@dataclass(frozen=True)
class Desc:
    kind: str
    label: str
    children: list


class Panel:
    def __init__(self, label, children):
        self.label = label
        self.children = children

    def describe(self):
        return Desc("panel", self.label, [child.describe() for child in self.children])


class Leaf:
    def __init__(self, label):
        self.label = label

    def describe(self):
        return Desc("leaf", self.label, [])


def build(depth, label):
    if depth == 0:
        return Leaf(label)
    return Panel(label, [build(depth - 1, label + "." + str(i)) for i in range(4)])


def count(d):
    return 1 + sum(count(child) for child in d.children)


def bench_tree_describe():
    root = build(4, "root")
    last = Desc("none", "", [])
    changes = 0
    rounds = 0
    while rounds < 1000:
        description = root.describe()
        if description != last:
            changes = changes + 1
        last = description
        rounds = rounds + 1
    return changes == 1 and count(last) == 341


def bench_string_map():
    table = {}
    i = 0
    while i < 300000:
        table[f"key{i}"] = i
        i = i + 1
    found = 0
    i = 0
    while i < 300000:
        if table[f"key{i}"] == i:
            found = found + 1
        i = i + 1
    return found == 300000


def bench_builder_append():
    parts = []
    i = 0
    while i < 2000000:
        parts.append(str(i))
        i = i + 1
    return len("".join(parts)) == 12888890


def bench_empty():
    return True


@dataclass
class Settings:
    tags: list = field(default_factory=list)
    limits: dict = field(default_factory=dict)
    name: str = field(default_factory=lambda: "unnamed")
    retries: int = field(default_factory=lambda: 3)


def bench_field_initializers():
    total = 0
    i = 0
    while i < 100000:
        s = Settings()
        total = total + s.retries + len(s.tags) + len(s.limits) + len(s.name)
        i = i + 1
    return total == 1000000


def main():
    name = sys.argv[1] if len(sys.argv) > 1 else ""
    body = globals().get("bench_" + name)
    if body is None:
        print(f"no benchmark named {name}", file=sys.stderr)
        return 2
    if not body():
        print(f"{name} answered a wrong result", file=sys.stderr)
        return 1
    return 0


sys.exit(main())
