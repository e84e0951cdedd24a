// The browser edition's page in Debian's Chromium (headless, playwright-core of tests/web):
//   - how long after the navigation the title is on the canvas (the page reacts to keys then);
//   - a windowed match of two bots (striker v chaser, the real clock): the retraces presented a
//     second, the canvas updates a second, and how busy the main thread is (Chromium's own task
//     time, and the module's share between its yields);
//   - the size of build/web, gzip -9 per file and as one .tar.gz.
// Each figure over ROUNDS page loads, min / median / max, each match sampled for SECONDS after a
// second to settle.
//   node tools/bench/web_page_bench.mjs [WEB_DIR [ROUNDS [SECONDS]]]     (make web first; make npm-deps)
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launchBrowser } from '../../tests/web/browser.mjs';
import { serve } from '../../tests/web/server.mjs';

const webDir = resolve(process.argv[2] || 'build/web');
const rounds = Number(process.argv[3] || 3);
const seconds = Number(process.argv[4] || 10);

function files(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? files(path) : [path];
  });
}

function summary(values, digits = 1) {
  const v = [...values].sort((a, b) => a - b);
  return [v[0], v[Math.floor((v.length - 1) / 2)], v[v.length - 1]].map((x) => x.toFixed(digits).padStart(10)).join(' ');
}

const site = await serve(webDir);
const browser = await launchBrowser();
const figures = { title: [], retraces: [], updates: [], taskShare: [], moduleShare: [] };
for (let round = 0; round < rounds; ++round) {
  const context = await browser.newContext({ viewport: { width: 1400, height: 950 } });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.goto(site.url + '?args=' + encodeURIComponent('striker.kdl chaser.kdl -s+'));
  await page.waitForFunction(() => window.korvel2 && korvel2.stats.presents > 0, null, { timeout: 30000 });
  figures.title.push(await page.evaluate(() => korvel2.stats.firstPresent));
  await page.waitForTimeout(1000);
  const sample = async () => {
    const metrics = Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const stats = await page.evaluate(() => ({ now: performance.now(), ...korvel2.stats }));
    return { task: metrics.TaskDuration, ...stats };
  };
  const a = await sample();
  await page.waitForTimeout(seconds * 1000);
  const b = await sample();
  const wall = (b.now - a.now) / 1000;
  figures.retraces.push((b.retraces - a.retraces) / wall);
  figures.updates.push((b.presents - a.presents) / wall);
  figures.taskShare.push(100 * (b.task - a.task) / wall);
  figures.moduleShare.push(100 * (b.busyMs - a.busyMs) / 1000 / wall);
  await context.close();
}
await browser.close();
await site.close();

const all = files(webDir);
const gzipped = all.reduce((sum, path) => sum + gzipSync(readFileSync(path), { level: 9 }).length, 0);
const raw = all.reduce((sum, path) => sum + statSync(path).size, 0);
const tarred = execFileSync('sh', ['-c', 'tar -C "$1" -cf - . | gzip -9 | wc -c', 'sh', webDir]).toString().trim();

console.log(`${rounds} page loads, each windowed match sampled for ${seconds} s`);
console.log(''.padEnd(44) + 'min'.padStart(10) + 'median'.padStart(11) + 'max'.padStart(11));
console.log('title on the canvas after loading, ms'.padEnd(44) + summary(figures.title, 0));
console.log('retraces presented a second'.padEnd(44) + summary(figures.retraces, 2));
console.log('canvas updates a second'.padEnd(44) + summary(figures.updates, 2));
console.log('main thread busy, % (Chromium task time)'.padEnd(44) + summary(figures.taskShare));
console.log('module running between yields, %'.padEnd(44) + summary(figures.moduleShare));
console.log(`build/web: ${all.length} files, ${raw} bytes, ${gzipped} bytes gzip -9 per file, ${tarred} bytes as .tar.gz`);
