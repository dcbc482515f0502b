"""vexavideo driven from outside through the accessibility bus, as a user with a screen
reader would: the app starts against the stand-in portal, each tab is pressed by its name
and the navigation title read back, the upgrade prompt is declined by its button, a channel
is opened from the picker, a row's watch-later button stores what the command-line
client then lists, and a video's detail screen opens its downloads screen by its 下载 button.

usage: app_accessibility_test.py --app VEXAVIDEO --portal VEXA_PORTAL --cli VEXA_CLI
                                 --media DIR --screenshots DIR
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support", "atspi"))
from app_session import (DesktopSession, SessionError, report_failures,  # noqa: E402
                         start_app, start_portal, wait_for)

TABS = [("排行", "排行榜"), ("频道", "频道"), ("直播", "直播"), ("首页", "精选"),
        ("我的", "我的")]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--portal", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--media", required=True)
    parser.add_argument("--screenshots", required=True)
    args = parser.parse_args()
    os.makedirs(args.screenshots, exist_ok=True)
    work = tempfile.mkdtemp(prefix="vexa-ui-e2e-")
    session = DesktopSession(log_folder=work)
    failures = []
    try:
        config = start_portal(session, args.portal, args.media, work)
        app = start_app(session, args.app, config, work)

        # The upgrade prompt comes about a second after launch; "返回" declines it.
        app.wait_find("alert", "升级提示")
        session.screenshot(os.path.join(args.screenshots, "outside_upgrade_prompt.png"))
        app.answer_alert("升级提示", "返回")

        app.wait_find("label", description="video title")
        for tab, title in TABS + [TABS[0]]:
            app.press(app.wait_find("page tab", tab))
            try:
                wait_for(f"the title {title}",
                         lambda: app.label_text("navigation title") == title, timeout=10)
            except SessionError:
                failures.append(f"tab {tab}: title {app.label_text('navigation title')!r}, "
                                f"expected {title!r}")
            session.screenshot(os.path.join(args.screenshots, f"outside_tab_{tab}.png"))
        first = wait_for("the top list's rows", lambda: app.label_text("video title"),
                         timeout=20)
        if not first.strip():
            failures.append("the first row of the top list has no title")

        # The picker: "体育" opens the sports channel's list.
        app.press(app.wait_find("page tab", "频道"))
        app.press(app.wait_find("push button", "体育"))
        wait_for("the sports channel", lambda: app.label_text("navigation title") == "体育频道",
                 timeout=10)
        later = app.wait_find("push button", "以后观看")
        app.press(later)
        try:
            wait_for("the toast", lambda: app.toast_text() == "添加成功", timeout=10)
        except SessionError:
            # Whether the press was taken at all says where to look: the list or the toast.
            failures.append(f"no toast 添加成功 within 10 s of pressing {later.name!r} "
                            f"(role {later.getRoleName()}, showing {app.is_showing(later)})")
        session.screenshot(os.path.join(args.screenshots, "outside_watch_later.png"))
        # The command-line client finds the app's data where the XDG rules put it.
        listed = subprocess.run([args.cli, "--config", config, "later", "list"],
                                capture_output=True, text=True, timeout=30,
                                env=dict(os.environ, XDG_DATA_HOME=os.path.join(work, "xdg"),
                                         ASAN_OPTIONS="detect_leaks=0"))
        if listed.returncode != 0 or not listed.stdout.strip():
            failures.append(f"vexa-cli later list: {listed.returncode} {listed.stdout!r} "
                            f"{listed.stderr[-300:]!r}")

        # The detail screen's tabs are buttons: pressing 下载 does what a click does.
        app.press(app.wait_find("push button", "详情"))
        for tab in ("下载", "评论", "分享"):
            app.wait_find("push button", tab, timeout=10)
        session.screenshot(os.path.join(args.screenshots, "outside_detail.png"))
        app.press(app.find("push button", "下载"))
        wait_for("the downloads screen", lambda: app.label_text("navigation title") == "下载",
                 timeout=10)
    except SessionError as error:
        failures.append(str(error))
    finally:
        session.close()
    if report_failures(failures, work):
        return 1
    print("every tab answered by its name; the picker, watch later and the detail's download "
          "button work from outside")
    return 0


if __name__ == "__main__":
    sys.exit(main())
