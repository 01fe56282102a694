// The page in headless Chromium (Debian's, from PATH), driven through the
// DevTools protocol by playwright-core: keys walk a player and drop a
// bomb; a demo named in the address plays to the native program's state
// and screenshot; a speed changed in the menu is still there after a reload.
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {chromium} from 'playwright-core';

import {runNative, scratch, webDir} from './common.mjs';

const kTypes = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream'};

let server, base, browser, files;

function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    const r = spawnSync('sh', ['-c', `command -v ${name}`], {encoding: 'utf8'});
    if (r.status === 0 && r.stdout.trim()) return r.stdout.trim();
  }
  throw new Error('no chromium on PATH');
}

// The page's folder at /, and this run's files beside it at /t/.
function serve(dir) {
  return new Promise((resolve) => {
    const s = http.createServer((req, res) => {
      const url = new URL(req.url, 'http://127.0.0.1');
      const name = decodeURIComponent(url.pathname);
      const file = name.startsWith('/t/') ? path.join(dir, name.slice(3)) : path.join(webDir, name);
      if (name.includes('..') || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
        res.writeHead(404);
        res.end();
        return;
      }
      res.writeHead(200, {'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream'});
      fs.createReadStream(file).pipe(res);
    });
    s.listen(0, '127.0.0.1', () => resolve(s));
  });
}

before(async () => {
  files = scratch('page');
  server = await serve(files);
  base = `http://127.0.0.1:${server.address().port}`;
  const flags = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync'];
  // A fresh profile for every run: its IndexedDB starts empty.
  browser = await chromium.launchPersistentContext(path.join(files, 'profile'), {
    executablePath: chromiumPath(), headless: true, args: flags,
    chromiumSandbox: process.getuid() !== 0, viewport: {width: 1000, height: 800},
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  fs.rmSync(files, {recursive: true, force: true});
});

async function open(query) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.error('page error:', e.message));
  if (process.env.PYROKIT_WEB_DEBUG) page.on('console', (m) => console.error('page:', m.text()));
  await page.goto(`${base}/pyrokit.html?${query}`);
  await page.click('#start');
  return page;
}

// Waits for a file the program writes into the page's folder.
async function fileOf(page, name, timeout = 60000) {
  const handle = await page.waitForFunction((n) => {
    try {
      return Array.from(window.pyrokitPage.readFile(n));
    } catch (e) {
      return false;
    }
  }, name, {timeout, polling: 100});
  return Buffer.from(await handle.jsonValue());
}

async function exitStatus(page, timeout = 120000) {
  const h = await page.waitForFunction(() => window.pyrokitPage.exitStatus !== undefined &&
                                             {status: window.pyrokitPage.exitStatus}, null,
                                       {timeout, polling: 100});
  return (await h.jsonValue()).status;
}

test('keys walk player 3 and drop a bomb with the page\'s bomb key', async () => {
  // States every half second; the keys come once the battle runs.
  const frames = Array.from({length: 40}, (_, i) => 30 * (i + 1));
  const page = await open(`seed=5&screen=battle&${frames.map((f) => `state=${f}:s${f}.json`).join('&')}`);
  const first = JSON.parse(await fileOf(page, 's60.json'));
  assert.deepEqual([first.battle.Man[2].X, first.battle.Man[2].Y], [1, 17]);
  await page.keyboard.down('ArrowRight');
  await page.waitForTimeout(400);
  await page.keyboard.up('ArrowRight');
  await page.keyboard.down('Slash');
  await page.waitForTimeout(100);
  await page.keyboard.up('Slash');
  await page.waitForTimeout(1200);
  let walked = false, bomb = false;
  for (const f of frames) {
    let s;
    try {
      s = JSON.parse(Buffer.from(await page.evaluate((n) => Array.from(window.pyrokitPage.readFile(n)),
                                                     `s${f}.json`)));
    } catch (e) {
      break;
    }
    if (s.battle.Man[2].X > 1) walked = true;
    if (s.battle.Bomb.length > 0 && s.battle.BombCount > 0) bomb = true;
  }
  assert.ok(walked, 'player 3 walked right');
  assert.ok(bomb, 'a bomb lies on the field');
  await page.close();
});

test('a demo named in the address gives the native playback\'s state and screenshot', async () => {
  const dir = scratch('demo');
  const keys = ['5 down RIGHT', '30 up RIGHT', '31 down CTRL', '33 up CTRL', '40 down E', '60 up E',
                '61 down TAB', '63 up TAB', '70 down NUMPAD4', '120 up NUMPAD4'];
  fs.writeFileSync(path.join(dir, 'keys.txt'), keys.join('\n') + '\n');
  const rec = runNative(dir, ['--headless', '--seed', '7', '--screen', 'battle', '--input', 'keys.txt',
                              '--record', 'round.demo', '--frames', '300']);
  assert.equal(rec.status, 0, rec.stderr);
  const play = runNative(dir, ['--headless', '--playdemo', 'round.demo', '--state', '240:n.json',
                               '--screenshot', '240:n.png']);
  assert.equal(play.status, 0, play.stderr);
  fs.mkdirSync(path.join(files, 'demos'), {recursive: true});
  fs.copyFileSync(path.join(dir, 'round.demo'), path.join(files, 'demos/round.demo'));

  const page = await open('playdemo=t/demos/round.demo&state=240:w.json&screenshot=240:w.png');
  assert.equal(await exitStatus(page), 0);
  const state = await fileOf(page, 'w.json');
  const shot = await fileOf(page, 'w.png');
  assert.ok(state.equals(fs.readFileSync(path.join(dir, 'n.json'))), 'the states differ');
  assert.ok(shot.equals(fs.readFileSync(path.join(dir, 'n.png'))), 'the screenshots differ');
  // 640 x 480: the PNG's header says so.
  assert.deepEqual([shot.readUInt32BE(16), shot.readUInt32BE(20)], [640, 480]);
  await page.close();
  fs.rmSync(dir, {recursive: true, force: true});
});

test('a speed changed in the menu and saved with Esc is there after a reload', async () => {
  const page = await open('screen=menu&state=20:before.json');
  const before = JSON.parse(await fileOf(page, 'before.json')).settings.GameSpeed;
  await page.keyboard.press('F1');
  await page.waitForTimeout(200);
  await page.keyboard.press('Escape');
  assert.equal(await exitStatus(page), 0);
  await page.waitForFunction(() => window.pyrokitPage.settingsSaved > 0, null, {timeout: 10000});
  await page.goto(`${base}/pyrokit.html?screen=menu&state=20:after.json`);
  await page.click('#start');
  const after = JSON.parse(await fileOf(page, 'after.json')).settings.GameSpeed;
  assert.equal(after, before === 1 ? 20 : before - 1);
  await page.close();
});
