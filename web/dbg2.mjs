import { ConsoleLog, launch, serve } from './tests/harness.js';
const server = await serve('/work/main/build-web');
const b = await launch();
const page = await b.context.newPage();
const log = new ConsoleLog(page);
page.on('console', m => { if (m.type() !== 'log') console.log('[' + m.type() + '] ' + m.text().slice(0, 300)); });
await page.goto(server.url('kerbloom.html' + (process.argv[2] || '')));
const scene = () => page.evaluate(() => Module.ccall('kb_web_scene', 'string', [], []));
await page.waitForFunction(() => window.Module && Module._kb_web_scene && Module.UTF8ToString(Module._kb_web_scene()) === 'MainMenu', null, {timeout: 30000});
async function click(name) {
  const r = await page.evaluate((n) => Module.ccall('kb_web_ui_rect', 'string', ['string'], [n]), name);
  const [x, y, w, h] = r.split(' ').map(Number);
  const box = await page.locator('#canvas').boundingBox();
  const cw = await page.evaluate(() => document.getElementById('canvas').width);
  const s = box.width / cw;
  await page.mouse.click(box.x + (x + w / 2) * s, box.y + (y + h / 2) * s);
}
const buttons = () => page.evaluate(() => Module.ccall('kb_web_buttons', 'string', [], []));
await click('Play');
await page.waitForTimeout(3000);
console.log('scene', await scene());
console.log(await buttons());
console.log(await page.evaluate(() => JSON.stringify(kbStats.scenes)));
await page.screenshot({ path: '/tmp/shot2.png' });
for (const step of (process.argv[3] || '').split(',').filter(Boolean)) {
  await click(step); await page.waitForTimeout(Number(process.env.WAIT || 3000));
  console.log('after', step, 'scene', await scene()); console.log(await buttons());
  console.log(await page.evaluate(() => Module.ccall('kb_web_overlays', 'string', [], [])));
}
await page.screenshot({ path: '/tmp/shot3.png' });
console.log(log.lines.slice(-30).join('\n'));
await b.close(); await server.stop();
