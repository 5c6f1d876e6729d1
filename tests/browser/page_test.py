#!/usr/bin/env python3
"""The `minihost run --html` page in a real browser.

Headless Chromium, driven over its DevTools pipe (no network, no port), loads
pages from files, seeks them to a set of times and reads the meter canvas;
each read is compared with the cairo render of the same recorded paint. It
also checks that the page logs no console error, that keys, clicks and drags
seek and move the cursor, that space and the button play and pause, that the
hover readout names a channel, and that the sound is found by its link or
inside the page. It takes a screenshot for the README.

    page_test.py MINIHOST HTML_FRAMES WORK_FOLDER

A machine with no browser that runs fails this test, saying so.
"""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import wave
import zlib

# Mean absolute difference allowed between the browser's canvas and cairo's
# render, in 8-bit units over the premultiplied RGBA bytes of every pixel:
# anti-aliased edges and 8-bit colour rounding differ a little, nothing else.
MEAN_BOUND = 1.5
# Share of pixels allowed to differ by more than EDGE_STEP in some byte:
# edge pixels of rectangles on fractional coordinates.
EDGE_SHARE = 0.02
EDGE_STEP = 48

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print('FAIL: ' + message, flush=True)
    return condition


# ---- PNG reading (cairo writes 8-bit RGBA or RGB, not interlaced) ----

def read_png(path):
    with open(path, 'rb') as f:
        blob = f.read()
    assert blob[:8] == b'\x89PNG\r\n\x1a\n', path + ' is not a PNG'
    at = 8
    idat = b''
    width = height = colour = 0
    while at < len(blob):
        (length,) = struct.unpack('>I', blob[at:at + 4])
        kind = blob[at + 4:at + 8]
        body = blob[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
            assert depth == 8 and interlace == 0 and colour in (2, 6), path + ': unusual PNG'
        elif kind == b'IDAT':
            idat += body
    bpp = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                predictor = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + predictor) & 255
        rows.append(line)
        previous = line
    out = bytearray()
    for line in rows:
        if bpp == 4:
            out += line
        else:
            for x in range(width):
                out += line[3 * x:3 * x + 3] + b'\xff'
    return width, height, bytes(out)


def premultiplied(rgba):
    out = bytearray(len(rgba))
    for i in range(0, len(rgba), 4):
        a = rgba[i + 3]
        out[i] = rgba[i] * a // 255
        out[i + 1] = rgba[i + 1] * a // 255
        out[i + 2] = rgba[i + 2] * a // 255
        out[i + 3] = a
    return out


