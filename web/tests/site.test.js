// The site as a static host serves it: installable (the manifest, its icons, a service worker),
// playable with the network cut off once loaded, replaced whole by a new build, and holding
// fonts that cover every character the game draws.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { repoRoot, serve, siteDir, siteServer, webBuild, withBrowser } from './harness.js';
import { click, look, openGame, player, until, waitScene } from './gamepage.js';

const dir = siteDir;
const server = siteServer();

// The service worker has taken the page over and its cache holds every file it lists.
async function offlineReady(page) {
  return until(page, (p) => look(p, () => {
    const sw = navigator.serviceWorker;
    if (!sw.controller || sw.controller.state !== 'activated') return null;
    return caches.keys().then((keys) => keys.filter((k) => k.startsWith('kerbloom-')));
  }).then((keys) => (keys && keys.length === 1 ? keys[0] : null)), 'the service worker in charge with its cache', 60000);
}

const cachedFiles = (page, cache) => look(page, (name) => caches.open(name).then((c) => c.keys())
  .then((reqs) => reqs.map((r) => new URL(r.url).pathname.replace(/^\//, '')).sort()), cache);

// Every file of the site but the service worker itself, as its list names them.
function siteFiles(root) {
  const out = [];
  const walk = (rel) => {
    for (const name of readdirSync(path.join(root, rel))) {
      const r = rel ? `${rel}/${name}` : name;
      if (statSync(path.join(root, r)).isDirectory()) walk(r);
      else if (r !== 'kerbloom-sw.js') out.push(r);
    }
  };
  walk('');
  return out.sort();
}

test('the site is installable: a manifest for a landscape game on the whole screen, its icons, a service worker', async () => {
  await withBrowser(async (context) => {
    const { page, log } = await openGame(context, server.url('kerbloom.html'));
    await waitScene(page, 'MainMenu');
    await offlineReady(page);
    const cdp = await context.newCDPSession(page);
    const { errors, parsed } = await cdp.send('Page.getAppManifest');
    assert.deepEqual(errors, [], 'the manifest parses cleanly');
    const manifest = JSON.parse(readFileSync(path.join(dir, 'kerbloom.webmanifest'), 'utf8'));
    assert.equal(manifest.display, 'fullscreen');
    assert.equal(manifest.orientation, 'landscape');
    assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/i);
    assert.ok(parsed, 'Chromium read the manifest');
    // Each icon is a PNG of the size it claims, drawn from the game's badge.
    for (const icon of manifest.icons) {
      const png = readFileSync(path.join(dir, icon.src));
      assert.equal(png.toString('latin1', 1, 4), 'PNG', icon.src);
      const [w, h] = [png.readUInt32BE(16), png.readUInt32BE(20)];
      assert.equal(`${w}x${h}`, icon.sizes, icon.src);
    }
    assert.ok(manifest.icons.some((i) => i.sizes === '192x192') && manifest.icons.some((i) => i.sizes === '512x512'),
      'the sizes an install asks for');
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, [], 'Chromium would offer to install it');
    assert.deepEqual(log.errors, [], 'no console errors');
  });
});

test('after one visit the game starts and plays with the network cut off', async () => {
  const own = await serve(dir);
  await withBrowser(async (context) => {
    const first = await openGame(context, own.url('kerbloom.html?args=--ads%20none'));
    await waitScene(first.page, 'MainMenu');
    const cache = await offlineReady(first.page);
    assert.deepEqual(await cachedFiles(first.page, cache), siteFiles(dir), 'every file of the site is kept');
    await first.page.close();

    // No server, and the browser offline besides.
    await own.stop();
    await context.setOffline(true);
    const { page, log } = await openGame(context, own.url('kerbloom.html?args=--ads%20none'));
    await waitScene(page, 'MainMenu');
    await click(page, 'Play');
    await waitScene(page, 'LevelSelect');
    await click(page, '1');
    await waitScene(page, 'CarSelection');
    await click(page, 'Play');
    await waitScene(page, /^GamePlay/);
    await page.waitForTimeout(1500);
    const start = await until(page, player, 'the player car');
    await page.locator('#canvas').focus();
    await page.keyboard.down('ArrowUp');
    await page.waitForTimeout(1500);
    await page.keyboard.up('ArrowUp');
    const moved = await player(page);
    assert.ok(Math.hypot(moved.x - start.x, moved.z - start.z) > 1, 'the car drives offline');
    assert.deepEqual(log.errors, [], 'no console errors offline');
  });
});

test('a new build replaces the kept one whole at the next visit', async () => {
  const copy = mkdtempSync(path.join(tmpdir(), 'kerbloom-site-'));
  cpSync(dir, copy, { recursive: true });
  const own = await serve(copy);
  try {
    await withBrowser(async (context) => {
      const { page } = await openGame(context, own.url('kerbloom.html'));
      await waitScene(page, 'MainMenu');
      const old = await offlineReady(page);

      // Another build: one file changed, and the service worker written again over the site.
      const index = path.join(copy, 'index.html');
      writeFileSync(index, readFileSync(index, 'utf8').replace('</body>', '<!-- the next build --></body>'));
      execFileSync('python3', [path.join(repoRoot, 'web', 'site.py'), 'offline', path.join(repoRoot, 'web', 'service-worker.js'), copy]);
      const next = `kerbloom-${readFileSync(path.join(copy, 'kerbloom-sw.js'), 'utf8').match(/BUILD = '([0-9a-f]+)'/)[1]}`;
      assert.notEqual(next, old, 'the new build has a name of its own');

      await page.reload();
      await waitScene(page, 'MainMenu');
      await until(page, (p) => look(p, () => caches.keys()).then((keys) => {
        const ours = keys.filter((k) => k.startsWith('kerbloom-'));
        return ours.length === 1 && ours[0] === next;
      }), 'only the new build kept', 150000); // Chromium lets the update wait up to a minute here
      const kept = await look(page, (name) => caches.open(name).then((c) => c.match('index.html')).then((r) => r.text()), next);
      assert.match(kept, /the next build/, 'the kept files are the new build\'s');
      assert.deepEqual(await cachedFiles(page, next), siteFiles(copy));
    });
  } finally {
    await own.stop();
    rmSync(copy, { recursive: true, force: true });
  }
});

test('the page\'s fonts keep every character of the content and of the game\'s sources', () => {
  const ranges = readFileSync(path.join(repoRoot, 'web', 'font-ranges.txt'), 'utf8').split('\n')
    .map((l) => l.replace(/#.*/, '').trim()).filter(Boolean).map((r) => {
      const [a, b] = r.replace(/U\+/g, '').split('-').map((h) => parseInt(h, 16));
      return [a, b ?? a];
    });
  const covered = (cp) => ranges.some(([a, b]) => cp >= a && cp <= b);
  const missing = new Map();
  const scan = (rel) => {
    const full = path.join(repoRoot, rel);
    if (statSync(full).isDirectory()) {
      for (const name of readdirSync(full)) scan(path.join(rel, name));
      return;
    }
    if (!/\.(json|txt|cpp|h)$/.test(rel)) return;
    for (const ch of readFileSync(full, 'utf8')) {
      const cp = ch.codePointAt(0);
      if (cp >= 0x20 && !covered(cp)) missing.set(ch, rel);
    }
  };
  for (const top of ['content', 'game', 'sdk', 'vehicle', 'engine', 'app', 'bridges']) if (existsSync(path.join(repoRoot, top))) scan(top);
  assert.deepEqual([...missing].map(([ch, where]) => `U+${ch.codePointAt(0).toString(16)} (${ch}) in ${where}`), [],
    'add their ranges to web/font-ranges.txt');
  // And the cut fonts the page preloads are much smaller than the whole ones.
  for (const font of ['DejaVuSans.ttf', 'DejaVuSans-Bold.ttf']) {
    const cut = statSync(path.join(webBuild, 'web', 'fonts', font)).size;
    const whole = statSync(path.join('/usr/share/fonts/truetype/dejavu', font)).size;
    assert.ok(cut < whole / 10, `${font} is cut to ${cut} bytes of ${whole}`);
  }
});
