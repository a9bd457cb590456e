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
    """The pixels as red, green, blue bytes, row by row (`rgb`); `rows` gives them as lists of
    (red, green, blue) tuples."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, bytes(rgb)
        self._rows = None

    @property
    def rows(self):
        if self._rows is None:
            stride = self.width * 3
            self._rows = [[tuple(self.rgb[i:i + 3]) for i in range(y * stride, (y + 1) * stride, 3)]
                          for y in range(self.height)]
        return self._rows

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def save_png(self, path):
        stride = self.width * 3
        raw = b"".join(b"\x00" + self.rgb[y * stride:(y + 1) * stride] for y in range(self.height))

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
        return Image(img.width, img.height, _rgb(data, img))
    finally:
        _x11.XFree(ctypes.cast(image.contents.data, ctypes.c_void_p))
        _x11.XFree(ctypes.cast(image, ctypes.c_void_p))


def _rgb(data, img):
    """The red, green and blue bytes of 32-bit little-endian pixels, row by row."""
    shifts = [_shift(img.red_mask), _shift(img.green_mask), _shift(img.blue_mask)]
    width, stride = img.width, img.bytes_per_line
    out = bytearray(width * img.height * 3)
    if all(s % 8 == 0 for s in shifts):  # each channel a whole byte of the word: copied by slices
        for y in range(img.height):
            row = data[y * stride:y * stride + width * 4]
            for channel, s in enumerate(shifts):
                out[y * width * 3 + channel:(y + 1) * width * 3:3] = row[s // 8::4]
        return out
    for y in range(img.height):
        words = struct.unpack_from(f"<{width}I", data, y * stride)
        out[y * width * 3:(y + 1) * width * 3] = bytes((word >> s) & 0xFF for word in words for s in shifts)
    return out


def _shift(mask):
    shift = 0
    while mask and not mask & 1:
        mask >>= 1
        shift += 1
    return shift