def difference(one, other):
    """(mean absolute difference, share of pixels past EDGE_STEP)."""
    w1, h1, p1 = one
    w2, h2, p2 = other
    if (w1, h1) != (w2, h2):
        return float('inf'), 1.0
    a = premultiplied(p1)
    b = premultiplied(p2)
    total = 0
    far = 0
    for i in range(0, len(a), 4):
        d = [abs(a[i + k] - b[i + k]) for k in range(4)]
        total += sum(d)
        if max(d) > EDGE_STEP:
            far += 1
    pixels = max(1, len(a) // 4)
    return total / len(a), far / pixels


# ---- Chromium over the DevTools pipe ----

def find_browser():
    named = os.environ.get('ZELL_BROWSER')
    if named:
        return named if shutil.which(named) else None
    for name in ('chromium', 'chromium-browser', 'google-chrome', 'chrome'):
        found = shutil.which(name)
        if found:
            return found
    return None


class Browser:
    def __init__(self, executable, folder):
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()
        flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update',
                 '--disable-sync', '--mute-audio', '--remote-debugging-pipe',
                 '--user-data-dir=' + os.path.join(folder, 'profile')]
        if hasattr(os, 'geteuid') and os.geteuid() == 0:
            flags.append('--no-sandbox')  # Chromium will not start as root without it

        def wire():
            os.dup2(to_browser_read, 3)
            os.dup2(from_browser_write, 4)

        self.log = open(os.path.join(folder, 'browser.log'), 'wb')
        self.process = subprocess.Popen([executable] + flags + ['about:blank'],
                                        stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=self.log, preexec_fn=wire, pass_fds=(3, 4))
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.next_id = 0
        self.replies = {}
        self.events = []
        self.lock = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        buffer = b''
        while True:
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                with self.lock:
                    self.closed = True
                    self.lock.notify_all()
                return
            buffer += chunk
            while b'\0' in buffer:
                message, buffer = buffer.split(b'\0', 1)
                parsed = json.loads(message)
                with self.lock:
                    if 'id' in parsed:
                        self.replies[parsed['id']] = parsed
                    else:
                        self.events.append(parsed)
                    self.lock.notify_all()

    closed = False

    def call(self, method, params=None, session=None, timeout=60):
        self.next_id += 1
        ident = self.next_id
        message = {'id': ident, 'method': method, 'params': params or {}}
        if session:
            message['sessionId'] = session
        os.write(self.to_browser, json.dumps(message).encode() + b'\0')
        deadline = time.monotonic() + timeout
        with self.lock:
            while ident not in self.replies:
                left = deadline - time.monotonic()
                if left <= 0 or self.closed:
                    raise RuntimeError('the browser did not answer ' + method)
                self.lock.wait(left)
            reply = self.replies.pop(ident)
        if 'error' in reply:
            raise RuntimeError(method + ': ' + json.dumps(reply['error']))
        return reply.get('result', {})

    def wait_event(self, method, session, timeout=60):
        deadline = time.monotonic() + timeout
        with self.lock:
            while True:
                for i, event in enumerate(self.events):
                    if event.get('method') == method and event.get('sessionId') == session:
                        return self.events.pop(i)
                left = deadline - time.monotonic()
                if left <= 0 or self.closed:
                    raise RuntimeError('no ' + method + ' from the browser')
                self.lock.wait(left)

    def errors(self, session):
        """What the page logged as errors, and uncaught exceptions."""
        found = []
        with self.lock:
            for event in self.events:
                if event.get('sessionId') != session:
                    continue
                method = event.get('method')
                params = event.get('params', {})
                if method == 'Runtime.consoleAPICalled' and params.get('type') in ('error',
                                                                                  'assert'):
                    found.append('console: ' + json.dumps(params.get('args')))
                elif method == 'Runtime.exceptionThrown':
                    found.append('exception: ' + json.dumps(params.get('exceptionDetails')))
                elif method == 'Log.entryAdded' and params['entry'].get('level') == 'error':
                    found.append('log: ' + params['entry'].get('text', ''))
        return found

    def close(self):
        try:
            self.call('Browser.close', timeout=10)
        except RuntimeError:
            pass
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()


class Page:
    def __init__(self, browser, path, scale, query=''):
        self.browser = browser
        target = browser.call('Target.createTarget', {'url': 'about:blank'})['targetId']
        self.session = browser.call('Target.attachToTarget',
                                    {'targetId': target, 'flatten': True})['sessionId']
        for method in ('Page.enable', 'Runtime.enable', 'Log.enable'):
            self.call(method)
        self.call('Emulation.setDeviceMetricsOverride',
                  {'width': 1200, 'height': 800, 'deviceScaleFactor': scale, 'mobile': False})
        self.call('Page.navigate', {'url': 'file://' + os.path.abspath(path) + query})
        browser.wait_event('Page.loadEventFired', self.session)
        if not self.value('!!(window.zellPage && window.zellPage.ready)'):
            raise RuntimeError(path + ': the page did not get ready')

    def call(self, method, params=None):
        return self.browser.call(method, params, self.session)

    def value(self, expression):
        result = self.call('Runtime.evaluate', {'expression': expression, 'returnByValue': True,
                                                'awaitPromise': True})
        if 'exceptionDetails' in result:
            raise RuntimeError(expression + ': ' + json.dumps(result['exceptionDetails']))
        return result['result'].get('value')

    def meter_pixels(self):
        got = self.value("""(() => {
            const c = document.getElementById('meter');
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            let s = '';
            for (let i = 0; i < d.length; i += 8192) {
                s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));
            }
            return {w: c.width, h: c.height, data: btoa(s)};
        })()""")
        import base64
        return got['w'], got['h'], base64.b64decode(got['data'])

    def key(self, key, code, key_code):
        for kind in ('keyDown', 'keyUp'):
            self.call('Input.dispatchKeyEvent', {'type': kind, 'key': key, 'code': code,
                                                 'windowsVirtualKeyCode': key_code})

    def mouse(self, kind, x, y, buttons=1):
        params = {'type': kind, 'x': x, 'y': y, 'button': 'left' if buttons else 'none',
                  'buttons': buttons, 'clickCount': 1 if kind != 'mouseMoved' else 0}
        self.call('Input.dispatchMouseEvent', params)

    def plot_geometry(self):
        return self.value("""(() => {
            const r = document.getElementById('plot').getBoundingClientRect();
            const m = zellPage.plotMargin;
            return {left: r.left, top: r.top, width: r.width, height: r.height,
                    inner_left: r.left + m.left, inner_width: r.width - m.left - m.right,
                    mid_y: r.top + (m.top + r.height - m.bottom) / 2};
        })()""")

    def wait_for(self, expression, timeout=15):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.value(expression):
                return True
            time.sleep(0.05)
        return False


