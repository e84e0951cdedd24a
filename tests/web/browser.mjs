// What the browser tests and benchmarks share: Debian's Chromium started headless by
// playwright-core with no connections of its own (this machine's network is closed), and for a
// test file the page's folder served on localhost with scratch folders removed at the end.
import { before, after } from 'node:test';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';
import { chromium } from 'playwright-core';
import { serve } from './server.mjs';

// CHROMIUM when set, else chromium (or chromium-browser) on PATH.
export function browserPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter))
    for (const name of ['chromium', 'chromium-browser'])
      if (dir && existsSync(join(dir, name))) return join(dir, name);
  throw new Error('no chromium on PATH (set CHROMIUM)');
}

export function launchBrowser() {
  return chromium.launch({
    executablePath: browserPath(),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
}

// For a test file: `webDir` served and a browser started before its tests, both stopped after
// them. `session.browser` and `session.site` ({url, close}) exist once the tests run;
// `session.scratchDir()` makes a folder (its name begins with `prefix`) removed at the end.
export function browserSession(webDir, prefix) {
  const scratch = [];
  const session = {
    browser: null,
    site: null,
    scratchDir() {
      const dir = mkdtempSync(join(tmpdir(), prefix));
      scratch.push(dir);
      return dir;
    },
  };
  before(async () => {
    session.site = await serve(webDir);
    session.browser = await launchBrowser();
  });
  after(async () => {
    await session.browser?.close();
    await session.site?.close();
    for (const dir of scratch) rmSync(dir, { recursive: true, force: true });
  });
  return session;
}
