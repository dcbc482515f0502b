"""Drives a running program from outside, as a screen reader does: a private X display
(Xvfb), a private session bus with the accessibility bus on it, and helpers that find a
control by its role and accessible name, press it and read what a label says.

Use the system Python (/usr/bin/python3), which has the `gi` and `pyatspi` modules.
"""

import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time


class SessionError(RuntimeError):
    pass


class DesktopSession:
    """Xvfb, a session bus and the accessibility bus, private to this session."""

    def __init__(self, width=1024, height=768, log_folder=None):
        self.runtime = tempfile.mkdtemp(prefix="vexa-a11y-")
        os.chmod(self.runtime, 0o700)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime)
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        read_end, write_end = os.pipe()
        xvfb_log = open(os.path.join(log_folder or self.runtime, "xvfb.log"), "ab")
        # -displayfd: Xvfb picks a free display and names it once it is ready.
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0",
             f"{width}x{height}x24"],
            pass_fds=(write_end,), env=self.env, stdout=xvfb_log, stderr=xvfb_log)
        os.close(write_end)
        display = b""
        deadline = time.monotonic() + 20
        while not display.endswith(b"\n"):
            if time.monotonic() > deadline:
                raise SessionError("Xvfb did not start")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise SessionError("Xvfb ended before naming its display")
            display += chunk
        os.close(read_end)
        number = display.decode().strip()
        self.env["DISPLAY"] = ":" + number
        # Seen once under load: the app could not connect right after Xvfb named its display.
        # Make sure the server takes a connection before anything is started on it.
        wait_for(f"Xvfb to accept connections on :{number}",
                 lambda: self.xvfb.poll() is None and _accepts(f"/tmp/.X11-unix/X{number}"),
                 timeout=20)
        bus = subprocess.run(
            ["dbus-daemon", "--session", "--fork", f"--address=unix:path={self.runtime}/bus",
             "--print-address=1", "--print-pid=1"],
            capture_output=True, text=True, env=self.env, check=True)
        address, pid = bus.stdout.split()[:2]
        self.bus_pid = int(pid)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        # Starts the accessibility bus and returns once it answers.
        subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"],
            env=self.env, capture_output=True, check=True)
        # pyatspi reads the bus and display from this process's environment.
        os.environ.update({k: self.env[k] for k in
                           ("XDG_RUNTIME_DIR", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS")})
        self.processes = []

    def start(self, argv, log_path, extra_env=None):
        env = dict(self.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **(extra_env or {}))
        log = open(log_path, "ab")
        process = subprocess.Popen(argv, env=env, stdout=log, stderr=log)
        self.processes.append(process)
        return process

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, check=False,
                       capture_output=True)

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        try:
            os.kill(self.bus_pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        self.xvfb.terminate()
        self.xvfb.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


def _accepts(path):
    probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        probe.connect(path)
        return True
    except OSError:
        return False
    finally:
        probe.close()


def wait_for(what, predicate, timeout=20.0, step=0.1):
    """Polls until predicate() gives something true, and returns it."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise SessionError(f"timed out waiting for {what}")
        time.sleep(step)


class AccessibleApp:
    """The accessible tree of one application on the bus."""

    def __init__(self, name, timeout=30.0):
        import pyatspi
        self.pyatspi = pyatspi
        self.name = name
        self.root = wait_for(f"{name} on the accessibility bus", self._find_app, timeout)

    def _find_app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name == self.name:
                return app
        return None

    def _showing(self, node):
        return node.getState().contains(self.pyatspi.STATE_SHOWING)

    def is_showing(self, node):
        """Whether the control is on screen; False for one that went away."""
        try:
            return self._showing(node)
        except Exception:  # a node that went away
            return False

    def find(self, role, name=None, description=None, showing=True, breadth_first=False):
        """The first control of that role (and name or description), or None."""
        def matches(node):
            try:
                return (node.getRoleName() == role
                        and (name is None or node.name == name)
                        and (description is None or node.description == description)
                        and (not showing or self._showing(node)))
            except Exception:  # a node that went away while we looked
                return False
        return self.pyatspi.findDescendant(self.root, matches, breadth_first)

    def wait_find(self, role, name=None, description=None, timeout=20.0):
        return wait_for(f"{role} {name or description!r}",
                        lambda: self.find(role, name, description), timeout)

    def press(self, node):
        """Presses a control as a screen reader does; Qt acts about 100 ms later. A checkable
        button offers only "Toggle", which is its press."""
        actions = node.queryAction()
        names = [actions.getName(index) for index in range(actions.nActions)]
        for wanted in (("Press", "press", "click"), ("Toggle",)):
            for index, name in enumerate(names):
                if name in wanted:
                    actions.doAction(index)
                    return
        raise SessionError(f"{node.getRoleName()} {node.name!r} cannot be pressed")

    def label_text(self, description):
        """The text of the label whose accessible description is `description`."""
        node = self.find("label", description=description)
        return node.name if node is not None else None

    def toast_text(self):
        """The text of the toast on screen, or None. A toast is a child of a window or of a
        screen and lives two seconds, which a walk through a long list's whole tree can
        outlast: the search goes level by level, so it finds the toast first."""
        node = self.find("label", description="toast", breadth_first=True)
        return node.name if node is not None else None

    def child(self, parent, role, name):
        """The control of that role and name inside `parent`."""
        found = self.pyatspi.findDescendant(
            parent, lambda node: node.getRoleName() == role and node.name == name)
        if found is None:
            raise SessionError(f"no {role} {name!r} in {parent.name!r}")
        return found

    def answer_alert(self, title, button):
        """Waits for the alert with that title, presses its button and waits for it to go."""
        alert = self.wait_find("alert", title)
        self.press(self.child(alert, "push button", button))
        wait_for(f"the alert {title!r} to go", lambda: self.find("alert", title) is None)


def report_failures(failures, work, logs=("app.log", "xvfb.log")):
    """Prints the failures with the end of each log; the test's exit status."""
    if not failures:
        return 0
    print("\n".join(failures))
    for log in logs:
        path = os.path.join(work, log)
        if os.path.exists(path):
            with open(path, encoding="utf-8", errors="replace") as file:
                print(f"--- {log}\n" + file.read()[-2000:])
    print(f"(logs in {work})")
    return 1


def start_portal(session, portal, media, work):
    """The stand-in portal, once it has written the app's configuration; its path."""
    config = os.path.join(work, "config.json")
    session.start([portal, "--media-dir", media, "--write-config", config],
                  os.path.join(work, "portal.log"))
    wait_for("the portal's configuration", lambda: _json(config), timeout=120)
    return config


def start_app(session, binary, config, work, reachability="wifi"):
    """vexavideo against the portal, its data under WORK/xdg, once it is on the bus; the
    network reported as `reachability` (wifi, cellular or none)."""
    # Under load the app's first connection to a fresh Xvfb was refused in about one run of
    # five (Xvfb already took other connections); a second start has always connected.
    log = os.path.join(work, "app.log")
    for attempt in (1, 2):
        process = session.start([binary, "--config", config, "--data-dir",
                                 os.path.join(work, "xdg", "vexavideo"), "--reachability",
                                 reachability], log,
                                {"ASAN_OPTIONS": "detect_leaks=0"})
        try:
            wait_for("the app's window or its exit",
                     lambda: process.poll() is not None or _on_bus(), timeout=30)
        except SessionError:
            pass
        if process.poll() is None:
            return AccessibleApp("vexavideo")
        with open(log, encoding="utf-8", errors="replace") as file:
            refused = "could not connect to display" in file.read()
        if not refused or attempt == 2:
            break
        print("the app could not connect to the display; starting it again")
    raise SessionError(f"vexavideo ended with status {process.poll()}")


def _on_bus():
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    return any(desktop.getChildAtIndex(i) is not None and
               desktop.getChildAtIndex(i).name == "vexavideo"
               for i in range(desktop.childCount))


def _json(path):
    try:
        with open(path, encoding="utf-8") as file:
            return json.load(file)
    except (OSError, ValueError):
        return None
