#!/usr/bin/env python3
"""Drives bash and zsh through a pseudo-terminal with quireon-fetch's completions loaded: keys are
typed as a user types them (Tab included), and quireon-fetch, defined as a shell function that
prints its arguments, shows which words the completed line really gives the command. Names with
blanks must arrive whole and folders must complete with a slash so a second Tab goes into them.

    completion_check.py COMPLETIONS_FOLDER [bash|zsh ...]

Exit status 0 when every case passes, 77 when none of the shells is installed, else 1."""

import os
import pty
import select
import shutil
import sys
import tempfile
import time

# (keys typed after "quireon-fetch ", the arguments the command must receive, and where zsh
# differs, what it gives). A Tab is given time to finish before the next key, as a user's pause
# would. zsh drops a folder's final slash when Enter follows it; the cases that type on after a
# folder show its slash all the same.
CASES = [
    # -o takes folders only: the file beside "sub folder" is not offered, the second Tab descends.
    ("-o my\t\t", ["-o", "my dir/sub folder/"], ["-o", "my dir/sub folder"]),
    ("-i my\tno\t", ["-i", "my dir/notes list.txt"]),
    ("-i add\t", ["-i", "addresses one.txt"]),
    ("--input=add\t", ["--input=addresses one.txt"]),
    # A name begun inside quotes or with an escaped blank stays one word.
    ("-i 'my d\tno\t", ["-i", "my dir/notes list.txt"]),
    ("-c my\\ dir/no\t", ["-c", "my dir/notes list.txt"]),
    # zsh completes an option that takes a value with its "=".
    ("--conn\t5 --max-t\t9 --format m\t", ["--connect-timeout", "5", "--max-time", "9", "--format",
                                         "markdown"],
     ["--connect-timeout=5", "--max-time=9", "--format", "markdown"]),
    ("-s --front-m\t--format=j\t", ["-s", "--front-matter", "--format=json"]),
]

MARK = "ARGS:"


class Terminal:
    def __init__(self, argv, cwd, env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execvpe(argv[0], argv, env)
        self.output = ""

    def send(self, text, pause=0.0):
        os.write(self.fd, text.encode())
        if pause:
            self.read_for(pause)

    def read_for(self, seconds):
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.fd, 65536)
                except OSError:
                    return
                if not chunk:
                    return
                self.output += chunk.decode(errors="replace")

    def wait_for(self, text, seconds):
        """Reads until `text` is in the output past what was read before; returns what came."""
        start = len(self.output)
        deadline = time.monotonic() + seconds
        while text not in self.output[start:] and time.monotonic() < deadline:
            self.read_for(0.05)
        found = self.output[start:]
        return found if text in found else None

    def close(self):
        try:
            os.write(self.fd, b"\x03\x04exit\n")
        except OSError:
            pass
        for _ in range(50):
            pid, _ = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                break
            time.sleep(0.05)
        else:
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
        os.close(self.fd)


def start_shell(shell, completions, home):
    env = {"HOME": home, "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "vt100",
           "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
    if shell == "bash":
        terminal = Terminal(["bash", "--norc", "--noprofile", "-i"], home, env)
        setup = [f"source '{completions}/quireon-fetch.bash'"]
    else:
        functions = os.path.join(home, ".zfunc")
        os.mkdir(functions)
        shutil.copy(os.path.join(completions, "_quireon-fetch"), functions)
        terminal = Terminal(["zsh", "-f", "-i"], home, env)
        setup = [f"fpath=('{functions}' $fpath)", "autoload -Uz compinit", "compinit -u -D"]
    # The command under test is a function that prints each argument it was given in <>.
    setup += ["PS1='$ '", "quireon-fetch() { printf 'AR''GS:'; printf '<%s>' \"$@\"; echo; }",
              "echo 'REA''DY'"]
    terminal.send("\n".join(setup) + "\n")
    if terminal.wait_for("READY", 20) is None:
        terminal.close()
        raise RuntimeError(f"{shell} did not start: {terminal.output[-500:]!r}")
    return terminal


def run_shell(shell, completions):
    failures = 0
    with tempfile.TemporaryDirectory() as home:
        os.makedirs(os.path.join(home, "my dir", "sub folder"))
        open(os.path.join(home, "my dir", "notes list.txt"), "w").close()
        open(os.path.join(home, "addresses one.txt"), "w").close()
        terminal = start_shell(shell, completions, home)
        try:
            for keys, want, *zsh_want in CASES:
                if shell == "zsh" and zsh_want:
                    want = zsh_want[0]
                terminal.send("quireon-fetch ")
                for part in keys.split("\t")[:-1]:
                    terminal.send(part + "\t", pause=0.2)
                terminal.send(keys.split("\t")[-1] + "\n")
                came = terminal.wait_for(MARK, 10)
                got = None
                if came is not None:
                    terminal.read_for(0.1)
                    line = terminal.output[terminal.output.rindex(MARK) + len(MARK):].split("\n")[0]
                    got = [word for word in line.strip("\r").strip("<>").split("><")] if line.strip("\r") else []
                else:
                    terminal.send("\x03", pause=0.5)  # an unfinished line: start afresh
                if got != want:
                    failures += 1
                    print(f"FAIL {shell}: typed {keys!r}: the command got {got}, want {want}")
                else:
                    print(f"ok   {shell}: typed {keys!r}")
        finally:
            terminal.close()
    return failures


def main():
    completions = os.path.abspath(sys.argv[1])
    shells = [shell for shell in (sys.argv[2:] or ["bash", "zsh"]) if shutil.which(shell)]
    if not shells:
        print("neither bash nor zsh is installed")
        return 77
    failures = 0
    for shell in shells:
        try:
            failures += run_shell(shell, completions)
        except RuntimeError as error:
            print(f"FAIL {error}")
            failures += 1
    for shell in set(sys.argv[2:] or ["bash", "zsh"]) - set(shells):
        print(f"{shell} not installed: not checked")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
