"""test_atspi.py <fixtures/desktop> <program>: the program's window as a screen reader meets it through
AT-SPI, and its X11 window class, in a private session and X server."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, sys.argv[1])
import desktop_session  # noqa: E402

desktop_session.private_session()
PROGRAM = sys.argv[2]
del sys.argv[1:3]

import pyatspi  # noqa: E402
from desktop_session import Desktop, find, find_all, press, wait_for  # noqa: E402


class ScreenReaderTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop().__enter__()
        cls.names = []  # (role, name) of every accessible-name change
        cls.shown = []  # names of the panels shown
        pyatspi.Registry.registerEventListener(
            lambda e: cls.names.append((e.source.getRoleName(), e.source.name)),
            "object:property-change:accessible-name")
        pyatspi.Registry.registerEventListener(
            lambda e: e.detail1 and cls.shown.append(e.source.name), "object:state-changed:showing")
        cls.program = cls.desktop.start([PROGRAM])
        cls.window = cls.program.window()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.__exit__(None, None, None)

    def test_1_window_and_panels_have_roles_and_names(self):
        self.assertEqual(self.window.getRoleName(), "frame")
        self.assertEqual(self.window.name, "Wenlo1")
        # Each panel named for what it is; the log is no panel.
        self.assertEqual(sorted(p.name for p in find_all(self.window, "panel")), ["About", "Main", "Options"])
        self.assertEqual(find(self.window, "panel", "Main").getChildCount() > 0, True)

    def test_2_log_is_named_by_its_label(self):
        log = find(self.window, "text", "Log")
        relations = [r for r in log.getRelationSet() if r.getRelationType() == pyatspi.RELATION_LABELLED_BY]
        self.assertEqual(len(relations), 1)
        self.assertEqual(relations[0].getTarget(0).name, "Log:")

    def test_3_link_is_a_link_with_its_address_and_action(self):
        link = find(self.window, "link")
        self.assertEqual(link.name, "Official Site Ormel for free download freshest version")
        self.assertTrue(link.description.startswith("http"), link.description)
        self.assertTrue(link.getState().contains(pyatspi.STATE_FOCUSABLE))
        action = link.queryAction()
        self.assertEqual([action.getName(i) for i in range(action.nActions)], ["Press"])

    def test_4_blue_lines_take_the_focus_for_copying(self):
        host = find(self.window, "label", "Not  Defined")
        self.assertTrue(host.getState().contains(pyatspi.STATE_FOCUSABLE))

    def test_4_blue_lines_are_labelled_by_ip_and_comment(self):
        # Before the first check the kind line is empty: it takes its name from its label.
        labelled = {}
        for label in pyatspi.utils.findAllDescendants(self.window, lambda a: a.getRoleName() == "label"):
            for r in label.getRelationSet():
                if r.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                    labelled[label.name] = r.getTarget(0).name
        self.assertEqual(labelled.get("Not  Defined"), "IP: ")
        self.assertEqual(labelled.get("Comment: "), "Comment: ")

    def test_5_address_and_kind_are_announced_when_they_change(self):
        # The program sends events once it has learnt that someone listens: go to the About panel and
        # back until it announces the panel it shows. A button offers its action only while its panel is
        # the one shown (asked live, not from a cache kept by events); a press takes effect a moment later.
        about = find(self.window, "push button", "About")
        ok = find(find(self.window, "panel", "About"), "push button", "OK")
        start = find(self.window, "push button", "START")

        def usable(button):
            return button.queryAction().nActions > 0

        def announced():
            if "About" in self.shown:
                return True
            press(about)
            wait_for(lambda: usable(ok), "the About panel")
            press(ok)
            wait_for(lambda: usable(start), "the main panel")
            return False

        wait_for(announced, "an event from the program")
        press(start)
        wait_for(lambda: "Wenlo 1.01" in self.window.name, "the check")
        host = wait_for(lambda: [n for r, n in self.names if r == "label" and ": " in n], "the host line's change")
        address = host[-1].rsplit(": ", 1)[1]
        kinds = ("Probably Grey (LAN)", "Not connected (Local)", "Probably Real IP (Internet)")
        wait_for(lambda: [n for r, n in self.names if r == "label" and n in kinds], "the comment's change")
        self.assertEqual(self.window.name, "[%s] Wenlo 1.01" % address)

    def test_6_output_nobody_reads_does_not_end_the_program(self):
        # Standard output and error on a pipe whose reader is gone, and no XDG_RUNTIME_DIR: the toolkit's
        # warning at start-up goes nowhere, and the window shows all the same. (Python ignores SIGPIPE, which
        # a program it starts would inherit: the program gets the usual disposition.)
        silenced = ("import os, signal, sys; r, w = os.pipe(); os.close(r); os.dup2(w, 1); os.dup2(w, 2); "
                    "os.environ.pop('XDG_RUNTIME_DIR', None); signal.signal(signal.SIGPIPE, signal.SIG_DFL); "
                    "os.execv(sys.argv[1], sys.argv[1:])")
        program = self.desktop.start([sys.executable, "-c", silenced, PROGRAM])
        self.assertEqual(program.window().name, "Wenlo1")
        self.assertIsNone(program.process.poll())

    def test_0_window_class_names_the_desktop_entry(self):
        # Before the first check, while the caption is the title.
        out = subprocess.run(["xprop", "-display", self.desktop.display, "-name", "Wenlo1", "WM_CLASS"],
                             capture_output=True, text=True, check=True).stdout
        self.assertEqual(out.strip(), 'WM_CLASS(STRING) = "%s", "io.github.wenlo.Wenlo"' % os.path.basename(PROGRAM))


if __name__ == "__main__":
    unittest.main(verbosity=2)
