#!/usr/bin/python3
"""The PyQt6 peer of compare-pyqt: the kit program's workspace window
(program/main.vesk) as a PyQt6 program writes it, printing the same lines.

Usage: /usr/bin/python3 peer.py

The window is a column of 8 checkable icon buttons beside a stacked widget of
5 pages, which hold 300 icon buttons in rows of 6, 60 on a page; every
button shows an SVG of ui/toolkit/icons/mdi in turn and has its text as tool
tip and accessible name, and a Qt style sheet on the window colours them
from a primary colour. It prints "painted" once the first page's last button
is first painted, then switches the sheet to the other primary colour and
back, printing "switch-ns N" per switch, from the setStyleSheet call with
the sheet's text made afresh to the end of that button's next frame.

A frame is done when the event loop comes back from the button's paint, as
the frame probe (ui/desktop/bench/probe/frame_probe.hpp) counts it.
"""

import sys
import time
from pathlib import Path

from PyQt6.QtCore import QEvent, QObject, QSize, QTimer
from PyQt6.QtGui import QColor, QIcon
from PyQt6.QtWidgets import QApplication, QHBoxLayout, QPushButton, QStackedWidget, QVBoxLayout, QWidget

PICTURES = Path(__file__).resolve().parents[3] / "toolkit/icons/mdi"
# The guest program's icon literals, in its order.
ICONS = ["chip", "clipboard-text-outline", "cog-outline", "content-copy", "content-save-outline", "flash-outline",
         "harddisk", "home-outline", "link-variant-off", "link-variant", "logout", "memory", "monitor",
         "play-outline", "plus", "refresh", "remote-desktop", "stop", "trash-can-outline"]
PRIMARIES = ["#1E6FD9", "#B3261E"]
NAVIGATION = 8
PAGES = 5
BUTTONS = 300
PER_ROW = 6
SWITCHES = 6
IDLE_MS = 200
WIDTH, HEIGHT = 760, 680


def style_sheet(primary):
    """The window's sheet from its primary colour: filled page buttons, plain
    navigation buttons, each with their hovered, pressed and disabled
    colours."""
    seed = QColor(primary)
    hovered, pressed = seed.lighter(115).name(), seed.darker(115).name()
    soft = QColor(seed)
    soft.setAlpha(40)
    return f"""
QWidget#workspace {{ background: #f7f8fa; color: #1b1c1f; font-size: 14px; }}
QPushButton {{ background: {seed.name()}; color: white; border: 1px solid {seed.name()}; border-radius: 6px;
              padding: 6px; }}
QPushButton:hover {{ background: {hovered}; border-color: {hovered}; }}
QPushButton:pressed {{ background: {pressed}; border-color: {pressed}; }}
QPushButton:disabled {{ background: #e3e4e8; color: #9a9ca3; border-color: #d3d4d8; }}
QPushButton[navigation="true"] {{ background: transparent; color: {seed.name()}; border-color: transparent; }}
QPushButton[navigation="true"]:hover {{ background: {soft.name(QColor.NameFormat.HexArgb)}; }}
QPushButton[navigation="true"]:checked {{ background: {soft.name(QColor.NameFormat.HexArgb)};
                                          color: {pressed}; }}
"""


def icon_button(index, text):
    button = QPushButton()
    button.setIcon(QIcon(str(PICTURES / f"{ICONS[index % len(ICONS)]}.svg")))
    button.setIconSize(QSize(18, 18))
    button.setToolTip(text)
    button.setAccessibleName(text)
    return button


class Workspace(QWidget):
    def __init__(self):
        super().__init__()
        self.setObjectName("workspace")
        self.setWindowTitle("Workspace")
        self.resize(WIDTH, HEIGHT)
        self.primary = 0
        self.setStyleSheet(style_sheet(PRIMARIES[self.primary]))
        row = QHBoxLayout(self)
        row.setSpacing(8)
        navigation = QVBoxLayout()
        navigation.setSpacing(4)
        self.pages = QStackedWidget()
        self.navigation = []
        for index in range(NAVIGATION):
            button = icon_button(index, f"页面 {index}")
            button.setProperty("navigation", True)
            button.setCheckable(True)
            button.setAutoExclusive(True)
            button.setChecked(index == 0)
            button.clicked.connect(lambda _, page=index % PAGES: self.pages.setCurrentIndex(page))
            navigation.addWidget(button)
            self.navigation.append(button)
        navigation.addStretch(1)
        row.addLayout(navigation)
        per_page = BUTTONS // PAGES
        self.last = None
        for number in range(PAGES):
            page = QWidget()
            column = QVBoxLayout(page)
            column.setContentsMargins(0, 0, 0, 0)
            column.setSpacing(4)
            for start in range(number * per_page, (number + 1) * per_page, PER_ROW):
                line = QHBoxLayout()
                line.setSpacing(4)
                for index in range(start, start + PER_ROW):
                    button = icon_button(index, f"按钮 {index}")
                    line.addWidget(button)
                    if index == per_page - 1:
                        self.last = button
                line.addStretch(1)
                column.addLayout(line)
            column.addStretch(1)
            self.pages.addWidget(page)
        row.addWidget(self.pages, 1)

    def switch(self):
        """Changes to the other primary colour; answers when it began."""
        self.primary = (self.primary + 1) % len(PRIMARIES)
        began = time.perf_counter_ns()
        self.setStyleSheet(style_sheet(PRIMARIES[self.primary]))
        return began


class Run(QObject):
    """Watches the last button's paints: the first frame, then each switch's."""

    def __init__(self, app, window):
        super().__init__(window.last)
        self.app = app
        self.window = window
        self.pending = False
        self.seen = False
        self.switches = 0
        self.since = None
        window.last.installEventFilter(self)

    def eventFilter(self, watched, event):
        if event.type() == QEvent.Type.Paint and not self.pending:
            self.pending = True
            painted_at = time.perf_counter_ns()
            QTimer.singleShot(0, lambda: self.done(painted_at))
        return False

    def done(self, painted_at):
        self.pending = False
        done_at = time.perf_counter_ns()
        if not self.seen:
            self.seen = True
            print("painted", flush=True)
            QTimer.singleShot(IDLE_MS, self.switch)
        elif self.since is not None and painted_at > self.since:
            print(f"switch-ns {done_at - self.since}", flush=True)
            self.since = None
            self.switches += 1
            QTimer.singleShot(IDLE_MS, self.switch if self.switches < SWITCHES else self.app.quit)

    def switch(self):
        self.since = self.window.switch()


def main():
    if len(sys.argv) != 1:
        print("usage: peer.py", file=sys.stderr)
        return 2
    app = QApplication(sys.argv[:1])
    window = Workspace()
    run = Run(app, window)
    window.show()
    app.exec()
    del run
    return 0


if __name__ == "__main__":
    sys.exit(main())