# ---- The cases ----

def make_page(tools, folder, name, scale, times, run_args):
    """The page and cairo renders from html_frames, and the same page from
    minihost itself: the command must write exactly what was rendered."""
    minihost, html_frames = tools
    frames = os.path.join(folder, name + '-frames')
    os.makedirs(frames, exist_ok=True)
    page = os.path.join(folder, name + '.html')
    helper_page = os.path.join(frames, 'page.html')
    subprocess.run([html_frames, str(scale), frames, ','.join(str(t) for t in times), '--'] +
                   run_args + ['--html', helper_page], check=True)
    subprocess.run([minihost, 'run'] + run_args + ['--html', page], check=True)
    with open(page, 'rb') as a, open(helper_page, 'rb') as b:
        same = a.read() == b.read()
    # The helper's page sits one folder deeper: only a linked sound may differ.
    if not any(arg.endswith('.wav') for arg in run_args):
        check(same, name + ': minihost run --html writes another page than the rendered one')
    return page, [read_png(os.path.join(frames, 'frame_%d.png' % k)) for k in range(len(times))]


def compare_frames(page, name, times, expected):
    worst = 0.0
    for k, t in enumerate(times):
        page.value('zellPage.seek(%r)' % t)
        got = page.meter_pixels()
        mean, share = difference(got, expected[k])
        worst = max(worst, mean)
        check(mean <= MEAN_BOUND and share <= EDGE_SHARE,
              '%s at %s ms: canvas differs from cairo by %.3f on average, %.2f%% of pixels '
              'far (bounds %s, %s%%)' % (name, t, mean, mean and share * 100, MEAN_BOUND,
                                         EDGE_SHARE * 100))
    # The comparison can tell frames apart: renders of different times
    # differ by far more than the bound.
    apart = max(difference(expected[i], expected[j])[0]
                for i in range(len(times)) for j in range(len(times)) if i != j)
    check(apart > 4 * MEAN_BOUND,
          '%s: the chosen times give frames too alike to test (%.3f)' % (name, apart))
    print('%s: %d frames, worst mean difference %.3f (bound %s); frames differ from one '
          'another by up to %.3f' % (name, len(times), worst, MEAN_BOUND, apart), flush=True)


