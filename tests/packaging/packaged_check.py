"""Starts the given program on a private desktop, presses START through the accessibility tree, waits
for the adapter report's closing line and prints what the window then shows: the caption, the labels
and the log. Run under dbus-run-session."""

import sys

sys.path.insert(0, sys.argv[1])
from desktop_session import Desktop, find, find_all, press, text_of, wait_for  # noqa: E402

CLOSING_LINE = "=" * 42

with Desktop() as desktop:
    program = desktop.start([sys.argv[2]])
    window = program.window()
    press(find(window, "push button", "START"))
    log = find(window, "text")
    wait_for(lambda: CLOSING_LINE in text_of(log), "the adapter report's closing line")
    print("caption: " + window.name)
    for label in find_all(window, "label"):
        print("label: " + label.name)
    print(text_of(log))
