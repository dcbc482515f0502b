"""vexavideo on its own session bus, as the desktop sees it: a vexavideo:// link opened with
xdg-open lands in the running app (the second start hands it over and ends), a malformed link
is refused and changes nothing, playerctl drives the video through MPRIS, a stand-in
screen saver is held off only while the picture moves, and a finished download is told
through a stand-in notification service whose click opens the downloads list; killed with
SIGKILL while it plays, the app has kept the place within 5 s.

usage: desktop_bus_test.py --app VEXAVIDEO --portal VEXA_PORTAL --media DIR
                           --desktop-entry FILE
Ends with 77 (skipped) when playerctl or xdg-open is missing.
"""

import argparse
import json
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support", "atspi"))
from app_session import (DesktopSession, SessionError, start_app, start_portal,  # noqa: E402
                         wait_for)

SKIPPED = 77
FIRST_VIDEO = 10001


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--portal", required=True)
    parser.add_argument("--media", required=True)
    parser.add_argument("--desktop-entry", required=True)
    args = parser.parse_args()
    for tool in ("playerctl", "xdg-open", "xdg-mime", "update-desktop-database"):
        if shutil.which(tool) is None:
            print(f"{tool} is missing: skipped")
            return SKIPPED
    work = tempfile.mkdtemp(prefix="vexa-desktop-bus-")
    session = DesktopSession(log_folder=work)
    failures = []
    try:
        config = start_portal(session, args.portal, args.media, work)
        saver = ScreenSaverLog(session, work)
        notices = NotificationsLog(session, work)
        app = start_app(session, args.app, config, work)
        player = Player(session.env)
        wait_for("the app on the bus as a media player", lambda: player.status() == "Stopped",
                 timeout=30)

        opener = LinkOpener(session.env, work, args.app, args.desktop_entry)
        second = opener.open(f"vexavideo://play/{FIRST_VIDEO}")
        if second.returncode != 0:
            failures.append(f"xdg-open ended with {second.returncode}: {second.stderr[-500:]}")
        wait_for("the first app to play the link's video", lambda: player.status() == "Playing",
                 timeout=60)
        track = player.get("mpris:trackid")
        if not track.endswith(f"/{FIRST_VIDEO}"):
            failures.append(f"the link played track {track!r}, not {FIRST_VIDEO}")
        title = player.get("xesam:title")

        # A malformed link: refused with its reason, the running app left as it was.
        refused = subprocess.run([args.app, "vexavideo://play/ten"], env=opener.env,
                                 capture_output=True, text=True, timeout=60)
        if refused.returncode == 0 or "vexavideo://play/ten" not in refused.stderr:
            failures.append(f"a malformed link: status {refused.returncode}, "
                            f"said {refused.stderr[:300]!r}")
        if (player.status(), player.get("mpris:trackid")) != ("Playing", track):
            failures.append("a malformed link changed what the first app plays")

        failures += drive_with_playerctl(player, title, track)
        failures += follow_the_screen_saver(player, saver)
        failures += tell_a_finished_download(app, opener, player, notices)
        failures += keep_the_place_through_a_kill(opener, player, work)
    except SessionError as error:
        failures.append(str(error))
    finally:
        session.close()
    if failures:
        print("\n".join(failures))
        with open(os.path.join(work, "app.log"), encoding="utf-8", errors="replace") as file:
            print("--- app.log\n" + file.read()[-3000:])
        print(f"(logs in {work})")
        return 1
    print("a vexavideo:// link reached the running app; playerctl paused, read and skipped it; "
          "the screen saver was held while it played; a finished download was told")
    return 0


def drive_with_playerctl(player, title, track):
    failures = []
    player.run("play-pause")
    wait_for("play-pause to pause", lambda: player.status() == "Paused", timeout=20)
    position = float(player.run("position"))
    if position < 0:
        failures.append(f"position {position}")
    player.run("play-pause")
    wait_for("play-pause to play again", lambda: player.status() == "Playing", timeout=20)
    if player.get("xesam:title") != title:
        failures.append("the title changed without a reason")
    if player.run("metadata", "--format", "{{mpris:length}}") in ("", "0"):
        failures.append("no length in the metadata")
    player.run("next")
    try:
        wait_for("next to play another video",
                 lambda: player.status() == "Playing" and player.get("mpris:trackid") != track,
                 timeout=60)
    except SessionError as error:
        failures.append(f"{error} (CanGoNext: {player.property('CanGoNext')})")
    if not player.get("xesam:title"):
        failures.append("the next video has no title in its metadata")
    return failures


def follow_the_screen_saver(player, saver):
    """The screen is held awake while the picture moves, and let go when it stops."""
    failures = []
    wait_for("a hold while playing", saver.held, timeout=20)
    player.run("pause")
    wait_for("the hold to go on pause", lambda: not saver.held(), timeout=20)
    player.run("play")
    wait_for("a hold once playing again", saver.held, timeout=20)
    player.run("stop")
    wait_for("the hold to go once stopped", lambda: not saver.held(), timeout=20)
    if player.status() != "Stopped":
        failures.append(f"stop left the player {player.status()}")
    return failures


