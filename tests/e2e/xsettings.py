"""A desktop's settings for the X server's programs, as a settings daemon hands them out: an
XSETTINGS manager (it owns the screen's _XSETTINGS_S0 selection and keeps the settings in a
property of its window, which GTK reads at start and again whenever it changes). Only string
settings, such as "Gtk/DecorationLayout"."""
import ctypes
import struct

from x11 import _CLIENT_MESSAGE, _Event, _x11

# The calls x11.py does not declare already.
_x11.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
_x11.XGetSelectionOwner.restype = ctypes.c_ulong
_x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                 ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]


_STRUCTURE_NOTIFY_MASK = 1 << 17
_PROP_MODE_REPLACE = 0
_STRING_SETTING = 1


def _padded(data):
    return data + b"\0" * (-len(data) % 4)


def encode(settings, serial):
    """The _XSETTINGS_SETTINGS property's bytes (little-endian) for string `settings`."""
    out = struct.pack("<B3xII", 0, serial, len(settings))
    for name, value in settings.items():
        name, value = name.encode(), value.encode()
        out += struct.pack("<BxH", _STRING_SETTING, len(name)) + _padded(name)
        out += struct.pack("<II", serial, len(value)) + _padded(value)
    return out


class Manager:
    """The settings manager of screen 0 while it lives; `set` changes a setting for every program."""

    def __init__(self, settings):
        self.display = _x11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("no X display")
        root = _x11.XDefaultRootWindow(self.display)
        self.window = _x11.XCreateSimpleWindow(self.display, root, 0, 0, 1, 1, 0, 0, 0)
        self.selection = _x11.XInternAtom(self.display, b"_XSETTINGS_S0", 0)
        self.property = _x11.XInternAtom(self.display, b"_XSETTINGS_SETTINGS", 0)
        self.settings = dict(settings)
        self.serial = 0
        self._publish()
        _x11.XSetSelectionOwner(self.display, self.selection, self.window, 0)
        if _x11.XGetSelectionOwner(self.display, self.selection) != self.window:
            raise RuntimeError("another settings manager runs on this display")
        # Programs already running learn of the new manager from this message to the root window.
        event = _Event()
        event.client.type = _CLIENT_MESSAGE
        event.client.window = root
        event.client.message_type = _x11.XInternAtom(self.display, b"MANAGER", 0)
        event.client.format = 32
        event.client.l[0] = 0
        event.client.l[1] = self.selection
        event.client.l[2] = self.window
        _x11.XSendEvent(self.display, root, 0, _STRUCTURE_NOTIFY_MASK, ctypes.byref(event))
        _x11.XSync(self.display, 0)

    def _publish(self):
        data = encode(self.settings, self.serial)
        _x11.XChangeProperty(self.display, self.window, self.property, self.property, 8, _PROP_MODE_REPLACE,
                             data, len(data))
        _x11.XSync(self.display, 0)

    def set(self, name, value):
        self.settings[name] = value
        self.serial += 1
        self._publish()

    def close(self):
        if self.display:
            _x11.XCloseDisplay(self.display)
            self.display = None
