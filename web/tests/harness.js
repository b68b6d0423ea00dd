// What every browser test needs: the system's Chromium, a loopback server for a build folder, and
// a page whose console lines (the program's debug log) can be waited for.
import { spawn } from 'node:child_process';
import { accessSync, constants, existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

// $CHROMIUM, else the first chromium-like program on PATH. Playwright's own browser download is not
// used: the machines this runs on reach no such download.
export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  const names = ['chromium', 'chromium-browser', 'google-chrome', 'google-chrome-stable'];
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  return null;
}

// Starts the plainest static server, Python's http.server (what scripts/web-serve runs), on a free
// loopback port for `dir`; resolves to { url(page), stop() }. The page must need nothing more.
export function serve(dir) {
  return new Promise((resolve, reject) => {
    const child = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', dir], {
      stdio: ['ignore', 'pipe', process.env.KB_SERVER_LOG ? 'inherit' : 'ignore'],
    });
    let out = '';
    child.on('error', reject);
    child.on('exit', (code) => reject(new Error(`python3 -m http.server exited with ${code} before it listened`)));
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/^Serving HTTP on 127\.0\.0\.1 port (\d+)/m);
      if (m) {
        child.removeAllListeners('exit');
        const base = `http://127.0.0.1:${m[1]}/`;
        resolve({
          url: (page) => base + page,
          stop: () => new Promise((done) => {
            if (child.exitCode !== null) return done();
            child.once('exit', done);
            child.kill('SIGTERM');
          }),
        });
      }
    });
  });
}

// The phones of the touch tests: a landscape one as Chromium's mobile emulation gives it, and the
// same phone held upright.
// Where the tests find the browser build and put their screenshots.
export const webBuild = path.resolve(repoRoot, process.env.KB_WEB_BUILD || 'build-web');
export const siteDir = path.join(webBuild, 'site');
export const shotsDir = path.resolve(repoRoot, process.env.KB_WEB_SHOTS || path.join(webBuild, 'screenshots'));

// The site served for the tests of the calling file, from its `before` to its `after`:
// `server.url(p)` once the tests run.
export function siteServer() {
  const handle = { server: null, url: (p) => handle.server.url(p) };
  before(async () => {
    if (!existsSync(path.join(siteDir, 'kerbloom.html'))) {
      throw new Error(`${siteDir}/kerbloom.html is missing: make test-web builds it`);
    }
    handle.server = await serve(siteDir);
  });
  after(async () => {
    await handle.server?.stop();
  });
  return handle;
}

// `fn(context)` in a browser of its own (a fresh profile: nothing another test saved is seen),
// as `device` (a phone, say) when given.
export async function withBrowser(fn, device = {}) {
  const browser = await launch(device);
  try {
    await fn(browser.context);
  } finally {
    await browser.close();
  }
}

export const phone = { viewport: { width: 915, height: 412 }, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };
export const uprightPhone = { ...phone, viewport: { width: 412, height: 915 } };

// A browser with a fresh profile. The flags keep Chromium off the network (this machine has none
// but loopback) and give WebGL2 from the software rasteriser when there is no GPU; sound waits for
// a gesture, as it does for a player. `device` overrides the desktop window (`phone`, say).
export async function launch(device = {}) {
  const executablePath = findChromium();
  if (!executablePath) throw new Error('no Chromium found: set $CHROMIUM or put chromium on PATH (scripts/setup --web)');
  const userDataDir = mkdtempSync(path.join(tmpdir(), 'kerbloom-chromium-'));
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath,
    headless: true,
    viewport: { width: 1280, height: 800 },
    ...device,
    args: [
      '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync',
      '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    ],
  });
  // Headless Chromium lets any page start its sound; a phone's browser (and a desktop's) lets it
  // start only once the player has acted on the page, and only from such a gesture: a sound
  // context made before starts suspended and resume() does nothing until then. The same rule,
  // here, for every page.
  await context.addInitScript(() => {
    const Real = window.AudioContext;
    if (!Real) return;
    window.AudioContext = class extends Real {
      constructor(...args) {
        super(...args);
        if (!navigator.userActivation.hasBeenActive) super.suspend();
      }
      resume() {
        return navigator.userActivation.hasBeenActive ? super.resume() : Promise.resolve();
      }
    };
  });
  return {
    context,
    close: async () => {
      await context.close();
      rmSync(userDataDir, { recursive: true, force: true });
    },
  };
}

// Keeps every console line of a page, with a way to wait for a line that matches.
export class ConsoleLog {
  constructor(page) {
    this.lines = [];
    this.errors = [];
    this.waiters = [];
    page.on('console', (msg) => this.add(msg.type(), msg.text()));
    page.on('pageerror', (err) => this.add('error', `pageerror: ${err.message}`));
  }

  add(type, text) {
    this.lines.push(text);
    // The program's own errors are log lines starting with "error:"; the browser's are of type error.
    if (type === 'error' || text.startsWith('error:')) this.errors.push(text);
    this.waiters = this.waiters.filter((w) => {
      if (!w.test(text)) return true;
      w.resolve(text);
      return false;
    });
  }

  // Resolves to the first line that matches `pattern`, among those from index `since` on (already
  // seen or still to come).
  waitFor(pattern, { since = 0, timeoutMs = 30000 } = {}) {
    const test = (text) => (pattern instanceof RegExp ? pattern.test(text) : text.includes(pattern));
    const seen = this.lines.slice(since).find(test);
    if (seen !== undefined) return Promise.resolve(seen);
    return new Promise((resolve, reject) => {
      const waiter = { test };
      const timer = setTimeout(() => {
        this.waiters = this.waiters.filter((w) => w !== waiter);
        const tail = this.lines.slice(-15).join('\n  ');
        reject(new Error(`no console line matching ${pattern} within ${timeoutMs} ms; last lines:\n  ${tail}`));
      }, timeoutMs);
      waiter.resolve = (text) => {
        clearTimeout(timer);
        resolve(text);
      };
      this.waiters.push(waiter);
    });
  }

  // Lines that arrived after `since` (an index into this.lines).
  after(since) {
    return this.lines.slice(since);
  }
}