def tell_a_finished_download(app, opener, player, notices):
    """A download that finishes is told on the desktop; the notice opens the downloads list."""
    failures = []
    opener.open(f"vexavideo://play/{FIRST_VIDEO}")
    wait_for("the video to play again", lambda: player.status() == "Playing", timeout=60)
    title = player.get("xesam:title")
    # The overlay's 下载 sits on its second page, hidden until 更多 turns to it.
    app.press(wait_for("the overlay's 下载",
                       lambda: app.find("push button", "下载", showing=False)))
    notice = wait_for("a notice of the finished download", notices.finished, timeout=120)
    if notice["summary"] != "下载完成" or (title and title not in notice["body"]):
        failures.append(f"the notice said {notice!r} for {title!r}")
    if "default" not in notice["actions"]:
        failures.append(f"the notice offers no default action: {notice['actions']!r}")
    notices.invoke(notice["id"], "default")
    try:
        wait_for("the downloads list",
                 lambda: app.label_text("navigation title") == "我的下载", timeout=20)
    except SessionError as error:
        failures.append(f"{error}: the title reads {app.label_text('navigation title')!r}")
    return failures


def keep_the_place_through_a_kill(opener, player, work):
    """Killed while it plays, the app has kept its place: at most 5 s of viewing are lost."""
    opener.open(f"vexavideo://play/{FIRST_VIDEO}")
    wait_for("the video to play once more", lambda: player.status() == "Playing", timeout=60)
    time.sleep(6.5)
    position = float(player.run("position"))
    owner = subprocess.run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
         "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
         "string:org.mpris.MediaPlayer2.vexavideo"],
        env=player.env, capture_output=True, text=True, timeout=20)
    os.kill(int(owner.stdout.split()[-1]), signal.SIGKILL)
    database = os.path.join(work, "xdg", "vexavideo", "__ignore", "vexavideo_1.db")
    with sqlite3.connect(database) as connection:
        kept = connection.execute(
            "select PlayPosition from Video where VideoId=? and VideoType=2",
            (FIRST_VIDEO,)).fetchone()
    if kept is None or not position - 5.5 <= kept[0] / 1000 <= position:
        return [f"killed at {position:.1f} s, the history kept {kept}"]
    return []


class NotificationsLog:
    """The stand-in notification service, what it was asked, and its clicks."""

    def __init__(self, session, work):
        self.log = os.path.join(work, "notifications.log")
        self.commands = os.path.join(work, "notifications.commands")
        session.start([sys.executable, os.path.join(os.path.dirname(__file__),
                                                    "notifications_standin.py"),
                       self.log, self.commands],
                      os.path.join(work, "notifications.out"))
        wait_for("the stand-in notification service", lambda: os.path.exists(self.log),
                 timeout=20)

    def finished(self):
        with open(self.log, encoding="utf-8") as file:
            for line in file:
                notice = json.loads(line)
                if notice.get("summary") in ("下载完成", "下载失败"):
                    return notice
        return None

    def invoke(self, notice_id, action):
        with open(self.commands, "a", encoding="utf-8") as file:
            file.write(f"invoke {notice_id} {action}\n")


class ScreenSaverLog:
    """The stand-in screen saver, and what it was asked."""

    def __init__(self, session, work):
        self.log = os.path.join(work, "screensaver.log")
        session.start([sys.executable, os.path.join(os.path.dirname(__file__),
                                                    "screen_saver_standin.py"), self.log],
                      os.path.join(work, "screensaver.out"))
        wait_for("the stand-in screen saver", lambda: os.path.exists(self.log), timeout=20)

    def held(self):
        with open(self.log, encoding="utf-8") as file:
            calls = file.read().split()
        return calls.count("Inhibit") > calls.count("UnInhibit")


class Player:
    """The app as playerctl sees it."""

    def __init__(self, env):
        self.env = env

    def run(self, *command):
        done = subprocess.run(["playerctl", "-p", "vexavideo", *command], env=self.env,
                              capture_output=True, text=True, timeout=20)
        return done.stdout.strip() if done.returncode == 0 else ""

    def status(self):
        return self.run("status")

    def get(self, key):
        return self.run("metadata", key).strip("'")

    def property(self, name):
        done = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.mpris.MediaPlayer2.vexavideo",
             "/org/mpris/MediaPlayer2", "org.freedesktop.DBus.Properties.Get",
             "string:org.mpris.MediaPlayer2.Player", f"string:{name}"],
            env=self.env, capture_output=True, text=True, timeout=20)
        return done.stdout.strip().splitlines()[-1] if done.returncode == 0 else done.stderr


class LinkOpener:
    """xdg-open with the app's desktop entry as the only handler of vexavideo:// links."""

    def __init__(self, env, work, app, entry):
        bin_folder = os.path.join(work, "bin")
        applications = os.path.join(work, "share", "applications")
        os.makedirs(bin_folder)
        os.makedirs(applications)
        os.symlink(app, os.path.join(bin_folder, "vexavideo"))
        shutil.copy(entry, applications)
        self.env = dict(env, PATH=bin_folder + os.pathsep + env["PATH"],
                        XDG_DATA_HOME=os.path.join(work, "share"),
                        XDG_DATA_DIRS=os.path.join(work, "share"),
                        XDG_CONFIG_HOME=os.path.join(work, "config"),
                        ASAN_OPTIONS="detect_leaks=0")
        self.env.pop("XDG_CURRENT_DESKTOP", None)
        subprocess.run(["update-desktop-database", applications], env=self.env, check=True)
        subprocess.run(["xdg-mime", "default", "vexavideo.desktop", "x-scheme-handler/vexavideo"],
                       env=self.env, check=True)

    def open(self, link):
        return subprocess.run(["xdg-open", link], env=self.env, capture_output=True, text=True,
                              timeout=60)


if __name__ == "__main__":
    sys.exit(main())
