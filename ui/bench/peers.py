"""CPython's side of compare-peers: a model of the guest UI framework doing
the same work as the guest programs.

Usage: peers.py RUNS NAME COUNT [NAME COUNT ...]

Prints one line per run and benchmark, "NAME SECONDS", timing the loop alone
(perf_counter), and fails when a loop's result is wrong, as the guest
programs do. The model has the guest's queues (effects and derivations taken
from the end, a batch depth and a flushing flag), its four context values
per scope entry (contextvars), one refresh reaction per mounted node that
matches children by key or position through one dict, field observation of
class widgets through __setattr__, and the same recording backend: one log
line per create, configure, update, child list and close.
"""

import contextvars
import sys
import time

# ---- Reactive core.


class Reaction:
    __slots__ = ("runtime", "action", "dependencies", "closed", "derived")

    def __init__(self, runtime, action, derived):
        self.runtime, self.action, self.derived = runtime, action, derived
        self.dependencies, self.closed = [], False

    def track(self, dependency):
        if dependency not in self.dependencies:
            self.dependencies.append(dependency)
            dependency.observers.append(self)

    def evaluate(self):
        if self.closed:
            return
        self.clear()
        self.action()

    def clear(self):
        for dependency in self.dependencies:
            dependency.observers = [o for o in dependency.observers if o is not self]
        self.dependencies = []

    def close(self):
        if not self.closed:
            self.closed = True
            self.clear()
            self.runtime.reactions = [r for r in self.runtime.reactions if r is not self]


class Runtime:
    def __init__(self):
        self.active, self.pending, self.derivations, self.reactions = None, [], [], []
        self.depth, self.flushing, self.closed = 0, False, False

    def observe(self, action):
        reaction = Reaction(self, action, False)
        self.reactions.append(reaction)
        try:
            self.evaluate(reaction)
        except Exception:
            reaction.close()
            raise
        return reaction

    def track(self, dependency):
        if self.active is not None:
            self.active.track(dependency)

    def enqueue(self, reaction):
        if self.closed:
            return
        queue = self.derivations if reaction.derived else self.pending
        if reaction not in queue:
            queue.append(reaction)

    def evaluate(self, reaction):
        def run():
            previous, self.active = self.active, reaction
            try:
                reaction.evaluate()
            finally:
                self.active = previous
        self.batch(run)

    def batch(self, action):
        self.depth += 1
        try:
            action()
        finally:
            self.depth -= 1
        self.flush()

    def flush(self):
        if self.depth or self.flushing or self.closed:
            return
        self.flushing = True
        try:
            while self.derivations or self.pending:
                self.evaluate((self.derivations or self.pending).pop())
        finally:
            self.flushing = False

    def close(self):
        if not self.closed:
            self.closed = True
            taken, self.reactions, self.pending, self.derivations = self.reactions, [], [], []
            for reaction in taken:
                reaction.close()


class Dependency:
    __slots__ = ("runtime", "observers")

    def __init__(self, runtime):
        self.runtime, self.observers = runtime, []

    def track(self):
        self.runtime.track(self)

    def changed(self):
        for observer in self.observers:
            self.runtime.enqueue(observer)
        self.runtime.flush()


class State(Dependency):
    __slots__ = ("current",)

    def __init__(self, runtime, initial):
        super().__init__(runtime)
        self.current = initial

    @property
    def value(self):
        self.track()
        return self.current

    @value.setter
    def value(self, next_value):
        if next_value == self.current:
            return
        self.current = next_value
        self.changed()


# ---- Widgets and views.


class Observed:
    """A class widget whose public field writes notify their readers."""

    def __setattr__(self, name, value):
        fields = self.__dict__.get("_fields")
        if fields is None or name.startswith("_"):
            object.__setattr__(self, name, value)
            return
        changed = self.__dict__.get(name, value) != value or name not in self.__dict__
        object.__setattr__(self, name, value)
        if changed and name in fields:
            fields[name].changed()

    def __getattribute__(self, name):
        if not name.startswith("_"):
            fields = object.__getattribute__(self, "__dict__").get("_fields")
            if fields is not None and name in object.__getattribute__(self, "__dict__"):
                dependency = fields.get(name)
                if dependency is None:
                    dependency = fields[name] = Dependency(fields["_runtime"])
                dependency.track()
        return object.__getattribute__(self, name)


