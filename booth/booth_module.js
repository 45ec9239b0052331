// The booth's calls in JavaScript, on the WebAssembly module: strings in, strings out, and
// each failure thrown as an Error carrying the library's status and message. The loader and
// the SHA-2 functions are handed in, so that the page and the tests load their own module.

const kErrorSize = 4 + 256; // ectally_error: the status, then the NUL-terminated message

export async function loadBooth(createModule, sha2, moduleOptions = {}) {
  const module = await createModule({
    ...moduleOptions,
    sha256: (bytes) => sha2.sha256(bytes),
    sha512: (bytes) => sha2.sha512(bytes),
  });
  return new Booth(module);
}

class Booth {
  constructor(module) {
    this.module = module;
  }

  // Runs one call with its texts copied in (null stays NULL); `body` receives their addresses,
  // three result
  // slots and the error block, and returns the status. Everything allocated is released here,
  // each result wiped by ectally_free.
  call(texts, body) {
    const m = this.module;
    const pointers = texts.map((text) => {
      if (text === null) return 0;
      const size = m.lengthBytesUTF8(text) + 1;
      const at = m._malloc(size);
      m.stringToUTF8(text, at, size);
      return at;
    });
    const slots = m._malloc(12);
    const error = m._malloc(kErrorSize);
    const results = () => [0, 1, 2].map((i) => m.HEAPU32[(slots >> 2) + i]);
    try {
      m.HEAPU32.fill(0, slots >> 2, (slots >> 2) + 3);
      const status = body(pointers, [slots, slots + 4, slots + 8], error);
      if (status !== 0) {
        const failure = new Error(m.UTF8ToString(error + 4));
        failure.status = status;
        throw failure;
      }
      return results().map((at) => (at === 0 ? '' : m.UTF8ToString(at)));
    } finally {
      results().forEach((at) => m._ectally_free(at));
      m._free(slots);
      pointers.forEach((at) => at && m._free(at));
      m._free(error);
    }
  }

  // A ballot of `choice` with its proof and the audit text that opens it; the proof is version
  // 2's of `electionId`, or version 1's when it is null.
  encrypt(params, electionId, jointKey, choice, optionCount) {
    const m = this.module;
    const [ballot, proof, audit] = this.call([params, electionId, jointKey],
      ([p, id, k], [b, q, a], error) =>
        m._ectally_enc_audited(p, id, k, choice, optionCount, b, q, a, error));
    return { ballot, proof, audit };
  }

  ballotCode(ballot, proof) {
    const m = this.module;
    return this.call([ballot, proof], ([b, p], [code], error) =>
      m._ectally_ballot_code(b, p, code, error))[0];
  }

  // The option an audited ballot opens to (0 for none); throws when the audit fails.
  audit(params, electionId, jointKey, ballotLine, auditText, optionCount) {
    const m = this.module;
    let choice = -1;
    this.call([params, electionId, jointKey, ballotLine, auditText],
      ([p, id, k, b, a], [slot], error) => {
        const status = m._ectally_audit_ballot(p, id, k, b, a, optionCount, slot, error);
        choice = m.HEAP32[slot >> 2];
        m.HEAPU32[slot >> 2] = 0; // a choice, not a text for ectally_free
        return status;
      });
    return choice;
  }
}
