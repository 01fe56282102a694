// Play through rooms between a page and a desktop machine: the page's
// library (platform/web/online.js, with MQTT.js) in headless Chromium and
// the desktop's (pyrokit_room_echo, over webrtcbin and libmosquitto) meet
// in a room on tools/room-server's mosquitto (its WebSocket listener for
// the page, MQTT for the desktop), in each role; the page sends packets on
// both channels and the desktop sends each back. Skipped with the reason
// where the room servers are not installed or the build has no WebRTC.
import assert from 'node:assert/strict';
import {spawn, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {chromium} from 'playwright-core';

import {root, scratch} from './common.mjs';

const echoProgram = path.join(root, 'build/game/pyrokit_room_echo');
const roomServer = path.join(root, 'tools/room-server');
const here = path.dirname(new URL(import.meta.url).pathname);

let skip = '';
let dir, server, base, browser, ports;

function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => {
      const {port} = s.address();
      s.close(() => resolve(port));
    });
  });
}

function chromiumPath() {
  for (const name of ['chromium', 'chromium-browser']) {
    const r = spawnSync('sh', ['-c', `command -v ${name}`], {encoding: 'utf8'});
    if (r.status === 0 && r.stdout.trim()) return r.stdout.trim();
  }
  throw new Error('no chromium on PATH');
}

const kPage = `<!doctype html><meta charset="utf-8"><title>rooms</title>
<script src="/mqtt.min.js"></script><script src="/online.js"></script>`;
const kFiles = {
  '/online.js': path.join(root, 'platform/web/online.js'),
  '/mqtt.min.js': path.join(here, 'node_modules/mqtt/dist/mqtt.min.js'),
};

