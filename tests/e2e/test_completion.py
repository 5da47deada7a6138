"""The shells' completions as a user's shell runs them: bash's function called as bash calls
it (COMP_WORDS, COMP_CWORD, the words split at '=' as bash splits them) completing the
commands, each command's options, set's fields and file names; and zsh's, which must
parse and, in a real interactive zsh in tmux, complete a command and an option."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import SOURCE, SessionTest, program

BASH = os.path.abspath(os.path.join(SOURCE, "completions", "bash", "zarquel"))
ZSH = os.path.abspath(os.path.join(SOURCE, "completions", "zsh", "_zarquel"))
FIELDS = (["name=", "magic-type=", "type=", "uses=", "material=", "unknown="] +
          ["enchantment%d=" % e for e in range(1, 11)])


def bash_complete(words, cwd):
    """What the completion offers for the last of `words`, as bash would call it."""
    script = ('source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); '
              'COMP_LINE="${COMP_WORDS[*]}"; COMP_POINT=${#COMP_LINE}; _zarquel; '
              'printf "%s\\n" "${COMPREPLY[@]}"')
    r = subprocess.run(["bash", "--norc", "--noprofile", "-c", script, "bash", BASH] + words,
                       cwd=cwd, capture_output=True, text=True, timeout=60)
    if r.returncode != 0 or r.stderr:
        raise AssertionError("bash said %r (status %d)" % (r.stderr, r.returncode))
    return [line for line in r.stdout.split("\n") if line]


class BashCompletion(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zq-complete-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        os.makedirs(os.path.join(self.dir, "ARENA2"))
        for name in ("items.json", "my mod.json", "uses.def"):
            open(os.path.join(self.dir, name), "w").close()

    def test_commands_options_fields_and_files(self):
        files = ["ARENA2", "items.json", "my mod.json", "uses.def"]
        cases = [
            (["zarquel", "se"], ["set"]),
            (["zarquel", "ex"], ["export"]),
            (["zarquel", "i"], ["import", "items.json"]),  # the editor opens a file, too
            (["zarquel", "-"], ["-h", "--help", "-V", "--version", "--palette",
                                "--resize-terminal"]),
            (["zarquel", "--palette", ""], ["pc", "terminal"]),
            (["zarquel", "--palette", "terminal", "i"], ["items.json"]),
            (["zarquel", "set", "--d"], ["--dry-run"]),
            (["zarquel", "set", "--"], ["--output", "--name", "--magic-type", "--dry-run",
                                        "--help"]),
            (["zarquel", "merge", "--"], ["--output", "--ours", "--theirs", "--append", "--label",
                                          "--help"]),
            (["zarquel", "export", "-"], ["-o", "--output", "--help"]),
            (["zarquel", "show", "--"], ["--help"]),
            (["zarquel", "export", "-o", "i"], ["items.json"]),
            (["zarquel", "export", "--output", "=", "m"], ["my mod.json"]),
            (["zarquel", "diff", "items.json", ""], files),
            # set: the fields, and files only where the table goes, first.
            (["zarquel", "set", "mat"], ["material="]),
            (["zarquel", "set", "ench"], FIELDS[6:]),
            (["zarquel", "set", "u"], ["uses=", "unknown=", "uses.def"]),
            (["zarquel", "set", ""], FIELDS + files),
            (["zarquel", "set", "--name", "Ring*", "u"], ["uses=", "unknown=", "uses.def"]),
            (["zarquel", "set", "items.json", "u"], ["uses=", "unknown="]),
            (["zarquel", "set", "3", ""], FIELDS),
            (["zarquel", "set", "uses", "=", "5", "-o", "out", "mat"], ["material="]),
            (["zarquel", "set", "uses", "=", ""], []),  # a value: nothing to offer
            (["zarquel", "set", "--magic-type", ""], []),
        ]
        for words, offered in cases:
            self.assertEqual(sorted(bash_complete(words, self.dir)), sorted(offered), words)

    def test_the_commands_are_the_programs(self):
        status = subprocess.run([program("zarquel"), "--help"], capture_output=True, text=True)
        commands = re.findall(r"^       zarquel (\w+) ", status.stdout, re.M)
        self.assertIn("set", commands)
        # An empty directory: only the commands are offered for an empty first word.
        empty = os.path.join(self.dir, "ARENA2")
        self.assertEqual(bash_complete(["zarquel", ""], empty), commands)

    def test_it_is_registered_for_the_program(self):
        r = subprocess.run(["bash", "--norc", "--noprofile", "-c",
                            'source "$1"; complete -p zarquel', "bash", BASH],
                           capture_output=True, text=True, timeout=60)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "complete -F _zarquel zarquel\n",
                                                              ""))


@unittest.skipUnless(shutil.which("zsh"), "zsh is not installed (tools/install-deps test)")
class ZshCompletion(SessionTest):
    def test_it_parses(self):
        r = subprocess.run(["zsh", "-n", ZSH], capture_output=True, text=True, timeout=60)
        self.assertEqual((r.returncode, r.stderr), (0, ""))

    def test_an_interactive_zsh_completes_a_command_and_an_option(self):
        home = tempfile.mkdtemp(prefix="zq-zsh-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        open(os.path.join(home, "items.json"), "w").close()
        s = self.start(["zsh", "-f"], cwd=home, env={"HOME": home, "TERM": "xterm"})
        s.type("fpath=(%s $fpath); autoload -Uz compinit; compinit -u -d %s/.zcompdump; "
               "PS1='ready> '" % (os.path.dirname(ZSH), home))
        s.keys("Enter")
        s.wait_for("ready>")
        s.type("clear")
        s.keys("Enter")
        # The line being edited, as the first row shows it (tmux drops the blanks behind).
        line = lambda: s.screen()[0].rstrip()
        s.wait_until(lambda: line() == "ready>", what="a clear screen")
        # Each Tab's completion is followed by what is typed next, so a blank the
        # completion put behind a word shows in the line that follows.
        for typed, shown in (("zarquel se", "ready> zarquel set"),
                             ("--dr", "ready> zarquel set --dry-run"),
                             ("mat", "ready> zarquel set --dry-run material=")):
            s.raw(typed)  # bytes, so that "--dr" reaches zsh as text, not as tmux's option
            s.keys("Tab")
            s.wait_until(lambda: line() == shown, what=shown)
        s.type("5")
        s.wait_until(lambda: line() == "ready> zarquel set --dry-run material=5", what="the value")
        s.keys("C-u")
        s.type("zarquel export -o it")
        s.keys("Tab")
        s.type("x")
        s.wait_until(lambda: line() == "ready> zarquel export -o items.json x", what="the file")


if __name__ == "__main__":
    unittest.main()
