"""Pixels of a real X11 window, read back from the X server (XGetImage), and a plain PNG writer,
so an end-to-end test can look at what the user sees and keep it for later."""
import ctypes
import struct
import zlib

_x11 = ctypes.cdll.LoadLibrary("libX11.so.6")


class _Attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class _Image(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


_x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_Attributes)]
_x11.XGetImage.restype = ctypes.POINTER(_Image)
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XFree.argtypes = [ctypes.c_void_p]
_Z_PIXMAP = 2
_ALL_PLANES = 0xFFFFFFFF


class Image:
    """Rows of (red, green, blue) tuples."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    def pixel(self, x, y):
        return self.rows[y][x]

    def save_png(self, path):
        raw = b"".join(b"\x00" + bytes(channel for pixel in row for channel in pixel) for row in self.rows)

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data
                    + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                      + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def window_size(display, window):
    attributes = _Attributes()
    if not _x11.XGetWindowAttributes(display.display, window, ctypes.byref(attributes)):
        raise RuntimeError("the window has no attributes")
    return attributes.width, attributes.height


def capture(display, window, area=None):
    """The window's pixels as the X server holds them (24- or 32-bit true colour): all of them, or
    those of `area` (x, y, width, height)."""
    x, y, width, height = area or (0, 0, *window_size(display, window))
    image = _x11.XGetImage(display.display, window, x, y, width, height, _ALL_PLANES, _Z_PIXMAP)
    if not image:
        raise RuntimeError("XGetImage failed")
    try:
        img = image.contents
        if img.bits_per_pixel != 32:
            raise RuntimeError(f"unexpected {img.bits_per_pixel} bits per pixel")
        data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
        shifts = [_shift(img.red_mask), _shift(img.green_mask), _shift(img.blue_mask)]
        rows = []
        for y in range(img.height):
            words = struct.unpack_from(f"<{img.width}I", data, y * img.bytes_per_line)
            rows.append([tuple((word >> s) & 0xFF for s in shifts) for word in words])
        return Image(img.width, img.height, rows)
    finally:
        _x11.XFree(ctypes.cast(image.contents.data, ctypes.c_void_p))
        _x11.XFree(ctypes.cast(image, ctypes.c_void_p))


def _shift(mask):
    shift = 0
    while mask and not mask & 1:
        mask >>= 1
        shift += 1
    return shift
