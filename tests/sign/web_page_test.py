"""The simulator's web page in headless Chromium: the dots drawn are the glyph
bits of the frames sent, the status follows the game and the simulator, and
the page picks up a restarted simulator by itself.

usage: web_page_test.py SIGN_PROGRAM"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import browser  # noqa: E402
from browser import Browser, fetch, wait_until  # noqa: E402
from sign_process import SignSimulator, packet  # noqa: E402

SIGN = None
SKIPPED = 77

# A pattern frame: solid block, blank, letters, a smiley, shades, box lines.
PATTERN = [(0x41 + 37 * i) % 256 for i in range(100)]
PATTERN[0], PATTERN[27], PATTERN[54], PATTERN[99] = 0xDB, 0x00, 0x01, 0x4D
CHOSEN = [(0, 0), (7, 1), (14, 2), (19, 4), (5, 3)]   # (column, row)

# The drawn colour at every dot of a cell, as [r, g, b] per dot, row by row.
READ_CELL = """
const [column, row] = arguments;
const s = window.signView, h = s.view.glyphHeight;
const context = document.getElementById('sign').getContext('2d');
const dots = [];
for (let y = 0; y < h; ++y)
    for (let x = 0; x < 8; ++x) {
        const [cx, cy] = s.dotCentre(column, row, x, y);
        const p = context.getImageData(Math.floor(cx), Math.floor(cy), 1, 1).data;
        dots.push([p[0], p[1], p[2]]);
    }
return dots;
"""

STATUS = "return document.getElementById(arguments[0]).textContent;"


class WebPage(unittest.TestCase):
    def setUp(self):
        self.browser = Browser(scale=2)
        self.addCleanup(self.browser.close)

    def start_sign(self, web="127.0.0.1:0"):
        sign = SignSimulator(SIGN, web=web)
        self.addCleanup(sign.__exit__)
        return sign

    def open_page(self, sign):
        self.browser.open(sign.page_url)
        self.browser.wait_for("return window.signView && window.signView.view.streamOpen", what="the stream")

    def status(self, element):
        return self.browser.run(STATUS, element)

    def wait_frames(self, count):
        self.browser.wait_for("return window.signView.view.frames >= arguments[0]", count,
                              what=f"{count} frames on the page")

    def assert_cell_drawn(self, glyphs, cells, column, row, colour):
        height = len(glyphs) // 256
        byte = cells[row * 20 + column]
        dots = self.browser.run(READ_CELL, column, row)
        self.assertEqual(len(dots), 8 * height)
        for i, rgb in enumerate(dots):
            x, y = i % 8, i // 8
            lit = glyphs[byte * height + y] & (0x80 >> x) != 0
            where = f"cell ({column}, {row}) byte {byte:#04x} dot ({x}, {y}): {rgb}"
            if lit:
                self.assertTrue(all(abs(a - b) <= 24 for a, b in zip(rgb, colour)), "unlit " + where)
            else:
                self.assertTrue(max(rgb) < 90 and max(rgb) > 0, "lit " + where)

    def test_draws_the_frames_and_follows_the_game(self):
        sign = self.start_sign()
        glyphs = fetch(sign.page_url + "glyphs.bin")
        self.open_page(sign)
        self.assertEqual(self.status("game"), "Game gone")
        # Sharp on a dense screen: the canvas holds a pixel per device pixel.
        width, css = self.browser.run("const c = document.getElementById('sign');"
                                      "return [c.width, c.clientWidth];")
        self.assertEqual(width, round(css * 2))

        game = sign.send_to()
        for n in range(1, 6):
            game.sendall(packet([(n + i) % 256 for i in range(100)]))
            self.wait_frames(n)   # the count grows frame by frame
        self.assertEqual(self.status("game"), "Game connected")
        game.sendall(packet(PATTERN))
        self.wait_frames(6)
        self.assertEqual(self.status("frames"), "6 frames")
        colours = self.browser.run("return window.signView.colours;")
        for column, row in CHOSEN:
            self.assert_cell_drawn(glyphs, PATTERN, column, row, colours["amber"])

        # A stretch of noise before the next packet is one resync.
        game.sendall(bytes([0x55] * 7) + packet(PATTERN))
        self.wait_frames(7)
        self.browser.wait_for("return document.getElementById('resyncs').textContent === '1 packet resynced'")

        self.browser.run("const c = document.getElementById('colour');"
                         "c.value = 'red'; c.dispatchEvent(new Event('change'));")
        self.assert_cell_drawn(glyphs, PATTERN, 0, 0, colours["red"])

        # The game goes: the page says so and keeps the last frame.
        game.close()
        self.browser.wait_for("return document.getElementById('game').textContent === 'Game gone'")
        for column, row in CHOSEN:
            self.assert_cell_drawn(glyphs, PATTERN, column, row, colours["red"])

        # A new game: the page follows it without a reload.
        with sign.send_to() as game:
            game.sendall(packet([0xDB] * 100))
            self.wait_frames(8)
            self.browser.wait_for("return document.getElementById('game').textContent === 'Game connected'")
            self.assert_cell_drawn(glyphs, [0xDB] * 100, 19, 4, colours["red"])
        self.assertEqual(sign.stop(), 0)

    def test_save_picture_is_a_png_of_the_sign(self):
        sign = self.start_sign()
        self.open_page(sign)
        with sign.send_to() as game:
            game.sendall(packet(PATTERN))
            self.wait_frames(1)
        saved = self.browser.run_async("""
const done = arguments[arguments.length - 1];
let saved = null;
const makeUrl = URL.createObjectURL;
URL.createObjectURL = (blob) => { saved = blob; return makeUrl(blob); };
HTMLAnchorElement.prototype.click = async function () {
    const bytes = new Uint8Array(await saved.arrayBuffer());
    const bitmap = await createImageBitmap(saved);
    done([this.download, Array.from(bytes.slice(0, 8)), bitmap.width, bitmap.height]);
};
document.getElementById('save').click();
""")
        name, signature, width, height = saved
        self.assertTrue(name.endswith(".png"))
        self.assertEqual(signature, [0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A])
        canvas = self.browser.run("const c = document.getElementById('sign'); return [c.width, c.height];")
        self.assertEqual([width, height], canvas)

    def test_follows_a_restarted_simulator_without_a_reload(self):
        sign = self.start_sign()
        web = f"127.0.0.1:{sign.web_port}"
        self.open_page(sign)
        with sign.send_to() as game:
            game.sendall(packet(PATTERN))
            self.wait_frames(1)
        self.browser.run("window.pageBeforeRestart = true;")
        self.assertEqual(sign.stop(), 0)
        self.browser.wait_for("return !window.signView.view.streamOpen", what="the page to see the simulator gone")
        self.assertIn("not running", self.status("link"))
        self.assertEqual(self.browser.run("return window.signView.view.cells[0];"), PATTERN[0])

        again = wait_until(lambda: self._restart(web), what="the web port to be free again")
        self.browser.wait_for("return window.signView.view.streamOpen", what="the page to reconnect")
        with again.send_to() as game:
            game.sendall(packet([0xDB] * 100))
            self.browser.wait_for("return window.signView.view.cells[99] === 0xDB", what="the new frame")
        self.assertTrue(self.browser.run("return window.pageBeforeRestart === true;"), "the page was reloaded")

    def _restart(self, web):
        try:
            return self.start_sign(web)
        except AssertionError:
            time.sleep(0.2)
            return None


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    SIGN = sys.argv.pop(1)
    why = browser.missing()
    if why:
        print(f"skipped: {why}")
        sys.exit(SKIPPED)
    unittest.main()
