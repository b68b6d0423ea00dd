import { launch, serve } from './tests/harness.js';
import { openGame, overlays, waitScene } from './tests/gamepage.js';
const server = await serve('/work/main/build-web');
const b = await launch();
const { page, log } = await openGame(b.context, server.url('kerbloom.html' + (process.argv[2] || '')));
await waitScene(page, 'MainMenu');
for (let i = 0; i < 8; i++) { console.log(JSON.stringify(await overlays(page))); await page.waitForTimeout(1000); }
console.log(await page.evaluate(() => Module.ccall('kb_web_buttons', 'string', [], [])));
await page.screenshot({ path: '/tmp/mm.png' });
console.log(log.lines.slice(-25).join('\n'));
await b.close(); await server.stop();
