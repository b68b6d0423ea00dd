// The pipeline check: Emscripten, the SDL2 and Bullet builds, the page settings, the server and
// the browser, with a small program of our own (web/smoke) and no game code.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { ConsoleLog, launch, repoRoot, serve } from './harness.js';

const dir = path.resolve(repoRoot, process.env.KB_WEB_BUILD || 'build-web', 'smoke');
let server, browser;

before(async () => {
  assert.ok(existsSync(path.join(dir, 'smoke.html')), `${dir}/smoke.html is missing: make test-web builds it`);
  server = await serve(dir);
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

function report(line) {
  const m = line.match(/^smoke: frame (\d+) box ([-\d.]+) centre (\d+) (\d+) (\d+) corner (\d+) (\d+) (\d+) worker (\d+)$/);
  assert.ok(m, `unexpected report line: ${line}`);
  const n = m.slice(1).map(Number);
  return { frame: n[0], box: n[1], centre: n.slice(2, 5), corner: n.slice(5, 8), worker: n[8] };
}

test('WebGL2 triangle, Bullet, work handed to a later turn, keys and IndexedDB on a plain static server', async () => {
  const page = await browser.context.newPage();
  const log = new ConsoleLog(page);
  await page.goto(server.url('smoke.html'));

  const version = await log.waitFor(/^smoke: GL_VERSION /);
  assert.match(version, /WebGL 2\.0/, 'a GLES 3 context must be WebGL2 in the browser');
  const visits = Number((await log.waitFor(/^smoke: visits \d+$/)).split(' ').pop());

  // Three seconds in, the box dropped from 5 m rests on the plane with its centre 0.5 m up.
  const settled = report(await log.waitFor(/^smoke: frame 180 /));
  assert.ok(Math.abs(settled.box - 0.5) < 0.02, `box at ${settled.box} m, expected resting at 0.5 m`);
  assert.deepEqual(settled.centre, [0, 255, 0], 'the triangle is drawn green in the middle of the canvas');
  assert.deepEqual(settled.corner, [26, 26, 77], 'the corner shows the clear colour');
  assert.equal(settled.worker, 42, 'the work handed to a later turn of the page ran');
  // Served with no special headers, the page is not cross-origin isolated, and runs all the same.
  assert.equal(await page.evaluate(() => window.crossOriginIsolated), false);

  const frame = await page.evaluate(() => kbStats.frames);
  await page.keyboard.press('Space');
  await log.waitFor('smoke: key space, tint red');
  const next = Math.ceil((frame + 61) / 60) * 60;
  const red = report(await log.waitFor(new RegExp(`^smoke: frame ${next} `)));
  assert.deepEqual(red.centre, [255, 0, 0], 'after Space the triangle is red');

  const firstFrame = await page.evaluate(() => kbStats.firstFrameMs);
  assert.ok(firstFrame > 0, 'the page recorded its first frame');

  // The visit count reached IndexedDB: a reload reads it back and counts one more.
  await page.waitForFunction(() => Module.kbPersistCount >= 1);
  const mark = log.lines.length;
  await page.reload();
  const again = await log.waitFor(/^smoke: visits \d+$/, { since: mark });
  assert.equal(again, `smoke: visits ${visits + 1}`);
  await log.waitFor(/^smoke: frame 60 /, { since: mark });

  assert.deepEqual(log.errors, [], 'no console errors');
  await page.close();
});
