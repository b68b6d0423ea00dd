// Driving the game's page: the questions of web/WebHooks.cpp, and presses at the place on the
// canvas where a button is drawn, so a click goes the way a player's does (the mouse, SDL, the
// platform's hit test), not through a shortcut.
import { ConsoleLog } from './harness.js';

export async function openGame(context, url) {
  const page = await context.newPage();
  const log = new ConsoleLog(page);
  await page.goto(url);
  return { page, log };
}

const ask = (page, fn, ...args) =>
  page.evaluate(([f, a]) => Module.ccall(f, 'string', a.map(() => 'string'), a), [fn, args]);

export const scene = (page) => ask(page, 'kb_web_scene');
export const overlays = async (page) => JSON.parse(await ask(page, 'kb_web_overlays'));
export const pref = (page, key) => page.evaluate((k) => Module.ccall('kb_web_pref', 'number', ['string'], [k]), key);

export async function player(page) {
  const text = await ask(page, 'kb_web_player');
  if (!text) return null;
  const [x, y, z, speed] = text.split(' ').map(Number);
  return { x, y, z, speed };
}

export async function waitScene(page, test, timeout = 60000) {
  const match = typeof test === 'string' ? (s) => s === test : (s) => test.test(s);
  const start = Date.now();
  for (;;) {
    const ready = await page.evaluate(() => !!(window.Module && Module._kb_web_scene && Module.calledRun));
    const name = ready ? await scene(page) : '';
    if (name && match(name)) return name;
    if (Date.now() - start > timeout) throw new Error(`scene ${test} not reached in ${timeout} ms (on '${name}')`);
    await page.waitForTimeout(100);
  }
}

// Waits until `fn(page)` gives something truthy, polling between frames.
export async function until(page, fn, what, timeout = 30000) {
  const start = Date.now();
  for (;;) {
    const v = await fn(page);
    if (v) return v;
    if (Date.now() - start > timeout) throw new Error(`${what}: not within ${timeout} ms`);
    await page.waitForTimeout(100);
  }
}

// The centre of the UI element `name` in page coordinates, once it is laid out and pressable.
export async function where(page, name, timeout = 15000) {
  const rect = await until(page, async (p) => {
    const r = await ask(p, 'kb_web_ui_rect', name);
    return r || null;
  }, `UI element ${name}`, timeout);
  const [x, y, w, h] = rect.split(' ').map(Number);
  const box = await page.locator('#canvas').boundingBox();
  const pixels = await page.evaluate(() => document.getElementById('canvas').width);
  const s = box.width / pixels;
  return { x: box.x + (x + w / 2) * s, y: box.y + (y + h / 2) * s };
}

export async function click(page, name) {
  const p = await where(page, name);
  await page.mouse.click(p.x, p.y);
}

// Presses the X of a full-screen ad, as a player does, once it takes a press (an interstitial at
// once, a video when it has played); returns when no full-screen ad is up.
export async function closeAds(page, timeout = 60000) {
  const start = Date.now();
  for (;;) {
    const o = await overlays(page);
    if (o.fullScreen === null) return;
    if (o.closable && o.close) {
      const [x, y, w, h] = o.close;
      const box = await page.locator('#canvas').boundingBox();
      const pixels = await page.evaluate(() => document.getElementById('canvas').width);
      const s = box.width / pixels;
      await page.mouse.click(box.x + (x + w / 2) * s, box.y + (y + h / 2) * s);
    }
    if (Date.now() - start > timeout) throw new Error(`a full-screen ad (${o.fullScreen}) still up after ${timeout} ms`);
    await page.waitForTimeout(250);
  }
}
