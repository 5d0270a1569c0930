#!/usr/bin/python3
"""The PyQt6 peer of compare-form-pyqt: the kit form program's window
(form/main.vesk) as a PyQt6 program writes it, printing the same lines.

Usage: /usr/bin/python3 form_peer.py

A column of 50 fields, each a line edit with its error label under it, then
a row with the submit and reset buttons. The fields keep the kit's rules: a
field validates as not empty, a submission validates every field, begins
(each takes its value as submitted) and hands a ticket to the handler; an
acceptance makes the submitted values the baseline and clears every error, a
rejection shows the errors of the fields unchanged since. Each round first
has a submission rejected with an error for every field, then submits with a
handler that accepts at once and prints "submit-ns N", from the submit to the
end of the window's next frame, as the frame probe
(ui/desktop/bench/probe/frame_probe.hpp) counts it.
"""

import sys
import time

from PyQt6.QtCore import QEvent, QObject, QTimer
from PyQt6.QtWidgets import QApplication, QHBoxLayout, QLabel, QLineEdit, QPushButton, QVBoxLayout, QWidget

FIELDS = 50
ROUNDS = 8
IDLE_MS = 200


class Field:
    def __init__(self, index, layout):
        self.name = f"field{index}"
        self.edit = QLineEdit(f"值 {index}")
        self.edit.setPlaceholderText(f"字段 {index}")
        self.label = QLabel()
        self.label.setStyleSheet("color: #ba1a1a;")
        self.label.hide()
        layout.addWidget(self.edit)
        layout.addWidget(self.label)
        self.baseline = self.submitted = self.edit.text()
        self.failure = None

    def show(self):
        if self.failure is None:
            self.label.hide()
        else:
            self.label.setText(self.failure)
            self.label.show()

    def validate(self):
        self.failure = None if self.edit.text() != "" else f"字段 {self.name} 不能为空"
        self.show()
        return self.failure is None

    def begin(self):
        self.submitted = self.edit.text()

    def accept(self):
        self.baseline = self.submitted
        self.failure = None
        self.show()

    def reject(self, error):
        if self.edit.text() == self.submitted:
            self.failure = error
            self.show()


class Form(QWidget):
    def __init__(self):
        super().__init__()
        self.setWindowTitle("Form")
        self.resize(600, 900)
        layout = QVBoxLayout(self)
        self.fields = [Field(index, layout) for index in range(FIELDS)]
        row = QHBoxLayout()
        self.submit_button = QPushButton("提交")
        self.reset_button = QPushButton("重置")
        row.addWidget(self.submit_button)
        row.addWidget(self.reset_button)
        layout.addLayout(row)
        self.pending = False

    def relabel(self):
        self.submit_button.setText("提交中" if self.pending else "提交")
        self.submit_button.setEnabled(not self.pending)
        self.reset_button.setEnabled(not self.pending)

    def submit(self, handler):
        if self.pending:
            return False
        valid = True
        for field in self.fields:
            valid = field.validate() and valid
        if not valid:
            return False
        for field in self.fields:
            field.begin()
        self.pending = True
        self.relabel()
        handler(self)
        return True

    def resolve(self, accepted, errors):
        self.pending = False
        if accepted:
            for field in self.fields:
                field.accept()
        else:
            for field in self.fields:
                if field.name in errors:
                    field.reject(errors[field.name])
        self.relabel()


class FrameWatch(QObject):
    """Records when the event loop comes back from the next paint of the window."""

    def __init__(self, widget, done):
        super().__init__(widget)
        self.done = done
        self.armed = False
        widget.installEventFilter(self)

    def eventFilter(self, watched, event):
        if event.type() == QEvent.Type.Paint and self.armed:
            self.armed = False
            QTimer.singleShot(0, lambda: self.done(time.perf_counter_ns()))
        return False


def main():
    application = QApplication(sys.argv)
    form = Form()
    state = {"round": 0, "since": 0, "measuring": False}

    def frame_done(at):
        if state["measuring"]:
            print(f"submit-ns {at - state['since']}", flush=True)
            state["round"] += 1
            QTimer.singleShot(IDLE_MS, show_errors)
        else:
            QTimer.singleShot(IDLE_MS, measure)

    watch = FrameWatch(form, frame_done)

    def show_errors():
        if state["round"] == ROUNDS:
            application.quit()
            return
        state["measuring"] = False
        watch.armed = True
        form.submit(lambda ticket: None)
        form.resolve(False, {field.name: f"{field.name} 无效" for field in form.fields})

    def measure():
        state["measuring"] = True
        watch.armed = True
        state["since"] = time.perf_counter_ns()
        form.submit(lambda ticket: ticket.resolve(True, {}))

    form.show()
    QTimer.singleShot(IDLE_MS, show_errors)
    sys.exit(application.exec())


if __name__ == "__main__":
    main()