before(async () => {
  if (!fs.existsSync(echoProgram)) {
    skip = 'no build/game/pyrokit_room_echo (a build with PYROKIT_WEBRTC makes it)';
    return;
  }
  dir = scratch('online');
  ports = {mqtt: await freePort(), ws: await freePort(), turn: await freePort()};
  const r = spawnSync(roomServer, ['start', '--no-install', '--dir', path.join(dir, 'servers'),
                                   '--mqtt-port', `${ports.mqtt}`, '--ws-port', `${ports.ws}`,
                                   '--turn-port', `${ports.turn}`], {encoding: 'utf8'});
  if (r.status === 77) {
    skip = r.stderr.trim();
    return;
  }
  assert.equal(r.status, 0, `tools/room-server start: ${r.stderr}`);
  server = http.createServer((req, res) => {
    const name = new URL(req.url, 'http://127.0.0.1').pathname;
    if (name === '/') {
      res.writeHead(200, {'Content-Type': 'text/html'});
      return res.end(kPage);
    }
    if (!kFiles[name]) {
      res.writeHead(404);
      return res.end();
    }
    res.writeHead(200, {'Content-Type': 'text/javascript'});
    fs.createReadStream(kFiles[name]).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${server.address().port}`;
  // Loopback candidates, and no mDNS names in place of addresses: the
  // desktop's ICE has 127.0.0.1 alone.
  const flags = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync', '--allow-loopback-in-peer-connection',
                 '--disable-features=WebRtcHideLocalIpsWithMdns'];
  browser = await chromium.launchPersistentContext(path.join(dir, 'profile'), {
    executablePath: chromiumPath(), headless: true, args: flags, chromiumSandbox: process.getuid() !== 0,
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (dir) {
    spawnSync(roomServer, ['stop', '--dir', path.join(dir, 'servers')]);
    fs.rmSync(dir, {recursive: true, force: true});
  }
});

// The desktop machine, until it ends; its lines as they come.
function desktop(role, room) {
  const child = spawn(echoProgram, ['--broker', `mqtt://127.0.0.1:${ports.mqtt}`, '--room', room, role,
                                    '--seconds', '40'], {stdio: ['ignore', 'pipe', 'pipe']});
  const out = {lines: '', err: ''};
  child.stdout.on('data', (d) => { out.lines += d; });
  child.stderr.on('data', (d) => { out.err += d; });
  out.ended = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  out.child = child;
  return out;
}

async function until(what, check, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (check()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.fail(`${what}: not within ${ms} ms`);
}

// In the page: joins or hosts the room, waits for its peer, sends 30
// packets on each channel (one of 20,000 bytes on the reliable one) and
// gathers what comes back, then leaves. Gives what it saw.
async function pageSession(page, options) {
  return page.evaluate(async (o) => {
    const ep = await PyrokitOnline.open({mqtt, broker: o.broker, room: o.room, host: o.host});
    const seen = {connect: -1, reliable: [], unreliable: [], rtt: 0};
    const wait = async (check, ms) => {
      const end = Date.now() + ms;
      while (Date.now() < end && !check()) {
        for (let e = ep.poll(); e; e = ep.poll()) {
          if (e.kind === 'connect') seen.connect = e.peer;
          if (e.kind === 'receive') (e.reliable ? seen.reliable : seen.unreliable).push(Array.from(e.data));
          if (e.kind === 'disconnect') seen.lost = true;
        }
        await new Promise((r) => setTimeout(r, 5));
      }
      return check();
    };
    if (!await wait(() => seen.connect >= 0, 30000)) {
      ep.close();
      return seen;
    }
    const packet = (n, size) => Uint8Array.from({length: size}, (_, i) => (n * 7 + i) & 255);
    for (let n = 0; n < 30; ++n) {
      ep.send(seen.connect, packet(n, 1 + (n * 97) % 1200), false);
      ep.send(seen.connect, packet(n + 1000, n === 17 ? 20000 : 1 + (n * 97) % 1200), true);
    }
    await wait(() => seen.reliable.length === 30, 15000);
    await wait(() => (seen.rtt = ep.roundTripMs(seen.connect)) > 0, 3000);
    seen.expectReliable = Array.from({length: 30}, (_, n) => Array.from(packet(n + 1000,
                                                                                n === 17 ? 20000 : 1 + (n * 97) % 1200)));
    seen.expectUnreliable = Array.from({length: 30}, (_, n) => Array.from(packet(n, 1 + (n * 97) % 1200)));
    ep.close();
    return seen;
  }, options);
}

function check(seen) {
  assert.ok(seen.connect >= 0, 'the page never saw its peer');
  assert.equal(seen.reliable.length, 30, 'reliable packets sent back');
  assert.deepEqual(seen.reliable, seen.expectReliable, 'reliable packets, in order and intact');
  const sent = seen.expectUnreliable.map((p) => JSON.stringify(p));
  const back = seen.unreliable.map((p) => JSON.stringify(p));
  for (const p of back) assert.ok(sent.includes(p), 'an unreliable packet nobody sent');
  assert.equal(new Set(back).size, back.length, 'an unreliable packet came twice');
  assert.ok(back.length > 15, `unreliable packets sent back: ${back.length} of 30`);
  assert.ok(seen.rtt > 0, 'the clock channel timed no round trip');
}

test('a page joins a room a desktop machine hosts', async (t) => {
  if (skip) return t.skip(skip);
  const room = await newCode();
  const host = desktop('--host', room);
  await until('the desktop in its room', () => host.lines.includes('in room'), 15000);
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(base);
  const seen = await pageSession(page, {broker: `ws://127.0.0.1:${ports.ws}`, room, host: false});
  check(seen);
  // The page's leaving clears its presence: the desktop sees it gone.
  assert.equal(await host.ended, 0, `the desktop: ${host.lines}${host.err}`);
  assert.match(host.lines, /connected 0\ngone 0/);
  await page.close();
});

test('a desktop machine joins a room a page hosts', async (t) => {
  if (skip) return t.skip(skip);
  const room = await newCode();
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.goto(base);
  const session = pageSession(page, {broker: `ws://127.0.0.1:${ports.ws}`, room, host: true});
  const guest = desktop('--join', room);
  const seen = await session;
  check(seen);
  assert.equal(await guest.ended, 0, `the desktop: ${guest.lines}${guest.err}`);
  assert.match(guest.lines, /connected 0\ngone 0/);
  await page.close();
});

async function newCode() {
  const page = await browser.newPage();
  await page.goto(base);
  const code = await page.evaluate(() => PyrokitOnline.makeRoomCode());
  await page.close();
  assert.match(code, /^[ABCDEFGHJKMNPQRSTVWXYZ]{6}$/);
  return code;
}
