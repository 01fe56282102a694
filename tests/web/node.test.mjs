// The wasm program under node against the native program: the same
// scripted session gives the same --state and --trace, byte for byte.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {test} from 'node:test';

import {inputScript, runNative, runNode, scratch} from './common.mjs';

const frames = 20000;
const states = [1, 600, 5000, 12000, frames];

function session(dir, run, name) {
  fs.writeFileSync(path.join(dir, 'keys.txt'), inputScript(frames, 5));
  const args = ['--headless', '--seed', '5', '--clock', '12:34:56', '--frames', String(frames),
                '--input', 'keys.txt', '--trace', `${name}.trace`];
  for (const f of states) args.push('--state', `${f}:${name}-${f}.json`);
  const r = run(dir, args);
  assert.equal(r.status, 0, `${name}: status ${r.status}\n${r.stderr}`);
}

test('a scripted 20,000-frame session under node matches the native program', () => {
  const dir = scratch('node');
  session(dir, runNative, 'native');
  session(dir, runNode, 'wasm');
  const read = (f) => fs.readFileSync(path.join(dir, f));
  const trace = read('native.trace');
  assert.ok(trace.includes(' screen R_Battle'), 'the session reaches a battle');
  assert.ok(read('wasm.trace').equals(trace), 'the traces differ');
  for (const f of states)
    assert.ok(read(`wasm-${f}.json`).equals(read(`native-${f}.json`)), `the states of frame ${f} differ`);
  fs.rmSync(dir, {recursive: true, force: true});
});
