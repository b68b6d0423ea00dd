// The game in the browser: kerbloom.html from make web, served on loopback, in headless Chromium.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { ConsoleLog, shotsDir, siteServer, withBrowser } from './harness.js';
import { click, closeAds, openGame, overlays, player, pref, scene, until, waitScene } from './gamepage.js';

// Screenshots of the menu and a level; KB_WEB_SHOTS=docs refreshes the ones docs/WEB.md shows.
const shots = shotsDir;
const server = siteServer();

test('the page loads with no console error and the splash routes to the main menu', async () => {
  await withBrowser(async (context) => {
    const { page, log } = await openGame(context, server.url('kerbloom.html'));
    await waitScene(page, 'MainMenu');
    const scenes = await page.evaluate(() => kbStats.scenes.map((s) => s.name));
    assert.deepEqual(scenes.slice(0, 2), ['Splash', 'MainMenu']);
    // The menu's start writes the control scheme's line to the debug log, which is the console.
    await log.waitFor(/^(gyo|wwheel|touch|joyyyyy)\*+$/);
    const firstFrame = await page.evaluate(() => kbStats.firstFrameMs);
    assert.ok(firstFrame > 0, 'the first frame was recorded');
    await closeAds(page);
    await page.waitForTimeout(1000);
    mkdirSync(shots, { recursive: true });
    await page.locator('#canvas').screenshot({ path: path.join(shots, 'web-main-menu.png') });
    assert.deepEqual(log.errors, [], 'no console errors');
  });
});

test('Play reaches the level grid, and a level starts and drives with the keyboard', async () => {
  await withBrowser(async (context) => {
    const { page, log } = await openGame(context, server.url('kerbloom.html'));
    await waitScene(page, 'MainMenu');
    // The menus show interstitials, which take every press until the player closes them.
    await closeAds(page);
    await click(page, 'Play');
    await waitScene(page, 'LevelSelect');
    await closeAds(page);
    await click(page, '1');
    await waitScene(page, 'CarSelection');
    await closeAds(page);
    await click(page, 'Play');
    const level = await waitScene(page, /^GamePlay/);
    await closeAds(page);

    // The car settles on its wheels, then the up arrow drives it forward.
    await page.waitForTimeout(1500);
    const start = await until(page, player, 'the player car');
    await page.locator('#canvas').focus();
    await page.keyboard.down('ArrowUp');
    let fastest = 0;
    for (let i = 0; i < 20; ++i) {
      await page.waitForTimeout(100);
      fastest = Math.max(fastest, (await player(page)).speed);
      if (i === 8) {
        mkdirSync(shots, { recursive: true });
        await page.locator('#canvas').screenshot({ path: path.join(shots, 'web-level.png') });
      }
    }
    await page.keyboard.up('ArrowUp');
    const moved = await player(page);
    const distance = Math.hypot(moved.x - start.x, moved.z - start.z);
    assert.ok(fastest > 1, `the car picked up speed under the up arrow (fastest ${fastest} m/s)`);
    assert.ok(distance > 1, `the car moved ${distance.toFixed(2)} m in two seconds of throttle`);
    assert.equal(await scene(page), level, 'still in the level');

    // Software WebGL here, so the quality ladder is in charge; its lowest rung, pinned, draws the
    // level still filling the canvas.
    const quality = await page.evaluate(() => Module.kbQuality);
    assert.equal(quality?.software, true, `the ladder knows a software rasteriser (${JSON.stringify(quality)})`);
    const size = () => page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    const full = await size();
    await page.evaluate(() => { Module.kbQualityRung = 5; });
    await log.waitFor(/^quality: rung 5, the world at 40% with a 256 shadow map$/);
    await page.waitForTimeout(500);
    assert.deepEqual(await size(), full, 'the canvas keeps its size: only the world is drawn smaller');
    await page.locator('#canvas').screenshot({ path: path.join(shots, 'web-level-lowest-rung.png') });
    await page.evaluate(() => { Module.kbQualityRung = -1; });
    assert.deepEqual(log.errors, [], 'no console errors');
  });
});

