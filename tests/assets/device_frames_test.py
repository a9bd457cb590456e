"""The shipped device frame pictures against the frame catalogue: exact size, a transparent
screen (centre and every rounded corner) and an opaque body around it."""
import importlib.machinery
import importlib.util
import sys
import unittest
from pathlib import Path

from PIL import Image

ROOT = Path(__file__).resolve().parents[2]
MOCKUPS = ROOT / "web/public/mockups"


def load_maker():
    loader = importlib.machinery.SourceFileLoader("make_device_frames", str(ROOT / "scripts/make-device-frames"))
    spec = importlib.util.spec_from_loader(loader.name, loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


class DeviceFrames(unittest.TestCase):
    def test_every_picture_matches_its_frame(self):
        frames = list(load_maker().frames())
        self.assertEqual(len(frames), 22)
        for frame in frames:
            with self.subTest(frame=frame["id"]):
                picture = Image.open(MOCKUPS / frame["file"])
                expected_format = "PNG" if frame["file"].endswith(".png") else "WEBP"
                self.assertEqual(picture.format, expected_format)
                self.assertEqual(picture.size, frame["size"])
                alpha = picture.convert("RGBA").getchannel("A")
                sx, sy, sw, sh = frame["screen"]
                inset = max(2, round(frame["radius"] * frame["size"][0]))
                inside = [
                    (sx + sw // 2, sy + sh // 2),
                    (sx + inset, sy + inset),
                    (sx + sw - 1 - inset, sy + inset),
                    (sx + inset, sy + sh - 1 - inset),
                    (sx + sw - 1 - inset, sy + sh - 1 - inset),
                ]
                for point in inside:
                    self.assertEqual(alpha.getpixel(point), 0, f"screen at {point}")
                bezel = (sx - 3, sy + sh // 2)
                self.assertEqual(alpha.getpixel(bezel), 255, f"bezel at {bezel}")


if __name__ == "__main__":
    sys.exit(unittest.main())
