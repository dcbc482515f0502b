"""Every screen of vexavideo walked over the accessibility bus, as a screen-reader user meets
it: on each screen every control that offers a press has a name, and pressing it by its
accessible action changes what is on screen, as a click would (a screen opens, a state or a
text changes, a toast or an alert shows). Each kind of control (role and name) is pressed
once in the whole walk; after a press the walk puts the screen back (answers an alert, goes
back, closes a player) before the next.

usage: accessibility_walk_test.py --app VEXAVIDEO --portal VEXA_PORTAL --media DIR
                                  --screenshots DIR
"""

import argparse
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support", "atspi"))
from app_session import (DesktopSession, SessionError, report_failures,  # noqa: E402
                         start_app, start_portal, wait_for)

# Actions that do what a click does; a control with only others (focus, scroll steps) is
# not pressed. A button whose only action is "ShowMenu" is walked too, and reported: Qt runs
# that menu in a loop of its own and answers the screen reader only once it closes.
PRESS_ACTIONS = ("Press", "press", "click", "Toggle", "ShowMenu")
# Pressed elsewhere in the walk: the tabs are how screens are reached, 返回 how it goes back.
NOT_PRESSED = {("page tab", None), ("push button", "返回")}
# The buttons that close a dialog without doing anything, in the order they are tried.
DECLINE = ("Cancel", "取消", "返回", "确定", "以后再说")
# The X key symbol that closes a popup menu without choosing from it.
ESCAPE_KEYSYM = 0xff1b
# How long a press may take to show: Qt acts about 100 ms after the action, a screen that
# asks the stand-in portal a little later.
SHOWS_WITHIN = 8.0