class View:
    __slots__ = ("kind", "text", "action", "key", "children", "widget", "body")

    def __init__(self, kind, text="", action=None, key=None, children=(), widget=None):
        self.kind, self.text, self.action, self.key = kind, text, action, key
        self.children, self.widget = children, widget

    def __eq__(self, other):
        return (self.kind == other.kind and self.text == other.text and self.action is other.action
                and self.key == other.key and self.children == other.children and self.widget is other.widget)


def describe(widget):
    if isinstance(widget, View):
        return widget
    if isinstance(widget, Observed):
        return View("widget", widget=widget)
    return widget.view()


class Text:
    def __init__(self, text):
        self.text = text

    def view(self):
        return View("text", self.text)


def button(text, action, key=None):
    return View("button", text, action, key)


def text(value, key=None):
    return View("text", value, key=key)


class Column:
    def __init__(self, children):
        self.children = children

    def view(self):
        return View("ui.flex", children=tuple(describe(c) for c in self.children))


Row = Column


# ---- Recording backend.


class Node:
    __slots__ = ("name", "backend")

    def __init__(self, name, backend):
        self.name, self.backend = name, backend

    def update(self, view):
        self.backend.log.append("update " + self.name + " " + (view.text or view.kind))

    def children(self, nodes):
        self.backend.log.append("children " + self.name + " [" + ", ".join(n.name for n in nodes) + "]")

    def configure(self, family, size):
        self.backend.log.append("configure " + self.name + " " + family + " " + str(size))

    def close(self):
        self.backend.log.append("close " + self.name)


class Backend:
    def __init__(self):
        self.log, self.serial = [], 0

    def create(self, view):
        self.serial += 1
        name = (view.text or view.kind) + "#" + str(self.serial)
        self.log.append("create " + name)
        return Node(name, self)


# ---- Scopes and mounting.

CONTEXTS = [contextvars.ContextVar(name) for name in ("ui", "owner", "tasks", "scope")]


class Scope:
    def __init__(self, runtime):
        self.runtime, self.resources, self.closed = runtime, [], False

    def within(self, action):
        tokens = [variable.set(self) for variable in CONTEXTS]
        try:
            return action()
        finally:
            for variable, token in zip(reversed(CONTEXTS), reversed(tokens)):
                variable.reset(token)

    def own(self, resource):
        self.resources.append(resource)

    def bind(self, action):
        def bound():
            if not self.closed:
                self.within(lambda: self.runtime.batch(action))
        return bound

    def close(self):
        if not self.closed:
            self.closed = True
            close_all(self.resources)
            self.resources = []


def close_all(resources):
    first = None
    for resource in reversed(resources):
        try:
            resource.close()
        except Exception as error:  # the first failure leaves, the rest close
            first = first or error
    if first:
        raise first


class Fields:
    def __init__(self, runtime, widget):
        object.__setattr__(widget, "_fields", {"_runtime": runtime})
        self.widget = widget

    def close(self):
        object.__setattr__(self.widget, "_fields", None)


class Mounted:
    def __init__(self, backend, runtime, view):
        self.backend, self.runtime = backend, runtime
        self.scope = Scope(runtime)
        self.description = State(runtime, view)
        self.key, self.kind = view.key, view.kind
        self.descendants, self.closed = [], False
        self.widget = view.widget
        self.peer = backend.create(view)
        self.scope.own(self.peer)
        self.peer.configure("System", 14.0)
        if self.widget is not None:
            self.scope.own(Fields(runtime, self.widget))
        self.scope.own(runtime.observe(self.refresh))

    def accepts(self, view):
        if self.widget is not None and (view.widget is None or type(view.widget) is not type(self.widget)):
            return False
        return view.key == self.key and view.kind == self.kind

    def update(self, view):
        def apply():
            if self.widget is not None and view.widget is not self.widget:
                for name, value in vars(view.widget).items():
                    if not name.startswith("_"):
                        setattr(self.widget, name, value)
            self.description.value = view
        self.runtime.batch(apply)

    def child_views(self, view):
        if view.widget is not None:
            return [describe(self.widget.build())]
        return list(view.children)

    def refresh(self):
        if self.closed:
            return
        view = self.description.value
        views = self.scope.within(lambda: self.child_views(view))
        seen = set()
        for child in views:
            if child.key is not None:
                if child.key in seen:
                    raise Exception("duplicate child key: " + str(child.key))
                seen.add(child.key)
        self.peer.update(view)
        old = self.descendants
        index = {(("key", c.key) if c.key is not None else ("at", i)): c for i, c in enumerate(old)}
        retained, created, result = set(), [], []
        try:
            for i, child in enumerate(views):
                identity = ("key", child.key) if child.key is not None else ("at", i)
                existing = index.get(identity)
                if existing is not None and existing.accepts(child):
                    existing.update(child)
                    retained.add(identity)
                    result.append(existing)
                else:
                    mounted = Mounted(self.backend, self.runtime, child)
                    created.append(mounted)
                    result.append(mounted)
            self.peer.children([c.peer for c in result])
        except Exception:
            for node in reversed(created):
                node.close()
            raise
        self.descendants = result
        close_all([c for i, c in enumerate(old)
                   if (("key", c.key) if c.key is not None else ("at", i)) not in retained])

    def close(self):
        if not self.closed:
            self.closed = True
            children, self.descendants = self.descendants, []
            close_all(children + [self.scope])