def check_controls(page, name):
    duration = page.value('zellPage.duration')
    geometry = page.plot_geometry()
    width = geometry['inner_width']

    def cursor_x():
        return float(page.value("document.getElementById('plot-box').dataset.cursorX"))

    def cursor_is_drawn(x):
        # The cursor is a white 2-pixel line at x; read it from the canvas.
        rgba = page.value("""(() => {
            const c = document.getElementById('plot');
            const dpr = window.devicePixelRatio || 1;
            const y = Math.round(c.height / 2);
            return Array.from(c.getContext('2d').getImageData(Math.round(%r * dpr) - 1, y, 1, 1)
                .data);
        })()""" % x)
        return min(rgba[:3]) >= 250

    # A click at three quarters of the plot.
    page.value('zellPage.seek(0)')
    x0 = cursor_x()
    target = geometry['inner_left'] + 0.75 * width
    page.mouse('mousePressed', target, geometry['mid_y'])
    page.mouse('mouseReleased', target, geometry['mid_y'])
    t = page.value('zellPage.time()')
    one_pixel = duration / width
    check(abs(t - 0.75 * duration) <= 1.5 * one_pixel,
          '%s: a click at 75%% of the plot seeks to %s ms, not about %s' % (name, t,
                                                                            0.75 * duration))
    x1 = cursor_x()
    check(abs(x1 - x0 - 0.75 * width) <= 1.5, '%s: the cursor moved %s px for a click %s px on'
          % (name, x1 - x0, 0.75 * width))
    check(cursor_is_drawn(x1), '%s: no cursor drawn where the click put it' % name)

    # A drag from a quarter to a half.
    start = geometry['inner_left'] + 0.25 * width
    end = geometry['inner_left'] + 0.5 * width
    page.mouse('mousePressed', start, geometry['mid_y'])
    page.mouse('mouseMoved', (start + end) / 2, geometry['mid_y'])
    page.mouse('mouseMoved', end, geometry['mid_y'])
    page.mouse('mouseReleased', end, geometry['mid_y'])
    t = page.value('zellPage.time()')
    check(abs(t - 0.5 * duration) <= 1.5 * one_pixel,
          '%s: a drag to 50%% of the plot ends at %s ms, not about %s' % (name, t,
                                                                        0.5 * duration))

    # The keyboard: one second on, then one back from the start stays at 0.
    page.value('zellPage.seek(1000)')
    before = cursor_x()
    page.key('ArrowRight', 'ArrowRight', 39)
    t = page.value('zellPage.time()')
    check(abs(t - 2000) < 1e-6, '%s: ArrowRight from 1000 ms goes to %s ms' % (name, t))
    after = cursor_x()
    check(abs(after - before - 1000 / duration * width) <= 1.0,
          '%s: ArrowRight moved the cursor %s px, not %s' % (name, after - before,
                                                             1000 / duration * width))
    check(cursor_is_drawn(after), '%s: no cursor drawn after the key' % name)
    page.value('zellPage.seek(0)')
    page.key('ArrowLeft', 'ArrowLeft', 37)
    check(page.value('zellPage.time()') == 0, '%s: ArrowLeft from 0 leaves the run' % name)

    # Hovering reads out a channel and a level.
    page.mouse('mouseMoved', geometry['inner_left'] + 0.4 * width, geometry['mid_y'], buttons=0)
    tip = page.value("(() => { const t = document.getElementById('tip'); "
                     "return t.hidden ? null : t.textContent; })()")
    check(tip is not None and ' s · channel ' in tip and 'level' in tip,
          '%s: hovering the plot shows %r' % (name, tip))

    # Space plays and pauses; so does the button.
    page.value('zellPage.seek(0)')
    page.key(' ', 'Space', 32)
    check(page.value('zellPage.playing()'), '%s: space did not start playing' % name)
    check(page.wait_for('zellPage.time() > 0'), '%s: playing, the time does not move' % name)
    page.key(' ', 'Space', 32)
    check(not page.value('zellPage.playing()'), '%s: space did not pause' % name)
    paused_at = page.value('zellPage.time()')
    check(page.value('zellPage.time()') == paused_at, '%s: paused, the time moves' % name)
    button = page.value("""(() => { const r = document.getElementById('play')
        .getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()""")
    page.mouse('mousePressed', button[0], button[1])
    page.mouse('mouseReleased', button[0], button[1])
    check(page.value('zellPage.playing()'), '%s: the button did not start playing' % name)
    page.mouse('mousePressed', button[0], button[1])
    page.mouse('mouseReleased', button[0], button[1])
    check(not page.value('zellPage.playing()'), '%s: the button did not pause' % name)


def write_test_wav(path, seconds=3.0, rate=48000):
    """Two channels: a 1 kHz tone at half scale, then a burst on the right."""
    import math
    frames = bytearray()
    for i in range(int(seconds * rate)):
        left = 0.5 * math.sin(2 * math.pi * 1000 * i / rate)
        right = 0.9 if 1.0 <= i / rate < 1.5 and i % 2 == 0 else 0.0
        frames += struct.pack('<hh', int(left * 32767), int(right * 32767))
    with wave.open(path, 'wb') as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(bytes(frames))


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    minihost, html_frames, work = sys.argv[1:]
    browser_path = find_browser()
    if browser_path is None:
        print('FAIL: no browser to run: this test needs Chromium (Debian package "chromium", '
              'which scripts/setup.sh installs), or ZELL_BROWSER naming one', flush=True)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    tools = (minihost, html_frames)
    profile = tempfile.mkdtemp(prefix='zell-browser-')
    try:
        browser = Browser(browser_path, profile)
        try:
            browser.call('Browser.getVersion', timeout=60)
        except RuntimeError as error:
            print('FAIL: the browser %s does not run headless here (%s); see %s' %
                  (browser_path, error, os.path.join(profile, 'browser.log')), flush=True)
            return 1
        try:
            run_cases(browser, tools, work)
        finally:
            browser.close()
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    if failures:
        print('browser checks: %d failed' % len(failures))
        return 1
    print('browser checks: all passed')
    return 0


