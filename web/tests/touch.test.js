// The game on a phone, in Chromium's mobile emulation (touch, a 915 x 412 landscape screen at a
// pixel ratio of 2.625, and the same phone held upright): the menus by taps, a level driven by
// fingers on each control scheme's on-screen controls, two at once, sound from the first touch,
// the first tap asking for the whole screen, the canvas at the screen's pixels within the cap,
// and the turn-your-phone screen.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { phone, shotsDir, siteServer, uprightPhone, withBrowser } from './harness.js';
import { Fingers, controlScheme, look, openGame, player, scene, tap, touchControls, until, waitScene } from './gamepage.js';

const shots = shotsDir;
const server = siteServer();
const withPhone = (device, fn) => withBrowser(fn, device);

async function shot(page, name) {
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: path.join(shots, name) });
}

const distance = (a, b) => Math.hypot(b.x - a.x, b.z - a.z);
const sound = (page) => look(page, () => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state);

// Level 1 from the main menu, by taps: Play, the level, Play in the garage.
async function tapToLevel1(page) {
  await tap(page, 'Play');
  await waitScene(page, 'LevelSelect');
  await tap(page, '1');
  await waitScene(page, 'CarSelection');
  await tap(page, 'Play');
  return waitScene(page, /^GamePlay/);
}
// The heading's change from a to b in degrees, positive clockwise seen from above (to the right).
const turned = (a, b) => ((b.heading - a.heading + 540) % 360) - 180;

test('on a phone: the menus by taps, sound from the first touch, the whole screen asked for, a level at the screen\'s pixels', async () => {
  await withPhone(phone, async (context) => {
    const { page, log } = await openGame(context, server.url('kerbloom.html?args=--ads%20none'));
    await waitScene(page, 'MainMenu');
    // Nothing has been touched: the browser holds the sound.
    assert.equal(await sound(page), 'suspended');

    // The drawing buffer follows the screen's pixels, capped at two per CSS pixel (and 1920 x 1080
    // in all): 1830 x 824 of the phone's 2402 x 1082.
    const canvas = await look(page, () => {
      const c = document.getElementById('canvas');
      return { w: c.width, h: c.height, cssW: c.clientWidth, cssH: c.clientHeight, dpr: devicePixelRatio };
    });
    assert.equal(canvas.dpr, 2.625);
    assert.deepEqual([canvas.cssW, canvas.cssH], [915, 412], 'the canvas fills the screen');
    assert.deepEqual([canvas.w, canvas.h], [1830, 824]);

    // The first tap: the sound starts, the whole screen and a landscape lock are asked for.
    await tap(page, 'Settings');
    await until(page, async (p) => (await sound(p)) === 'running', 'sound after the first tap');
    const asked = await look(page, () => kbStats.fullscreen);
    // (Not before the tap: Playwright's screenshot counts as the user acting on the page.)
    await shot(page, 'phone-settings.png');
    assert.ok(asked !== null && asked !== 'unavailable', `the first tap asked for the whole screen (${asked})`);
    // The settings by taps: the steering wheel for this drive.
    await tap(page, 'Setings/Card/Steer');
    await log.waitFor('wwheel**********');
    await tap(page, 'Setings/Card/Close');
    await tapToLevel1(page);
    const controls = await until(page, touchControls, 'the on-screen controls');
    assert.equal(controls.layout, 'Wheel');
    await page.waitForTimeout(1000);
    await shot(page, 'phone-level.png');
    assert.deepEqual(log.errors, [], 'no console errors');
  });
});

// Each scheme's widgets, held by the fingers it needs: the steering first, then the gas, both
// held at once (level 1 is a straight run into the bay, which full throttle straight ahead
// reaches in about two seconds). The car must drive more than a metre and turn right.
const schemes = [
  // Two fingers at once: one on the right button, the other on the gas pedal.
  { scheme: 'TouchScreen', layout: 'Buttons', steer: (c) => ({ id: 2, at: c.right }), gas: (c) => c.gas },
  // Two fingers: a drag round the wheel from its top to its right, and the gas pedal.
  {
    scheme: 'SteeringWheel', layout: 'Wheel', gas: (c) => c.gas,
    steer: (c) => ({ id: 2, at: [c.wheel[0], c.wheel[1] - c.wheel[2] * 0.7], to: [c.wheel[0] + c.wheel[2] * 0.7, c.wheel[1]] }),
  },
  // The phone tilted to the right (its motion events), and a finger on the gas pedal.
  { scheme: 'Gyro', layout: 'Tilt', tiltRight: true, gas: (c) => c.gas },
  // One finger on the stick, pushed up and to the right: the stick drives too.
  {
    scheme: 'Joystick', layout: 'Joystick',
    steer: (c) => ({ id: 1, at: [c.stick[0], c.stick[1]], to: [c.stick[0] + c.stick[2] * 0.5, c.stick[1] - c.stick[2] * 0.9] }),
  },
];

