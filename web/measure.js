// Figures for docs/WEB.md: the page's load time to its first frame, a level's frame time in
// headless Chromium, and the desktop build's frame time on the same machine.
//   node web/measure.js [BUILD_DIR] [DESKTOP_EXE]    (scripts/web-measure runs it)
// Each figure is the median of its runs; a level is the first course with the autopilot driving,
// the same simulation on both sides (fixed 1/60 s physics steps).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { loadavg } from 'node:os';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launch, repoRoot, serve } from './tests/harness.js';
import { openGame, waitScene } from './tests/gamepage.js';

// The site as a phone gets it (build-web/site), not the bare page beside it.
const dir = path.join(path.resolve(repoRoot, process.argv[2] || 'build-web'), 'site');
const desktop = process.argv[3] ? path.resolve(process.argv[3]) : null;
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? (s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2) : NaN;
};
const pct = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(p * s.length))];
};
const levelArgs = encodeURIComponent(JSON.stringify(['--scene', 'GamePlay', '--autopilot', '--ads', 'none']));

async function loadTimes(server, runs) {
  const out = [];
  for (let i = 0; i < runs; ++i) {
    const b = await launch();
    try {
      const { page } = await openGame(b.context, server.url('kerbloom.html'));
      await page.waitForFunction(() => kbStats.firstFrameMs !== null, null, { timeout: 60000 });
      const t = await page.evaluate(() => ({ first: kbStats.firstFrameMs, started: kbStats.startedMs }));
      await waitScene(page, 'MainMenu');
      t.menu = await page.evaluate(() => kbStats.scenes.find((s) => s.name === 'MainMenu').ms);
      out.push(t);
    } finally {
      await b.close();
    }
  }
  return out;
}

// Frames of a level: the main thread's work per frame (wasm and the WebGL calls it makes), and the
// time from one frame to the next, which holds the drawing: with no GPU, Chromium draws WebGL with
// SwiftShader in its GPU process and the frame callback waits for it. (gl.finish() would not help:
// Chromium returns from it without waiting for that process.)
// `rung` pins the quality ladder's rung (-1: the ladder chooses, given `settleMs` to do so).
async function levelFrames(server, frames, rung = -1, settleMs = 2000) {
  const b = await launch({ viewport: { width: 1280, height: 720 } });
  try {
    const { page } = await openGame(b.context, server.url(`kerbloom.html?args=${levelArgs}`));
    await waitScene(page, 'GamePlay');
    if (rung >= 0) await page.evaluate((r) => { Module.kbQualityRung = r; }, rung);
    await page.waitForTimeout(settleMs);
    const quality = await page.evaluate(() => Module.kbQuality);
    const result = await page.evaluate((n) => new Promise((resolve) => {
      const work = [], gaps = [];
      let last = null, t0 = 0;
      const pre = Module.preMainLoop, post = Module.postMainLoop;
      Module.preMainLoop = () => { t0 = performance.now(); pre(); };
      Module.postMainLoop = () => {
        post();
        const now = performance.now();
        work.push(now - t0);
        if (last !== null) gaps.push(now - last);
        last = now;
        if (work.length === n) {
          Module.preMainLoop = pre;
          Module.postMainLoop = post;
          resolve({ work, gaps });
        }
      };
    }), frames);
    return { ...result, quality, after: await page.evaluate(() => Module.kbQuality) };
  } finally {
    await b.close();
  }
}

// The desktop build draws every frame into a hidden window when asked for a screenshot; the
// difference between a long and a short run is the frames alone, without start-up.
function desktopFrameMs(exe, runs) {
  const run = (frames) => {
    const data = mkdtempSync(path.join(tmpdir(), 'kerbloom-measure-'));
    const t = process.hrtime.bigint();
    execFileSync(exe, ['--headless', '--scene', 'GamePlay', '--autopilot', '--ads', 'none', '--frames', String(frames),
      '--screenshot', path.join(data, 'last.png'), '--at-frame', String(frames), '--data-dir', data],
    { stdio: 'ignore', env: { ...process.env, SDL_AUDIODRIVER: 'dummy' } });
    rmSync(data, { recursive: true, force: true });
    return Number(process.hrtime.bigint() - t) / 1e6;
  };
  const per = [];
  for (let i = 0; i < runs; ++i) per.push((run(1200) - run(300)) / 900);
  const logic = [];
  for (let i = 0; i < runs; ++i) {
    const data = mkdtempSync(path.join(tmpdir(), 'kerbloom-measure-'));
    const time = (frames) => {
      const t = process.hrtime.bigint();
      execFileSync(exe, ['--headless', '--scene', 'GamePlay', '--autopilot', '--ads', 'none', '--frames', String(frames),
        '--data-dir', data], { stdio: 'ignore' });
      return Number(process.hrtime.bigint() - t) / 1e6;
    };
    logic.push((time(1200) - time(300)) / 900);
    rmSync(data, { recursive: true, force: true });
  }
  return { drawn: median(per), logic: median(logic) };
}

const server = await serve(dir);
console.log(`load average at the start: ${loadavg().map((x) => x.toFixed(1)).join(' ')} (other work on the machine slows the browser's software GL most)`);
try {
  const loads = await loadTimes(server, 3);
  const r = (x) => x.toFixed(2);
  // Each rung pinned, then the ladder left to choose.
  const rungs = Number(process.env.KB_MEASURE_RUNGS || 6);
  for (let i = 0; i < rungs; ++i) {
    const f = await levelFrames(server, 200, i, 1500);
    console.log(`level at 1280x720, rung ${i} (world at ${Math.round(f.after.scale * 100)}%, shadow map ${f.after.shadowMap}): ` +
      `frame to frame median ${r(median(f.gaps))} ms (${r(1000 / median(f.gaps))} fps), p95 ${r(pct(f.gaps, 0.95))} ms`);
  }
  const pipelined = await levelFrames(server, 600, -1, 15000);
  console.log(`level at 1280x720, the ladder's choice after 15 s: rung ${pipelined.quality.rung} ` +
    `(software: ${pipelined.quality.software}), rung ${pipelined.after.rung} after the measured frames`);
  console.log(`page load to first frame: ${r(median(loads.map((l) => l.first)))} ms` +
    ` (runtime ready ${r(median(loads.map((l) => l.started)))} ms; main menu ${r(median(loads.map((l) => l.menu)))} ms)`);
  console.log(`level, browser, main-thread work per frame: median ${r(median(pipelined.work))} ms, p95 ${r(pct(pipelined.work, 0.95))} ms`);
  console.log(`level, browser, frame to frame: median ${r(median(pipelined.gaps))} ms (${r(1000 / median(pipelined.gaps))} fps)`);
  if (desktop) {
    const d = desktopFrameMs(desktop, 3);
    console.log(`level, desktop build, frame drawn (hidden window, Mesa llvmpipe): ${r(d.drawn)} ms`);
    console.log(`level, desktop build, frame without drawing (--headless): ${r(d.logic)} ms`);
    console.log(`ratio browser/desktop: whole frames ${r(median(pipelined.gaps) / d.drawn)}, ` +
      `main-thread work against the desktop's frame without drawing ${r(median(pipelined.work) / d.logic)}`);
  }
} finally {
  await server.stop();
}