def run_cases(browser, tools, work):
    # The built-in signal, vertical, on a high-density screen: the canvas
    # must hold two device pixels to a box pixel.
    times = [150, 520, 3020, 3900, 5300, 7990]
    page_path, expected = make_page(tools, work, 'builtin', 2, times, [])
    page = Page(browser, page_path, 2, '?zoom=1')
    check(page.value('zellPage.meterScale()') == 2, 'builtin: the meter is not drawn at 2x')
    compare_frames(page, 'builtin', times, expected)
    check_controls(page, 'builtin')
    check(page.value("zellPage.frameCount") >= 8000 / (1000 / 30),
          'builtin: fewer frames than 30 a second')
    check(page.value("document.getElementById('summary').tBodies[0].rows.length") == 4,
          'builtin: the summary table has not one row per channel')
    errors = browser.errors(page.session)
    check(not errors, 'builtin: the page logged errors: %s' % errors)

    # A screenshot as a user sees it, at the page's own zoom.
    shot = Page(browser, page_path, 1)
    shot.value('zellPage.seek(3100)')
    picture = shot.call('Page.captureScreenshot', {'format': 'png'})['data']
    import base64
    with open(os.path.join(work, 'page.png'), 'wb') as out:
        out.write(base64.b64decode(picture))
    check(not browser.errors(shot.session), 'screenshot page logged errors')

    # Horizontal, linear, a generated signal at 1x, 25 frames a second.
    times = [300, 900, 1400, 1900]
    loud_quiet_step = json.dumps([
        {'kind': 'sequence', 'parts': [
            {'ms': 500, 'signal': {'kind': 'sine', 'freq': 440, 'amp': 0.9}},
            {'ms': 1000, 'signal': {'kind': 'silence'}},
            {'ms': 500, 'signal': {'kind': 'constant', 'value': 0.3}}]},
        {'kind': 'noise', 'amp': 0.25, 'seed': 3},
        {'kind': 'silence'}])
    args = ['--signal', loud_quiet_step, '--duration', '2',
            '--attr', 'orientation=1', '--attr', 'mode=Linear', '--fps', '25']
    page_path, expected = make_page(tools, work, 'horizontal', 1, times, args)
    page = Page(browser, page_path, 1, '?zoom=1')
    check(page.value("document.getElementById('stage').classList.contains('horizontal')"),
          'horizontal: the page is not laid out for a horizontal meter')
    compare_frames(page, 'horizontal', times, expected)
    check(not browser.errors(page.session),
          'horizontal: the page logged errors: %s' % browser.errors(page.session))

    # A file: the page in a folder of its own finds the sound by a relative
    # link; with --embed-audio it needs no file beside it.
    wav = os.path.join(work, 'take one.wav')
    write_test_wav(wav)
    os.makedirs(os.path.join(work, 'pages'))
    linked = os.path.join(work, 'pages', 'take.html')
    subprocess.run([tools[0], 'run', wav, '--html', linked], check=True)
    with open(linked, encoding='utf-8') as f:
        check('"src":"../take%20one.wav"' in f.read(), 'file: the page does not link ../take one.wav')
    page = Page(browser, linked, 1)
    check(page.wait_for("document.getElementById('audio').readyState >= 1"),
          'file: the browser did not load the linked sound')
    check(abs(page.value("document.getElementById('audio').duration") - 3.0) < 0.01,
          'file: the linked sound does not last 3 s')
    check(not browser.errors(page.session),
          'file: the page logged errors: %s' % browser.errors(page.session))
    embedded = os.path.join(work, 'pages', 'embedded.html')
    subprocess.run([tools[0], 'run', wav, '--html', embedded, '--embed-audio'], check=True)
    moved = os.path.join(work, 'elsewhere.html')
    shutil.move(embedded, moved)
    page = Page(browser, moved, 1)
    check(page.wait_for("document.getElementById('audio').readyState >= 1"),
          'embedded: the browser did not load the sound inside the page')
    check(abs(page.value("document.getElementById('audio').duration") - 3.0) < 0.01,
          'embedded: the sound inside the page does not last 3 s')
    check(not browser.errors(page.session),
          'embedded: the page logged errors: %s' % browser.errors(page.session))


if __name__ == '__main__':
    sys.exit(main())
