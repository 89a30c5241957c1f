#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Another client on the X server, as a desktop has them: a hotkey daemon
holding a passive key grab on the root window (Ctrl+Alt+T, with --grab) and,
with --window, a plain red window mapped on top that listens for keys and buttons.

Writes the window id (or 0) to --id-file once it is set up, runs until
--stop-file appears, then prints "grab_keys N window_keys N window_buttons N".
"""
import argparse
import ctypes
import ctypes.util
import os
import time

x = ctypes.CDLL(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XKeysymToKeycode.restype = ctypes.c_ubyte
x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XStringToKeysym.restype = ctypes.c_ulong
x.XStringToKeysym.argtypes = [ctypes.c_char_p]
x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
                       ctypes.c_int, ctypes.c_int]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                  ctypes.c_ulong]
x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
x.XPending.argtypes = [ctypes.c_void_p]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

KeyPress, ButtonPress = 2, 4
KeyPressMask, ButtonPressMask, ExposureMask = 1 << 0, 1 << 2, 1 << 15
ControlMask, Mod1Mask, Mod2Mask, LockMask = 1 << 2, 1 << 3, 1 << 4, 1 << 1
GrabModeAsync = 1


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("pad", ctypes.c_long * 24)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--id-file", required=True)
    ap.add_argument("--stop-file", required=True)
    ap.add_argument("--grab", action="store_true")
    ap.add_argument("--window", action="store_true")
    ap.add_argument("--timeout", type=float, default=120)
    args = ap.parse_args()

    dpy = x.XOpenDisplay(None)
    if not dpy:
        raise SystemExit("no display")
    root = x.XDefaultRootWindow(dpy)
    code = x.XKeysymToKeycode(dpy, x.XStringToKeysym(b"t"))
    # With and without Num Lock and Caps Lock, as hotkey daemons grab.
    for extra in (0, Mod2Mask, LockMask, Mod2Mask | LockMask) if args.grab else ():
        x.XGrabKey(dpy, code, ControlMask | Mod1Mask | extra, root, 1, GrabModeAsync, GrabModeAsync)
    win = 0
    if args.window:
        win = x.XCreateSimpleWindow(dpy, root, 100, 100, 400, 300, 0, 0, 0xFF0000)
        x.XStoreName(dpy, win, b"probe")
        x.XSelectInput(dpy, win, KeyPressMask | ButtonPressMask | ExposureMask)
        x.XMapRaised(dpy, win)
    x.XSync(dpy, 0)
    with open(args.id_file + ".tmp", "w") as f:
        f.write(str(win))
    os.rename(args.id_file + ".tmp", args.id_file)

    counts = {"grab_keys": 0, "window_keys": 0, "window_buttons": 0}
    # XKeyEvent: type, serial, send_event, display, window, ...: the window
    # is the fifth field: index 4 in longs on LP64 (type shares index 0).
    ev = XEvent()
    end = time.time() + args.timeout
    while time.time() < end and not os.path.exists(args.stop_file):
        while x.XPending(dpy):
            x.XNextEvent(dpy, ctypes.byref(ev))
            window = ev.pad[4]
            if ev.type == KeyPress:
                counts["window_keys" if win and window == win else "grab_keys"] += 1
            elif ev.type == ButtonPress:
                counts["window_buttons"] += 1
        time.sleep(0.01)
    print(" ".join(f"{k} {v}" for k, v in counts.items()), flush=True)


if __name__ == "__main__":
    main()