class Walk:
    def __init__(self, app, session, screenshots, opened):
        self.app = app
        self.opened = opened  # the file the stand-in browser adds each address it is given to
        self.pyatspi = app.pyatspi
        self.session = session
        self.screenshots = screenshots
        self.failures = []
        self.pressed = set()
        self.unnamed = set()

    # What a screen-reader user perceives: the controls and texts showing, with the states
    # a press can change.
    def snapshot(self):
        seen = []
        states = (self.pyatspi.STATE_CHECKED, self.pyatspi.STATE_SELECTED,
                  self.pyatspi.STATE_EXPANDED, self.pyatspi.STATE_ENABLED,
                  self.pyatspi.STATE_PRESSED)

        def visit(node, depth):
            try:
                state = node.getState()
                if not state.contains(self.pyatspi.STATE_SHOWING) or depth > 40:
                    return
                seen.append((node.getRoleName(), node.name, node.description,
                             tuple(state.contains(s) for s in states)))
                for index in range(node.childCount):
                    visit(node.getChildAtIndex(index), depth + 1)
            except Exception:  # a node that went away while we looked
                pass
        visit(self.app.root, 0)
        # A press that hands an address to the browser changes the desktop, not the app.
        if os.path.exists(self.opened):
            with open(self.opened, encoding="utf-8") as file:
                seen.append(("browser", file.read()))
        return seen

    def title(self):
        return self.app.label_text("navigation title")

    def controls(self):
        """The main window's showing controls that offer a press, in reading order."""
        def pressable(node):
            try:
                action = node.queryAction()
            except NotImplementedError:
                return False
            return any(action.getName(i) in PRESS_ACTIONS for i in range(action.nActions))
        found = []
        windows = self.windows()
        if windows:
            self.collect(windows[0], found, pressable)
        return found

    def windows(self):
        """The app's showing top-level windows: the main window first, then any dialog."""
        found = []
        for index in range(self.app.root.childCount):
            window = self.app.root.getChildAtIndex(index)
            if window is not None and self.app.is_showing(window):
                found.append(window)
        found.sort(key=lambda window: window.getRoleName() != "frame")
        return found

    def settle(self):
        """Answers alerts, closes dialogs, players and the log-in sheet a press opened, until
        the main window shows a navigation title again. A dialog (an alert, a file chooser)
        is declined: the walk never goes into one, so it cannot write or pick files."""
        for _ in range(8):
            dialogs = self.windows()[1:]
            alert = self.app.find("alert")
            if alert is not None:
                dialogs.insert(0, alert)
            if dialogs and dialogs[0].getRoleName() == "popup menu":
                self.pyatspi.Registry.generateKeyboardEvent(ESCAPE_KEYSYM, None,
                                                            self.pyatspi.KEY_SYM)
                time.sleep(0.7)
                continue
            if dialogs:
                buttons = []
                self.collect(dialogs[0], buttons, lambda n: n.getRoleName() == "push button")
                by_name = {b.name: b for b in buttons}
                choice = next((by_name[n] for n in DECLINE if n in by_name),
                              buttons[-1] if buttons else None)
                if choice is None:
                    raise SessionError(f"a {dialogs[0].getRoleName()} "
                                       f"{dialogs[0].name!r} has no button to close it")
                self.app.press(choice)
                time.sleep(0.7)
                continue
            # A player is closed by its 完成; the log-in sheet, which stays over the window
            # while the browser has the log-in, by its cancel.
            closer = self.app.find("push button", "完成") or \
                self.app.find("push button", "取消登录")
            if closer is not None:
                self.app.press(closer)
                time.sleep(0.7)
                continue
            if self.title() is not None:
                return
            time.sleep(0.5)

    def collect(self, node, found, wanted, depth=0):
        try:
            if depth > 40 or not node.getState().contains(self.pyatspi.STATE_SHOWING):
                return
            if wanted(node):
                found.append(node)
            for index in range(node.childCount):
                self.collect(node.getChildAtIndex(index), found, wanted, depth + 1)
        except Exception:  # a node that went away while we looked
            pass

    def back_to(self, title, reach):
        """Goes back until the screen titled `title` shows, or reaches it afresh."""
        for _ in range(4):
            self.settle()
            if self.title() == title:
                return
            back = self.app.find("push button", "返回")
            if back is None:
                break
            self.app.press(back)
            time.sleep(0.7)
        self.to_root()
        reach(self.app)

    def to_root(self):
        """Back to the tabs: every pushed screen popped."""
        for _ in range(6):
            self.settle()
            back = self.app.find("push button", "返回")
            if back is None:
                return
            self.app.press(back)
            time.sleep(0.7)

    def walk(self, screen):
        title, reach = screen
        self.to_root()
        reach(self.app)
        shown_title = self.title()
        self.session.screenshot(os.path.join(self.screenshots, f"walk_{title}.png"))
        queue = self.controls()
        while queue:
            node = queue.pop(0)
            try:
                role, name = node.getRoleName(), node.name
                if not self.app.is_showing(node):
                    continue
            except Exception:
                continue
            if not (name or "").strip():
                where = f"{role} on {title}"
                if where not in self.unnamed:
                    self.unnamed.add(where)
                    self.failures.append(f"{title}: a {role} that can be pressed has no name "
                                         f"(description {node.description!r})")
                continue
            if (role, name) in self.pressed or (role, None) in NOT_PRESSED \
                    or (role, name) in NOT_PRESSED:
                continue
            # A choice already made: pressing it again rightly changes nothing.
            state = node.getState()
            if state.contains(self.pyatspi.STATE_CHECKED) or \
                    state.contains(self.pyatspi.STATE_SELECTED):
                continue
            self.pressed.add((role, name))
            print(f"{title}: pressing {role} {name!r}", flush=True)
            before = self.snapshot()
            try:
                self.app.press(node)
            except SessionError as error:
                self.failures.append(f"{title}: {error}")
                continue
            try:
                wait_for(f"{name!r} to change the screen", lambda: self.snapshot() != before,
                         timeout=SHOWS_WITHIN, step=0.3)
            except SessionError:
                self.failures.append(f"{title}: pressing {role} {name!r} changed nothing")
                self.session.screenshot(os.path.join(
                    self.screenshots, f"walk_{title}_{name}_unchanged.png"))
            self.back_to(shown_title, reach)
            # The press may have changed the screen's controls (a list reloaded, a panel
            # folded out): walk what shows now, leaving out what was pressed.
            queue = self.controls()