for (const s of schemes) {
  test(`on a phone: ${s.scheme}'s on-screen controls drive the car in level 1 by touch`, async () => {
    await withPhone(phone, async (context) => {
      const { page, log } = await openGame(context, server.url('kerbloom.html?args=--ads%20none'));
      await waitScene(page, 'MainMenu');
      assert.equal(await controlScheme(page, s.scheme), s.scheme);
      const level = await tapToLevel1(page);
      const c = await until(page, async (p) => {
        const t = await touchControls(p);
        return t && t.layout === s.layout ? t : null;
      }, `the ${s.layout} controls`);
      // The car settles on its wheels first.
      await page.waitForTimeout(1500);
      const start = await until(page, player, 'the player car');
      if (s.tiltRight) {
        // A phone held sideways (the screen turned 90 degrees), its right edge lowered by 30
        // degrees: what the device reports is gravity's reaction in its own upright axes.
        await page.evaluate(() => {
          const g = 9.81, a = Math.PI / 6;
          const e = new DeviceMotionEvent('devicemotion', {
            accelerationIncludingGravity: { x: g * Math.cos(a), y: g * Math.sin(a), z: 0 }, interval: 16,
          });
          for (let i = 0; i < 3; ++i) window.dispatchEvent(e);
        });
      }
      const fingers = await Fingers.on(page);
      if (s.steer) {
        const f = s.steer(c);
        await fingers.put(f.id, f.at);
        // A drag in small steps, as a finger moves.
        for (let i = 1; f.to && i <= 6; ++i) {
          await page.waitForTimeout(30);
          await fingers.put(f.id, [f.at[0] + (f.to[0] - f.at[0]) * i / 6, f.at[1] + (f.to[1] - f.at[1]) * i / 6]);
        }
      }
      if (s.gas) await fingers.put(1, s.gas(c));
      let held = null;
      for (let i = 0; i < 12; ++i) {
        await page.waitForTimeout(100);
        const now = await player(page);
        if (i === 6) held = now;
      }
      const moved = await player(page);
      await fingers.liftAll();
      assert.ok(held.throttle > 0.5, `the throttle is held (${held.throttle})`);
      assert.ok(held.steer > 0.3, `the steering is to the right (${held.steer})`);
      assert.ok(distance(start, moved) > 1, `the car moved ${distance(start, moved).toFixed(2)} m`);
      assert.ok(turned(start, moved) > 2, `the car turned right (${turned(start, moved).toFixed(1)} degrees)`);
      assert.equal(await scene(page), level, 'still in the level');
      // Let go: nothing stays held.
      await until(page, async (p) => (await player(p)).throttle === 0, 'the throttle released with the fingers', 5000);
      assert.deepEqual(log.errors, [], 'no console errors');
    });
  });
}

test('a phone held upright shows the turn-your-phone screen and holds the game until turned', async () => {
  await withPhone(uprightPhone, async (context) => {
    const args = encodeURIComponent(JSON.stringify(['--ads', 'none']));
    const { page, log } = await openGame(context, server.url(`kerbloom.html?args=${args}`));
    await until(page, (p) => look(p, () => kbStats.firstFrameMs !== null), 'the first frame');
    const turn = page.locator('#turn');
    assert.ok(await turn.isVisible(), 'the turn-your-phone screen is up');
    assert.match(await turn.innerText(), /Turn your phone/);
    await shot(page, 'phone-upright.png');
    // The game holds: no frame is stepped while the screen is up (the splash would have moved on
    // to the main menu within five seconds).
    const frameNow = (p) => look(p, () => Module.ccall('kb_web_frame', 'number', [], []));
    const frame = await frameNow(page);
    await page.waitForTimeout(6000);
    assert.equal(await frameNow(page), frame, 'no frame stepped');
    assert.equal(await scene(page), 'Splash');

    // Turned sideways, the game goes on where it was.
    await page.setViewportSize(phone.viewport);
    await until(page, async () => !(await turn.isVisible()), 'the turn screen gone');
    await waitScene(page, 'MainMenu');
    assert.deepEqual(log.errors, [], 'no console errors');
  });
});