class Renderer:
    def __init__(self, backend):
        self.backend, self.runtime, self.root = backend, Runtime(), None

    def render(self, widget):
        view = describe(widget)
        if self.root is not None and self.root.accepts(view):
            self.root.update(view)
            return
        if self.root is not None:
            root, self.root = self.root, None
            root.close()
        self.root = Mounted(self.backend, self.runtime, view)

    def close(self):
        root, self.root = self.root, None
        try:
            if root is not None:
                root.close()
        finally:
            self.runtime.close()


# ---- The benchmarks.


def noop():
    pass


class Item(Observed):
    def __init__(self):
        self.label = ""

    def build(self):
        return Row([Text(self.label), button("go", lambda: None)])


class App(Observed):
    def __init__(self):
        self.tick = 0

    def build(self):
        rows = []
        for i in range(75):
            item = Item()
            item.label = "row " + str(i) + " " + str(self.tick)
            rows.append(item)
        return Column(rows)


def mount(count):
    backend = Backend()
    lines = 0
    for _ in range(count):
        renderer = Renderer(backend)
        renderer.render(App())
        lines = len(backend.log)
        backend.log = []
        renderer.close()
        backend.log = []
    if count and lines != 1208:
        raise SystemExit(f"mount: a mount wrote {lines} lines")


def redescribe(count):
    backend = Backend()
    renderer = Renderer(backend)
    app = App()
    renderer.render(app)
    backend.log = []
    lines = 0
    for n in range(count):
        app.tick = n + 1
        lines = len(backend.log)
        backend.log = []
    if count and lines != 604:
        raise SystemExit(f"redescribe: a re-describe wrote {lines} lines")
    renderer.close()


class Reader(Observed):
    def __init__(self, first, second):
        self._first, self._second = first, second

    def build(self):
        return Text(self._first.value + self._second.value)


class Page(Observed):
    def __init__(self, first, second):
        self._first, self._second = first, second

    def build(self):
        children = [Reader(self._first, self._second) for _ in range(10)]
        for i in range(10, 80):
            item = Item()
            item.label = "row " + str(i)
            children.append(item)
        return Column(children)


def keystroke(count):
    backend = Backend()
    renderer = Renderer(backend)
    first, second = State(renderer.runtime, ""), State(renderer.runtime, "")
    renderer.render(Page(first, second))
    backend.log = []
    scope = renderer.root.scope
    lines = 0
    for n in range(count):
        typed = str(n)

        def write():
            first.value = typed
            second.value = typed
        scope.bind(write)()
        lines = len(backend.log)
        backend.log = []
    if count and lines != 40:
        raise SystemExit(f"keystroke: a keystroke wrote {lines} lines")
    renderer.close()


def rows(order, changed, round_index):
    return Column([text("row " + str(i) + (" " + str(round_index) if i == changed else ""), key=("Id", i))
                   for i in order])


def reverse(count):
    backend = Backend()
    renderer = Renderer(backend)
    forward = list(range(1000))
    backward = forward[::-1]
    renderer.render(rows(forward, -1, 0))
    backend.log = []
    lines = 0
    for n in range(count):
        order = backward if n % 2 == 0 else forward
        renderer.render(rows(order, -1, 0))
        renderer.render(rows(order, 500, n))
        lines = len(backend.log)
        backend.log = []
    if count >= 2 and lines != 8:
        raise SystemExit(f"reverse: a reverse and an update wrote {lines} lines")
    renderer.close()


BENCHMARKS = {"mount": mount, "redescribe": redescribe, "keystroke": keystroke, "reverse": reverse}


def main():
    runs = int(sys.argv[1])
    pairs = list(zip(sys.argv[2::2], sys.argv[3::2]))
    for _ in range(runs):
        for name, count in pairs:
            start = time.perf_counter()
            BENCHMARKS[name](int(count))
            print(f"{name} {time.perf_counter() - start:.9f}")


if __name__ == "__main__":
    main()
