// The page in headless Chromium (Debian's, from PATH), driven through the
// DevTools protocol by playwright-core: keys walk a player and drop a
// bomb; a demo named in the address plays to the native program's state
// and screenshot; a speed changed in the menu is still there after a reload;
// the speaker falls silent while no frames come; a program that stops says
// why; full screen is the game alone; Enter starts the page and ?R gives
// the short screen.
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

async function open(query, {click = true} = {}) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.error('page error:', e.message));
  if (process.env.PYROKIT_WEB_DEBUG) page.on('console', (m) => console.error('page:', m.text()));
  await page.goto(`${base}/pyrokit.html?${query}`);
  if (click) await page.click('#start');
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

// Waits until one of the states the program has written so far (names
// s{frame}.json) satisfies `test`, a function source run in the page.
async function untilState(page, frames, test, what, timeout = 15000) {
  try {
    await page.waitForFunction(([fs, source]) => {
      const ok = eval(source);
      for (const f of fs) {
        let s;
        try {
          s = JSON.parse(window.pyrokitPage.readText(`s${f}.json`));
        } catch (e) {
          continue;
        }
        if (ok(s)) return true;
      }
      return false;
    }, [frames, test], {timeout, polling: 50});
  } catch (e) {
    assert.fail(`${what}: not seen in ${timeout} ms`);
  }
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
  // A player acts once a step (12 frames at the default speed, a quarter
  // second): each key is held until its effect shows in a state.
  await page.keyboard.down('ArrowRight');
  await untilState(page, frames, '(s) => s.battle.Man[2].X > 1', 'player 3 walked right');
  await page.keyboard.up('ArrowRight');
  await page.keyboard.down('Slash');
  await untilState(page, frames, '(s) => s.battle.Bomb.length > 0 && s.battle.BombCount > 0',
                   'a bomb lies on the field');
  await page.keyboard.up('Slash');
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

test('the speaker falls silent while the browser draws no frames, and goes on after', async () => {
  // Player 3 drops a bomb (the key held for more than a step, whatever
  // speed an earlier check saved); at about frame 312 it goes off: a
  // detonation, two notes of 90 ms.
  fs.writeFileSync(path.join(files, 'bomb.txt'), '60 down CTRL\n90 up CTRL\n');
  const page = await open('seed=5&screen=battle&input=t/bomb.txt&state=450:after.json');
  await page.waitForFunction(() => window.Module && Module.SDL2 && Module.SDL2.audio &&
                                   Module.SDL2.audio.scriptProcessorNode, null, {timeout: 20000});
  // A tap on the sound card's output counts its blocks and the ones that
  // are not silent; at the first sound it stops the frames as a hidden tab
  // does (the browser keeps its animation frames until it shows the page).
  await page.evaluate(() => {
    const ctx = Module.SDL2.audioContext;
    const probe = window.probe = {blocks: 0, loud: 0, stopped: false, held: []};
    const frame = window.requestAnimationFrame.bind(window);
    probe.resume = () => {
      window.requestAnimationFrame = frame;
      for (const f of probe.held.splice(0)) frame(f);
    };
    const tap = probe.tap = ctx.createScriptProcessor(1024, 1, 1);
    tap.onaudioprocess = (e) => {
      const d = e.inputBuffer.getChannelData(0);
      ++probe.blocks;
      if (!d.some((v) => Math.abs(v) > 1e-3)) return;
      ++probe.loud;
      if (probe.stopped) return;
      probe.stopped = true;
      window.requestAnimationFrame = (f) => probe.held.push(f);
    };
    Module.SDL2.audio.scriptProcessorNode.connect(tap);
    tap.connect(ctx.destination);
  });
  await page.waitForFunction(() => window.probe.stopped, null, {timeout: 30000});
  const counts = () => page.evaluate(() => ({blocks: probe.blocks, loud: probe.loud}));
  await page.waitForTimeout(500);
  const a = await counts();
  await page.waitForTimeout(1500);
  const b = await counts();
  assert.ok(b.blocks - a.blocks >= 30, `the sound card played on (${b.blocks - a.blocks} blocks in 1.5 s)`);
  assert.equal(b.loud - a.loud, 0, 'no sound while no frames come');
  const written = await page.evaluate(() => FS.analyzePath('/page/after.json').exists);
  assert.ok(!written, 'the game stood still');
  // Frames again: the note goes on where it was, and so does the game.
  await page.evaluate(() => probe.resume());
  await page.waitForFunction((n) => probe.loud > n, b.loud, {timeout: 5000});
  await fileOf(page, 'after.json', 20000);
  await page.close();
});

test('a program that stops shows why, with a way back to the page without the options', async () => {
  const cases = [
    ['seed=abc', /--seed: "abc" is not a whole number/],
    ['playdemo=t/none.demo', /none\.demo cannot be fetched: 404/],
  ];
  for (const [query, why] of cases) {
    const page = await open(query);
    assert.equal(await exitStatus(page), 2, query);
    const box = page.locator('#message');
    await box.waitFor({state: 'visible'});
    const text = await box.innerText();
    assert.match(text, /has stopped \(status 2\)/, query);
    assert.match(text, why, query);
    assert.doesNotMatch(text, /usage:/, query);
    await page.click('#plain');
    await page.waitForURL(`${base}/pyrokit.html`);
    await page.close();
  }
});

test('full screen shows the game alone, at the largest size the screen takes', async () => {
  const page = await open('screen=menu');
  await page.waitForFunction(() => window.Module && Module.calledRun, null, {timeout: 20000});
  const size = () => page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return [Math.round(r.width), Math.round(r.height)];
  });
  await page.click('#window-button');
  assert.deepEqual(await size(), [1000, 750], 'full window');
  await page.click('#leave-window');
  assert.deepEqual(await size(), [640, 480], 'in the page, the largest whole multiple');
  await page.click('#fullscreen-button');
  await page.waitForFunction(() => document.fullscreenElement !== null);
  await page.waitForFunction(() => document.getElementById('canvas').getBoundingClientRect().height >= 700);
  assert.deepEqual(await size(), [1000, 750], 'full screen');
  assert.equal(await page.evaluate(() => document.fullscreenElement.id), 'stage');
  await page.close();
});

test('Enter starts the page without a click, and ?R gives the 640 x 400 screen', async () => {
  const page = await open('R&screen=menu&state=20:short.json', {click: false});
  await page.keyboard.press('Enter');
  await page.locator('#start').waitFor({state: 'hidden', timeout: 5000});
  const state = JSON.parse(await fileOf(page, 'short.json'));
  assert.equal(state.settings.ScreenTop, 0, 'the short screen');
  const canvas = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return [c.width, c.height];
  });
  assert.deepEqual(canvas, [640, 400]);
  await page.close();
});