test('the free-coins video plays as an overlay, pays, and shows its toast', async () => {
  await withBrowser(async (context) => {
    const { page, log } = await openGame(context, server.url('kerbloom.html'));
    await waitScene(page, 'MainMenu');
    await closeAds(page);
    // The simulated network fills the rewarded video a moment after the start, as a real one would.
    await log.waitFor('HandleRewardBasedVideoLoaded event received');
    const before = await pref(page, 'coins');
    await click(page, 'FreeCoins');
    const shown = await until(page, async (p) => (await overlays(p)).fullScreen, 'the video ad shows');
    assert.match(shown, /video/i);
    mkdirSync(shots, { recursive: true });
    await page.locator('#canvas').screenshot({ path: path.join(shots, 'web-video-ad.png') });
    // It plays to the end; then its X closes it.
    await closeAds(page);
    const toast = await until(page, async (p) => (await overlays(p)).toast, 'a toast', 60000);
    assert.equal(toast, 'Reward has been Added');
    assert.equal(await pref(page, 'coins'), before + 1000);
    assert.deepEqual(log.errors, [], 'no console errors');
  });
});

test('Share opens the share sheet and puts the text on the browser clipboard', async () => {
  await withBrowser(async (context) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url('').replace(/\/$/, '') });
    const { page, log } = await openGame(context, server.url('kerbloom.html'));
    await waitScene(page, 'MainMenu');
    await closeAds(page);
    await click(page, 'Share');
    const shared = await until(page, async (p) => (await overlays(p)).share, 'the share sheet');
    assert.ok(shared.length > 0, 'the share intent carried a text');
    const clipboard = await until(page, (p) => p.evaluate(() => navigator.clipboard.readText()), 'clipboard text');
    assert.equal(clipboard, shared);
    assert.deepEqual(log.errors, [], 'no console errors');
  });
});

test('the store survives a reload: coins and the cleared level are kept', async () => {
  await withBrowser(async (context) => {
    // The attract mode plays as a player would: it clears level 1 and collects what lies on the way.
    const { page, log } = await openGame(context, server.url('kerbloom.html?args=--autopilot'));
    await until(page, async (p) => (await p.evaluate(() => !!(window.Module && Module.calledRun))) &&
      (await pref(p, 'clear')) >= 2, 'level 1 cleared', 150000);
    // The game holds, so nothing changes between reading the store and the reload; then every
    // change made so far must reach IndexedDB.
    await page.evaluate(() => Module.pauseMainLoop());
    const coins = await pref(page, 'coins');
    const clear = await pref(page, 'clear');
    await until(page, (p) => p.evaluate(() => Module.kbWritesPending() === 0), 'the write-back of the last save');
    assert.deepEqual(log.errors, [], 'no console errors while playing');

    const mark = log.lines.length;
    await page.goto(server.url('kerbloom.html'));
    await waitScene(page, 'MainMenu');
    assert.equal(await pref(page, 'clear'), clear, 'the cleared level is kept');
    assert.equal(await pref(page, 'coins'), coins, 'the coins are kept');
    assert.ok(!log.after(mark).some((l) => /corrupt|damaged|set aside/i.test(l)), 'the store read back clean');
  });
});

test('a change saved in the frame the page closes in is there in a new page', async () => {
  await withBrowser(async (context) => {
    // A page may close itself only when a script opened it: the game opens from another page.
    const opener = await context.newPage();
    await opener.goto(server.url('kerbloom.webmanifest'));
    const [page] = await Promise.all([
      context.waitForEvent('page'),
      opener.evaluate((url) => { window.open(url); }, server.url('kerbloom.html?args=--ads%20none')),
    ]);
    const log = new ConsoleLog(page);
    await waitScene(page, 'MainMenu');
    await click(page, 'Settings');
    const before = await pref(page, 'Sound');
    // The page closes itself in the very frame whose end saved the store: as the store's save
    // renames its new file into place, before the frame has even returned to the browser.
    const closed = new Promise((resolve) => page.once('close', resolve));
    await page.evaluate(() => {
      const rename = FS.rename;
      FS.rename = function (from, to) {
        const r = rename.apply(this, arguments);
        if (/\/prefs$/.test(to)) window.close();
        return r;
      };
    });
    await click(page, 'Setings/Card/SoundRow/Toggle');
    await closed;
    assert.deepEqual(log.errors, [], 'no console errors before the close');

    const again = await openGame(context, server.url('kerbloom.html?args=--ads%20none'));
    await waitScene(again.page, 'MainMenu');
    const after = await pref(again.page, 'Sound');
    assert.equal(after, before === 2 ? 3 : 2, `the sound setting was ${before} and must be kept changed`);
    assert.deepEqual(again.log.errors, [], 'no console errors');
  });
});
