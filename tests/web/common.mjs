// What the web checks share: where the two builds are, a game folder with
// the shipped settings, and running a program to its end.
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const nativeProgram = process.env.PYROKIT_NATIVE || path.join(root, 'build/game/pyrokit');
export const webDir = process.env.PYROKIT_WEB || path.join(root, 'build-web');

// A fresh folder for one check's files.
export function scratch(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `pyrokit-web-${name}-`));
}

// The native game's data with the settings file as shipped, so both
// programs start from the same settings whatever a local game saved.
export function nativeDataDir(dir) {
  const data = fs.mkdtempSync(path.join(dir, 'game-'));
  for (const f of ['FONT.bmp', 'spr_R.bmp', 'surf_r.bmp', 'kop.bmp'])
    fs.copyFileSync(path.join(path.dirname(nativeProgram), f), path.join(data, f));
  fs.copyFileSync(path.join(root, 'assets/Pyrokit.cfg'), path.join(data, 'Pyrokit.cfg'));
  return data;
}

export function runNative(dir, args) {
  return spawnSync(nativeProgram, ['--data-dir', nativeDataDir(dir), ...args],
                   {cwd: dir, encoding: 'utf8', timeout: 120000});
}

export function runNode(dir, args) {
  return spawnSync(process.execPath, [path.join(webDir, 'pyrokit.js'), ...args],
                   {cwd: dir, encoding: 'utf8', timeout: 300000});
}

// A scripted session: keys of every kind the game reads, pressed and let
// go at frames a seeded generator picks, through the title, the menu, the
// ready screen and rounds. No Esc: the run goes on to its last frame.
export function inputScript(frames, seed) {
  const keys = ['ENTER', 'F1', 'F2', 'F6', 'F7', 'E', 'X', 'S', 'F', 'TAB', 'U', 'N', 'H', 'K', 'SPACE',
                'UP', 'DOWN', 'LEFT', 'RIGHT', 'CTRL', 'NUMPAD8', 'NUMPAD2', 'NUMPAD4', 'NUMPAD6', 'NUMPAD0'];
  let state = seed >>> 0;
  const next = (n) => {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    return (state >>> 8) % n;
  };
  const lines = [];
  for (let frame = 2; frame < frames - 40;) {
    const key = keys[next(keys.length)];
    const held = 1 + next(30);
    lines.push(`${frame} down ${key}`, `${frame + held} up ${key}`);
    frame += 1 + next(12);
  }
  return lines.join('\n') + '\n';
}
