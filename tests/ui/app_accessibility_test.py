"""vexavideo driven from outside through the accessibility bus, as a user with a screen
reader would: the app starts against the stand-in portal, each tab is pressed by its name
and the navigation title read back, and the upgrade prompt is declined by its button.

usage: app_accessibility_test.py --app VEXAVIDEO --portal VEXA_PORTAL --media DIR
                                 --screenshots DIR
"""

import argparse
import json
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support", "atspi"))
from app_session import AccessibleApp, DesktopSession, SessionError, wait_for  # noqa: E402

TABS = [("排行", "排行榜"), ("频道", "频道"), ("直播", "直播"), ("首页", "首页"),
        ("我的", "我的空间")]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--portal", required=True)
    parser.add_argument("--media", required=True)
    parser.add_argument("--screenshots", required=True)
    args = parser.parse_args()
    os.makedirs(args.screenshots, exist_ok=True)
    work = tempfile.mkdtemp(prefix="vexa-ui-e2e-")
    config = os.path.join(work, "config.json")
    session = DesktopSession()
    failures = []
    try:
        session.start([args.portal, "--media-dir", args.media, "--write-config", config],
                      os.path.join(work, "portal.log"))
        wait_for("the portal's configuration", lambda: _json(config), timeout=120)
        session.start([args.app, "--config", config, "--data-dir", os.path.join(work, "data"),
                       "--reachability", "wifi"], os.path.join(work, "app.log"),
                      {"ASAN_OPTIONS": "detect_leaks=0"})
        app = AccessibleApp("vexavideo")

        # The upgrade prompt comes about a second after launch; "返回" declines it.
        prompt = app.wait_find("alert", "升级提示")
        session.screenshot(os.path.join(args.screenshots, "outside_upgrade_prompt.png"))
        app.press(_child(app, prompt, "push button", "返回"))
        wait_for("the prompt to go", lambda: app.find("alert", "升级提示") is None)

        app.wait_find("list", "排行列表")
        for tab, title in TABS + [TABS[0]]:
            app.press(app.wait_find("page tab", tab))
            try:
                wait_for(f"the title {title}",
                         lambda: app.label_text("navigation title") == title, timeout=10)
            except SessionError:
                failures.append(f"tab {tab}: title {app.label_text('navigation title')!r}, "
                                f"expected {title!r}")
            session.screenshot(os.path.join(args.screenshots, f"outside_tab_{tab}.png"))
        rows = wait_for("the top list's rows", lambda: _rows(app), timeout=20)
        if not rows[0].startswith("1. "):
            failures.append(f"first row {rows[0]!r}")
    except SessionError as error:
        failures.append(str(error))
    finally:
        session.close()
    if failures:
        print("\n".join(failures))
        print(f"(logs in {work})")
        return 1
    print("every tab answered by its name")
    return 0


def _json(path):
    try:
        with open(path, encoding="utf-8") as file:
            return json.load(file)
    except (OSError, ValueError):
        return None


def _child(app, parent, role, name):
    found = app.pyatspi.findDescendant(
        parent, lambda node: node.getRoleName() == role and node.name == name)
    if found is None:
        raise SessionError(f"no {role} {name!r} in {parent.name!r}")
    return found


def _rows(app):
    listing = app.find("list", "排行列表")
    if listing is None:
        return None
    return [listing.getChildAtIndex(i).name for i in range(listing.childCount)] or None


if __name__ == "__main__":
    sys.exit(main())
