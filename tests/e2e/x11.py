"""Real X11 input for end-to-end tests, through libX11 and the XTest extension: key presses
that reach the window like a user's, the window manager's close request and focus changes, and
a window of another program to take the focus."""
import ctypes
import time

_x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
_xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")

_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                            ctypes.POINTER(ctypes.c_uint)]
_x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x11.XCreateSimpleWindow.restype = ctypes.c_ulong
_x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
_x11.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
_x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


_CLIENT_MESSAGE = 33

# Windows come and go while the tests walk the tree; a request about a window that has just
# gone is not an error of the test (Xlib's default handler would end the process).
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, event: 0)
_x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
_x11.XSetErrorHandler(_ERROR_HANDLER)


class Display:
    def __init__(self):
        self.display = _x11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("no X display")

    def _children(self, window):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not _x11.XQueryTree(self.display, window, ctypes.byref(root), ctypes.byref(parent),
                               ctypes.byref(children), ctypes.byref(count)):
            return []
        found = [children[i] for i in range(count.value)]
        if children:
            _x11.XFree(children)
        return found

    def has_window(self, title):
        try:
            self.find_window(title, timeout=0)
            return True
        except RuntimeError:
            return False

    def find_window(self, title, timeout=60):
        deadline = time.monotonic() + timeout
        while True:
            pending = [_x11.XDefaultRootWindow(self.display)]
            while pending:
                window = pending.pop()
                name = ctypes.c_char_p()
                if _x11.XFetchName(self.display, window, ctypes.byref(name)) and name.value is not None:
                    matched = name.value.decode() == title
                    _x11.XFree(name)
                    if matched:
                        return window
                pending.extend(self._children(window))
            if time.monotonic() >= deadline:
                break
            time.sleep(0.1)
        raise RuntimeError(f"no window titled {title}")

    def request_close(self, window):
        """What a window manager sends when the user clicks the close button."""
        event = _Event()
        event.client.type = _CLIENT_MESSAGE
        event.client.window = window
        event.client.message_type = _x11.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.l[0] = _x11.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        _x11.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        _x11.XFlush(self.display)

    def focus(self, window):
        """Gives `window` the keyboard focus, as a window manager does when the user picks it."""
        _x11.XSetInputFocus(self.display, window, 2, 0)
        _x11.XSync(self.display, 0)

    def create_window(self, title):
        """Maps a small top-level window of another program (this test), e.g. to take the focus
        away from the application's window the way switching to another app does."""
        window = _x11.XCreateSimpleWindow(self.display, _x11.XDefaultRootWindow(self.display),
                                          0, 0, 64, 64, 0, 0, 0)
        _x11.XStoreName(self.display, window, title.encode())
        _x11.XMapWindow(self.display, window)
        _x11.XSync(self.display, 0)
        return window

    def destroy_window(self, window):
        _x11.XDestroyWindow(self.display, window)
        _x11.XSync(self.display, 0)

    def has_focus(self, window):
        """Whether the X server gives the keyboard focus to `window` or a window inside it."""
        focused, revert = ctypes.c_ulong(), ctypes.c_int()
        _x11.XGetInputFocus(self.display, ctypes.byref(focused), ctypes.byref(revert))
        pending = [window]
        while pending:
            current = pending.pop()
            if current == focused.value:
                return True
            pending.extend(self._children(current))
        return False

    def press(self, window, *keys, focus_seconds=10):
        """Presses the keys together (e.g. "Control_L", "q") once the window reports it has the
        keyboard focus (asked for again while it has not, up to `focus_seconds`)."""
        deadline = time.monotonic() + focus_seconds
        self.focus(window)
        while not self.has_focus(window) and time.monotonic() < deadline:
            time.sleep(0.05)
            self.focus(window)
        codes = [_x11.XKeysymToKeycode(self.display, _x11.XStringToKeysym(k.encode())) for k in keys]
        for code in codes:
            _xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        for code in reversed(codes):
            _xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        _x11.XFlush(self.display)
