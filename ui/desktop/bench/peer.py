#!/usr/bin/python3
"""The PyQt6 peer of compare-pyqt: the guest program's three cases
(program/main.vesk) as a PyQt6 program writes them, printing the same lines.

Usage: /usr/bin/python3 peer.py first-frame|keystrokes|results

The mirror window is a text field over 300 labels in rows of ten, each label
showing its number and the field's text. Every edit re-describes the whole
window in Python (rows of keyed label texts), diffs the description against
the mounted widgets by key and calls setText on the labels whose text
changed, as the guest framework does with its own views; its labels wrap,
as the desktop view's text views do. The results case
sends 10,000 results from a background thread through a queued signal to a
slot that sets a label's text.

A frame of the watched (last) label is done when the event loop comes back
from its paint, as the guest's frame probe (probe/frame_probe.hpp) counts it.
"""

import sys
import threading
import time

from PyQt6.QtCore import QEvent, QObject, Qt, QTimer, pyqtSignal, pyqtSlot
from PyQt6.QtTest import QTest
from PyQt6.QtWidgets import QApplication, QHBoxLayout, QLabel, QLineEdit, QVBoxLayout, QWidget

LABELS = 300
LABELS_PER_ROW = 10
RESULTS = 10000
WORD = "qorvex"
KEYSTROKE_ROUNDS = 4
WIDTH, HEIGHT = 760, 680


def label_text(index, typed):
    return f"{index} {typed}"


def resident_kib():
    with open("/proc/self/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS line in /proc/self/status")


class FrameWatch(QObject):
    """Calls on_frame(done_at_ns, painted_text) for each frame of the widget."""

    def __init__(self, widget, on_frame):
        super().__init__(widget)
        self.widget = widget
        self.on_frame = on_frame
        self.pending = False
        self.painted = ""
        widget.installEventFilter(self)

    def eventFilter(self, watched, event):
        if event.type() == QEvent.Type.Paint and not self.pending:
            self.pending = True
            self.painted = self.widget.text()
            QTimer.singleShot(0, self.done)
        return False

    def done(self):
        self.pending = False
        self.on_frame(time.perf_counter_ns(), self.painted)


def reconcile(mounted, described, create, update, arrange):
    """The keyed diff: `mounted` maps keys to nodes in their order, `described`
    lists (key, view) pairs. Nodes whose key stays take the new view, new keys
    get new nodes, the rest are closed; `arrange` runs when the order changed.
    Answers the new mapping."""
    result = {}
    for key, view in described:
        node = mounted.get(key)
        if node is None:
            node = create(view)
        else:
            update(node, view)
        result[key] = node
    for key, node in mounted.items():
        if key not in result:
            node.close()
    if list(result) != list(mounted):
        arrange(result)
    return result


def text_label(text):
    """A label as the desktop view makes a text view's: one that wraps."""
    label = QLabel(text)
    label.setWordWrap(True)
    return label


class LabelNode:
    def __init__(self, text):
        self.text = text
        self.label = text_label(text)

    def update(self, text):
        if text != self.text:
            self.text = text
            self.label.setText(text)

    def close(self):
        self.label.deleteLater()


class RowNode:
    def __init__(self, labels):
        self.widget = QWidget()
        self.layout = QHBoxLayout(self.widget)
        self.layout.setContentsMargins(0, 0, 0, 0)
        self.layout.setSpacing(4)
        self.labels = {}
        self.update(labels)

    def update(self, labels):
        self.labels = reconcile(self.labels, labels, LabelNode, LabelNode.update, self.arrange)

    def arrange(self, labels):
        while self.layout.count():
            self.layout.takeAt(0)
        for node in labels.values():
            self.layout.addWidget(node.label)
        self.layout.addStretch(1)

    def close(self):
        self.widget.deleteLater()


