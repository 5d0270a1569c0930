#!/usr/bin/python3
"""The PyQt6 peer of compare-tree-pyqt: the kit tree program's window
(tree/main.vesk) as a PyQt6 program writes it, printing the same lines.

Usage: /usr/bin/python3 tree_peer.py

A QTreeView over a QStandardItemModel of 5,000 values under a root, 50
branches of 99 leaves each, the root expanded. Each round renames one leaf
by rebuilding the whole model from the values, as the kit tree rebuilds its
items, and prints "rename-ns N", from the change to the end of the window's
next frame, as the frame probe (ui/desktop/bench/probe/frame_probe.hpp)
counts it.
"""

import sys
import time

from PyQt6.QtCore import QEvent, QObject, QTimer
from PyQt6.QtGui import QStandardItem, QStandardItemModel
from PyQt6.QtWidgets import QApplication, QTreeView, QVBoxLayout, QWidget

BRANCHES = 50
LEAVES = 99
ROUNDS = 8
IDLE_MS = 200


def children_of(value, renamed):
    if value == "root":
        return [f"branch {branch}" for branch in range(BRANCHES)]
    if value.startswith("branch "):
        branch = value[7:]
        return [f"leaf {branch}.{leaf}'{renamed}" if renamed > 0 and branch == "0" and leaf == 0
                else f"leaf {branch}.{leaf}" for leaf in range(LEAVES)]
    return []


def item_of(value, renamed):
    item = QStandardItem(value)
    item.setEditable(False)
    for child in children_of(value, renamed):
        item.appendRow(item_of(child, renamed))
    return item


class FrameWatch(QObject):
    """Records when the event loop comes back from the next paint of the tree."""

    def __init__(self, widgets, done):
        super().__init__(widgets[0])
        self.done = done
        self.armed = False
        for widget in widgets:
            widget.installEventFilter(self)

    def eventFilter(self, watched, event):
        if event.type() == QEvent.Type.Paint and self.armed:
            self.armed = False
            QTimer.singleShot(0, lambda: self.done(time.perf_counter_ns()))
        return False


def main():
    application = QApplication(sys.argv)
    window = QWidget()
    window.setWindowTitle("Tree")
    window.resize(600, 900)
    layout = QVBoxLayout(window)
    view = QTreeView()
    view.setHeaderHidden(True)
    layout.addWidget(view)

    def install(renamed):
        model = QStandardItemModel()
        root = item_of("root", renamed)
        model.appendRow(root)
        old = view.model()
        view.setModel(model)
        view.expand(model.indexFromItem(root))
        if old is not None:
            old.deleteLater()

    install(0)
    state = {"round": 0, "since": 0}

    def frame_done(at):
        print(f"rename-ns {at - state['since']}", flush=True)
        QTimer.singleShot(IDLE_MS, measure)

    watch = FrameWatch([window, view.viewport()], frame_done)

    def measure():
        if state["round"] == ROUNDS:
            application.quit()
            return
        state["round"] += 1
        watch.armed = True
        state["since"] = time.perf_counter_ns()
        install(state["round"])

    window.show()
    QTimer.singleShot(IDLE_MS, measure)
    sys.exit(application.exec())


if __name__ == "__main__":
    main()
