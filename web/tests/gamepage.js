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

// Evaluates `fn(arg)` in the page as an onlooker: unlike page.evaluate, which runs as if the
// user had just acted (a gesture that lets the page start its sound, say), this leaves the
// page's user activation alone, so what the tests see of sound and the first tap is what a
// player's own touches cause.
const sessions = new WeakMap();
export async function look(page, fn, arg) {
  const expression = `(${fn})(${JSON.stringify(arg)})`;
  for (let attempt = 0; ; ++attempt) {
    let cdp = sessions.get(page);
    if (!cdp) {
      cdp = page.context().newCDPSession(page);
      sessions.set(page, cdp);
    }
    try {
      const { result, exceptionDetails } = await (await cdp).send('Runtime.evaluate', {
        expression, returnByValue: true, awaitPromise: true, userGesture: false,
      });
      if (exceptionDetails) throw new Error(`in the page: ${exceptionDetails.exception?.description || exceptionDetails.text}`);
      return result.value;
    } catch (err) {
      // A navigation may move the page to another renderer, which ends the session: once more
      // with a new one.
      if (attempt > 0 || page.isClosed() || !/closed|detached/i.test(String(err))) throw err;
      sessions.delete(page);
    }
  }
}

const ask = (page, fn, ...args) =>
  look(page, ([f, a]) => Module.ccall(f, 'string', a.map(() => 'string'), a), [fn, args]);

export const scene = (page) => ask(page, 'kb_web_scene');
export const overlays = async (page) => JSON.parse(await ask(page, 'kb_web_overlays'));
export const pref = (page, key) => look(page, (k) => Module.ccall('kb_web_pref', 'number', ['string'], [k]), key);

export async function player(page) {
  const text = await ask(page, 'kb_web_player');
  if (!text) return null;
  const [x, y, z, speed, heading, steer, throttle] = text.split(' ').map(Number);
  return { x, y, z, speed, heading, steer, throttle };
}

export const touchControls = async (page) => JSON.parse(await ask(page, 'kb_web_touch_controls'));
export const controlScheme = (page, name = '') => ask(page, 'kb_web_control_scheme', name);

export async function waitScene(page, test, timeout = 60000) {
  const match = typeof test === 'string' ? (s) => s === test : (s) => test.test(s);
  const start = Date.now();
  for (;;) {
    const ready = await look(page, () => !!(window.Module && Module._kb_web_scene && Module.calledRun));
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

// A point in the canvas's pixels (from its top-left corner) in page coordinates.
export async function onPage(page, [x, y]) {
  // (Asked as an onlooker: Playwright's own element queries count as the user acting.)
  const box = await look(page, () => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { x: r.left, y: r.top, s: r.width / c.width };
  });
  return { x: box.x + x * box.s, y: box.y + y * box.s };
}

// The centre of the UI element `name` in page coordinates, once it is laid out and pressable.
export async function where(page, name, timeout = 15000) {
  const rect = await until(page, async (p) => {
    const r = await ask(p, 'kb_web_ui_rect', name);
    return r || null;
  }, `UI element ${name}`, timeout);
  const [x, y, w, h] = rect.split(' ').map(Number);
  return onPage(page, [x + w / 2, y + h / 2]);
}

export async function click(page, name) {
  const p = await where(page, name);
  await page.mouse.click(p.x, p.y);
}

// A finger's tap on the UI element `name`, as a touch screen gives it.
export async function tap(page, name) {
  const p = await where(page, name);
  await page.touchscreen.tap(p.x, p.y);
}

// Fingers on a touch screen, several at once: each change sends every finger still down, as a
// touch screen reports them (Chromium's touch input through the DevTools protocol).
export class Fingers {
  constructor(page, cdp) {
    this.page = page;
    this.cdp = cdp;
    this.down = new Map();
  }

  static async on(page) {
    return new Fingers(page, await page.context().newCDPSession(page));
  }

  send(type) {
    const touchPoints = [...this.down].map(([id, p]) => ({ id, x: p.x, y: p.y, radiusX: 8, radiusY: 8, force: 1 }));
    return this.cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  }

  // Finger `id` goes down (or, if down, moves) at `at`, canvas pixels from the top-left.
  async put(id, at) {
    const moving = this.down.has(id);
    this.down.set(id, await onPage(this.page, at));
    await this.send(moving ? 'touchMove' : 'touchStart');
  }

  async lift(id) {
    this.down.delete(id);
    await this.send('touchEnd');
  }

  async liftAll() {
    this.down.clear();
    await this.send('touchEnd');
  }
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
      const p = await onPage(page, [x + w / 2, y + h / 2]);
      await page.mouse.click(p.x, p.y);
    }
    if (Date.now() - start > timeout) throw new Error(`a full-screen ad (${o.fullScreen}) still up after ${timeout} ms`);
    await page.waitForTimeout(250);
  }
}
