"""Offline browsing from outside, as a user with a screen reader meets it: vexavideo browses the
stand-in portal (the top list, home, the news channel and a clip's detail with its comments);
then the app and the portal stop, and the app starts again on the same data folder with
`--reachability none`. The same tabs, lists, detail and comments show, each with the "离线"
mark that tells their age; a channel never opened shows the empty panel.

usage: offline_accessibility_test.py --app VEXAVIDEO --portal VEXA_PORTAL --media DIR
                                     --screenshots DIR
"""

import argparse
import os
import signal
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support", "atspi"))
from app_session import (DesktopSession, SessionError, report_failures,  # noqa: E402
                         start_app, start_portal, wait_for)


def main():
    parser = argparse.ArgumentParser()
    for option in ("--app", "--portal", "--media", "--screenshots"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    os.makedirs(args.screenshots, exist_ok=True)
    work = tempfile.mkdtemp(prefix="vexa-offline-")
    session = DesktopSession(log_folder=work)
    failures = []
    try:
        config = start_portal(session, args.portal, args.media, work)
        portal = session.processes[-1]
        app = start_app(session, args.app, config, work)
        # The upgrade prompt comes about a second after launch; "返回" declines it.
        app.answer_alert("升级提示", "返回")
        online = browse(app)
        if app.label_text("offline mark") is not None:
            failures.append("a mark while the portal answers")

        for process in (session.processes[-1], portal):
            process.send_signal(signal.SIGTERM)
            process.wait(30)
        wait_for("the first app to leave the bus", lambda: not _on_bus(app), timeout=30)

        app = start_app(session, args.app, config, work, reachability="none")
        app.answer_alert("无法连接网络", "继续使用")
        offline = browse(app, session, args.screenshots, failures)
        for what in online:
            if offline.get(what) != online[what]:
                failures.append(f"{what}: {offline.get(what)!r} offline, {online[what]!r} online")

        # A channel never opened, back on the picker: the empty panel, and no mark.
        for title in ("新闻频道", "频道"):
            app.press(app.wait_find("push button", "返回"))
            wait_for(f"the title {title}", lambda: app.label_text("navigation title") == title,
                     timeout=10)
        app.press(app.wait_find("push button", "体育"))
        wait_for("the empty panel", lambda: app.label_text("empty list text"), timeout=30)
        if app.label_text("offline mark") is not None:
            failures.append("a mark over a page never read")
        session.screenshot(os.path.join(args.screenshots, "outside_offline_never_read.png"))
    except SessionError as error:
        failures.append(str(error))
    finally:
        session.close()
    if report_failures(failures, work, ("app.log", "portal.log")):
        return 1
    print("the top list, home, a channel and a detail with its comments show offline, marked; "
          "a page never read shows empty")
    return 0


def browse(app, session=None, screenshots=None, failures=None):
    """Walks the top list, home, the news channel and its first clip's detail; what each
    showed. With `failures`, each must carry the offline mark."""
    seen = {}

    def look(what, read):
        seen[what] = wait_for(what, read, timeout=30)
        if failures is not None:
            mark = wait_for(f"the mark over {what}", lambda: app.label_text("offline mark"),
                            timeout=10)
            if not (mark.startswith("离线 · ") and mark.endswith("更新")):
                failures.append(f"{what}: the mark reads {mark!r}")
            session.screenshot(os.path.join(screenshots, f"outside_offline_{what}.png"))

    look("top list", lambda: app.label_text("video title"))
    app.press(app.wait_find("page tab", "首页"))
    wait_for("the home title", lambda: app.label_text("navigation title") == "精选", timeout=10)
    look("home", lambda: app.label_text("video title"))
    app.press(app.wait_find("page tab", "频道"))
    app.press(app.wait_find("push button", "新闻"))
    wait_for("the news channel", lambda: app.label_text("navigation title") == "新闻频道",
             timeout=10)
    look("news", lambda: app.label_text("video title"))
    app.press(app.wait_find("push button", "详情"))
    look("comment count", lambda: app.label_text("comment count"))
    if seen["comment count"] != "没有评论":
        look("first comment", lambda: app.label_text("comment text"))
    return seen


def _on_bus(app):
    desktop = app.pyatspi.Registry.getDesktop(0)
    return any(desktop.getChildAtIndex(i) is not None and
               desktop.getChildAtIndex(i).name == "vexavideo"
               for i in range(desktop.childCount))


if __name__ == "__main__":
    sys.exit(main())