class Mirror(QWidget):
    def __init__(self):
        super().__init__()
        self.setWindowTitle("Mirror")
        self.resize(WIDTH, HEIGHT)
        self.column = QVBoxLayout(self)
        self.column.setContentsMargins(0, 0, 0, 0)
        self.column.setSpacing(2)
        self.field = QLineEdit()
        self.field.setPlaceholderText("Type here")
        self.column.addWidget(self.field)
        self.rows = {}
        self.render("")
        self.field.textChanged.connect(self.render)

    @staticmethod
    def describe(typed):
        return [(row, [(index, label_text(index, typed))
                       for index in range(row * LABELS_PER_ROW, (row + 1) * LABELS_PER_ROW)])
                for row in range(LABELS // LABELS_PER_ROW)]

    def render(self, typed):
        self.rows = reconcile(self.rows, self.describe(typed), RowNode, RowNode.update, self.arrange)

    def arrange(self, rows):
        while self.column.count() > 1:
            self.column.takeAt(1)
        for node in rows.values():
            self.column.addWidget(node.widget)
        self.column.addStretch(1)

    def last_label(self):
        return self.rows[LABELS // LABELS_PER_ROW - 1].labels[LABELS - 1].label


def first_frame(app):
    window = Mirror()
    expected = label_text(LABELS - 1, "")

    def on_frame(_, painted):
        if painted != expected or hasattr(on_frame, "seen"):
            return
        on_frame.seen = True
        print("painted", flush=True)
        QTimer.singleShot(500, report)

    def report():
        print(f"rss-kib {resident_kib()}", flush=True)
        app.quit()

    watch = FrameWatch(window.last_label(), on_frame)
    window.show()
    return window, watch


class Keystrokes:
    def __init__(self, app):
        self.app = app
        self.window = Mirror()
        self.keys = []
        for _ in range(KEYSTROKE_ROUNDS):
            self.keys += list(WORD) + ["Backspace"] * len(WORD)
        self.next = 0
        self.sent_at = None
        self.before = None
        self.failure = None
        self.watch = FrameWatch(self.window.last_label(), self.on_frame)
        self.window.show()

    def on_frame(self, done_at, painted):
        if self.sent_at is None:
            if self.next == 0 and painted == label_text(LABELS - 1, ""):
                QTimer.singleShot(0, self.send)
            return
        if painted == self.before:
            return
        print(f"keystroke-ns {done_at - self.sent_at}")
        self.sent_at = None
        QTimer.singleShot(0, self.send)

    def send(self):
        if self.next == len(self.keys):
            shown = self.window.last_label().text()
            if shown != label_text(LABELS - 1, ""):
                self.failure = f"the last label shows [{shown}]"
            self.app.quit()
            return
        key = self.keys[self.next]
        self.next += 1
        field = self.window.field
        self.before = self.window.last_label().text()
        field.setFocus(Qt.FocusReason.OtherFocusReason)
        self.sent_at = time.perf_counter_ns()
        if key == "Backspace":
            QTest.keyClick(field, Qt.Key.Key_Backspace)
        else:
            QTest.keyClick(field, key)


class Worker(QObject):
    result = pyqtSignal(int)

    def run(self):
        for result in range(1, RESULTS + 1):
            self.result.emit(result)


class Results(QWidget):
    def __init__(self, app):
        super().__init__()
        self.app = app
        self.setWindowTitle("Results")
        self.resize(WIDTH, HEIGHT)
        column = QVBoxLayout(self)
        column.setContentsMargins(0, 0, 0, 0)
        self.label = text_label("0")
        column.addWidget(self.label)
        column.addStretch(1)
        self.worker = Worker()
        self.worker.result.connect(self.show_result, Qt.ConnectionType.QueuedConnection)
        self.thread = None
        self.started_at = None
        self.watch = FrameWatch(self.label, self.on_frame)
        self.show()

    @pyqtSlot(int)
    def show_result(self, result):
        self.label.setText(str(result))

    def on_frame(self, done_at, painted):
        if self.started_at is None:
            if painted == "0":
                QTimer.singleShot(0, self.start)
            return
        if painted == str(RESULTS):
            print(f"results-ns {done_at - self.started_at}")
            self.app.quit()

    def start(self):
        if self.started_at is not None:
            return
        self.thread = threading.Thread(target=self.worker.run)
        self.started_at = time.perf_counter_ns()
        self.thread.start()


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in ("first-frame", "keystrokes", "results"):
        print("usage: peer.py first-frame|keystrokes|results", file=sys.stderr)
        return 2
    app = QApplication(sys.argv[:1])
    case = sys.argv[1]
    if case == "first-frame":
        held = first_frame(app)
        app.exec()
    elif case == "keystrokes":
        held = Keystrokes(app)
        app.exec()
        if held.failure:
            print(held.failure, file=sys.stderr)
            return 1
    else:
        held = Results(app)
        app.exec()
        held.thread.join()
    sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
