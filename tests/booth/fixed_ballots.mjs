// The booth's test module on fixed draws, printing what its native twin (fixed_ballots.cpp)
// prints for the same cases; the two outputs must be equal byte for byte.
// Usage: node fixed_ballots.mjs MODULE.js PARAMS_FILE JOINT_KEY_FILE
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { sha256, sha512 } from '@noble/hashes/sha2.js';
import { loadBooth } from '../../booth/booth_module.js';

const [modulePath, paramsPath, keyPath] = process.argv.slice(2);
const text = (path) => fs.readFileSync(path, 'utf8').replace(/\n+$/, '');
const createModule = createRequire(import.meta.url)(fs.realpathSync(modulePath));
const booth = await loadBooth(createModule, { sha256, sha512 }, {
  wasmBinary: fs.readFileSync(modulePath.replace(/\.js$/, '.wasm')),
});
const params = text(paramsPath);
const key = text(keyPath);
const cases = [[1, 1, 2], [2, 4, 2], [4, 4, 2], [0, 4, 2], [5, 4, 2], [3, 7, 2], [2, 4, 1],
  [1, 3, 1]];
const electionId = '00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff';
let out = '';
for (const [choice, options, version] of cases) {
  const id = version === 2 ? electionId : null;
  const made = booth.encrypt(params, id, key, choice, options);
  const opened = booth.audit(params, id, key, `${made.ballot} ${made.proof}`, made.audit, options);
  out += `choice ${choice} of ${options}, version ${version}, opens to ${opened}\n`;
  out += `${made.ballot}\n${made.proof}\n${made.audit}\n`;
  out += `${booth.ballotCode(made.ballot, made.proof)}\n`;
}
process.stdout.write(out);
