#!/usr/bin/env python3
"""Figures for the README: how long a run page takes to open in headless
Chromium, and whether it plays without skipping a meter frame.

    measure_page.py PAGE.html [SECONDS_OF_PLAY]

Prints, for three loads, when the page had drawn its meter and plot and when
its load event came, both from the start of navigation as the page's own
clock tells, and the wall time this script saw to the page being ready; and,
over a stretch of playing from the middle, how many meter frames were never
shown and the longest gap between two animation frames.
"""

import json
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import page_test  # noqa: E402


def main():
    page_path = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 5.0
    browser_path = page_test.find_browser()
    if browser_path is None:
        print('no browser found')
        return 1
    profile = tempfile.mkdtemp(prefix='zell-measure-')
    browser = page_test.Browser(browser_path, profile)
    try:
        print('page: %s, %.1f MB' % (page_path, os.path.getsize(page_path) / 1e6))
        for attempt in range(3):
            target = browser.call('Target.createTarget', {'url': 'about:blank'})['targetId']
            session = browser.call('Target.attachToTarget',
                                   {'targetId': target, 'flatten': True})['sessionId']
            browser.call('Page.enable', {}, session)
            started = time.monotonic()
            browser.call('Page.navigate', {'url': 'file://' + page_path}, session)
            while True:
                got = browser.call('Runtime.evaluate', {
                    'expression': '!!(window.zellPage && window.zellPage.ready)',
                    'returnByValue': True}, session)
                if got['result'].get('value'):
                    break
                time.sleep(0.01)
            opened = time.monotonic() - started
            browser.wait_event('Page.loadEventFired', session)
            inside = json.loads(browser.call('Runtime.evaluate', {
                'expression': 'JSON.stringify([zellPage.timings.ready, '
                              'performance.getEntriesByType("navigation")[0].loadEventEnd])',
                'returnByValue': True}, session)['result']['value'])
            print('load %d: meter and plot drawn %.2f s after navigation began, load event at '
                  '%.2f s (%.2f s as this script saw it)' % (attempt + 1, inside[0] / 1000,
                                                             inside[1] / 1000, opened))
            if attempt < 2:
                browser.call('Target.closeTarget', {'targetId': target})
        # Play from the middle and watch every animation frame.
        watch = """new Promise((done) => {
            const seen = [];
            zellPage.seek(zellPage.duration / 2);
            document.getElementById('play').click();
            const start = performance.now();
            const step = (now) => {
                seen.push([now, zellPage.frame()]);
                if (now - start < %f) { requestAnimationFrame(step); }
                else { document.getElementById('play').click(); done(seen); }
            };
            requestAnimationFrame(step);
        })""" % (seconds * 1000)
        seen = browser.call('Runtime.evaluate', {'expression': watch, 'returnByValue': True,
                                                 'awaitPromise': True}, session,
                            timeout=seconds + 60)['result']['value']
        shown = sorted({f for _, f in seen})
        skipped = sum(b - a - 1 for a, b in zip(shown, shown[1:]) if b - a > 1)
        gaps = [b[0] - a[0] for a, b in zip(seen, seen[1:])]
        print('played %.1f s: %d animation frames, %d meter frames shown, %d skipped, '
              'longest gap %.1f ms' % (seconds, len(seen), len(shown), skipped, max(gaps)))
        print(json.dumps({'errors': browser.errors(session)}))
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