def tab(name):
    """A tab pressed by its name; my space's name also carries its badge ("我的 1")."""
    def find(app):
        return app.pyatspi.findDescendant(
            app.root, lambda node: node.getRoleName() == "page tab"
            and (node.name == name or node.name.startswith(name + " ")))

    def reach(app):
        app.press(wait_for(f"the tab {name}", lambda: find(app), timeout=10))
        time.sleep(1.0)
    return reach


def pushed(before, button, title, shows=None):
    """A screen pushed from `before` by the button named `button`: it has that title, or
    (a video's detail, titled by the video) shows the button named `shows`."""
    def reach(app):
        before(app)
        app.press(app.wait_find("push button", button))
        if shows is None:
            wait_for(f"the screen {title}",
                     lambda: app.label_text("navigation title") == title, timeout=15)
        else:
            app.wait_find("push button", shows, timeout=15)
        time.sleep(1.0)
    return reach


def screens():
    top = tab("排行")
    home = tab("首页")
    picker = tab("频道")
    mine = tab("我的")
    detail = pushed(top, "详情", "视频详情", shows="下载")
    settings = pushed(mine, "设置", "设置")
    search = pushed(top, "搜索", "搜索视频")
    return [
        ("排行榜", top),
        ("精选", home),
        ("直播", tab("直播")),
        ("频道", picker),
        ("体育频道", pushed(picker, "体育", "体育频道")),
        ("我的", mine),
        ("视频详情", detail),
        ("下载", pushed(detail, "下载", "下载")),
        ("搜索视频", search),
        ("设置", settings),
        ("意见反馈", pushed(settings, "意见反馈", "意见反馈")),
    ]


def main():
    parser = argparse.ArgumentParser()
    for option in ("--app", "--portal", "--media", "--screenshots"):
        parser.add_argument(option, required=True)
    parser.add_argument("--only", help="walk only these screens (titles, comma-separated)")
    args = parser.parse_args()
    os.makedirs(args.screenshots, exist_ok=True)
    work = tempfile.mkdtemp(prefix="vexa-walk-")
    # Whatever a press makes the app write (its settings, a file chooser's folder) lands in
    # the work folder, never in the home of whoever runs the walk.
    home = os.path.join(work, "home")
    os.makedirs(home)
    os.environ.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                      XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                      XDG_CACHE_HOME=os.path.join(home, ".cache"))
    # The browser: xdg-open hands it the address, which it writes down.
    opened = os.path.join(work, "opened-in-browser.txt")
    browser = os.path.join(work, "browser")
    with open(browser, "w", encoding="utf-8") as file:
        file.write(f'#!/bin/sh\necho "$1" >> "{opened}"\n')
    os.chmod(browser, 0o755)
    os.environ["BROWSER"] = browser
    session = DesktopSession(log_folder=work)
    failures = []
    try:
        config = start_portal(session, args.portal, args.media, work)
        app = start_app(session, args.app, config, work)
        app.answer_alert("升级提示", "返回")
        walk = Walk(app, session, args.screenshots, opened)
        for screen in screens():
            if args.only and screen[0] not in args.only.split(","):
                continue
            try:
                walk.walk(screen)
            except SessionError as error:
                walk.failures.append(f"{screen[0]}: {error}")
                session.screenshot(os.path.join(args.screenshots,
                                                f"walk_{screen[0]}_failed.png"))
        failures = walk.failures
        print(f"pressed {len(walk.pressed)} kinds of control on {len(screens())} screens")
    except SessionError as error:
        failures.append(str(error))
    except Exception as error:  # the app went away under the walk
        ended = session.processes[-1].poll()
        failures.append(f"the walk stopped: {error}; the app's exit status: {ended}")
    finally:
        session.close()
    if report_failures(failures, work):
        return 1
    print("every control that can be pressed is named and does what a click does")
    return 0


if __name__ == "__main__":
    sys.exit(main())
