// Checks what crossed the wire with the Google Play fake against Google's published client
// package @googleapis/androidpublisher: bodies and answers validate with ajv against JSON schemas
// generated from its v3 types (our bodies with no members the types lack), every request's
// method and path is one of the package's methods, and our encoding of path names equals the
// package's own expansion (url-template, as googleapis-common expands paths). The samples come
// from play_contract_samples (CTest runs it first and passes the file's path).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import Ajv from 'ajv';
import { createGenerator } from 'ts-json-schema-generator';

const require = createRequire(import.meta.url);
const packageDir = require.resolve('@googleapis/androidpublisher/package.json').replace(/package\.json$/, '');
const urlTemplate = require(require.resolve('url-template', { paths: [require.resolve('googleapis-common')] }));
const samplesPath = process.env.TALVOY_PLAY_SAMPLES;
const samples = samplesPath ? JSON.parse(readFileSync(samplesPath, 'utf8')) : { requests: [], encodings: [] };

const TYPES = ['AppEdit', 'AppDetails', 'Listing', 'ListingsListResponse', 'ImagesListResponse',
  'ImagesUploadResponse', 'Track', 'TracksListResponse', 'BundlesListResponse', 'Bundle'];

// One schema per type; `closed` forbids members the type does not declare, at every level.
function schemas(closed) {
  const generator = createGenerator({
    path: `${packageDir}build/v3.d.ts`, skipTypeCheck: true, expose: 'all', topRef: false, additionalProperties: !closed,
  });
  const ajv = new Ajv({ strict: false, allErrors: true });
  const out = {};
  for (const type of TYPES) out[type] = ajv.compile(generator.createSchema(`androidpublisher_v3.Schema$${type}`));
  return out;
}

function methodTable() {
  const source = readFileSync(`${packageDir}build/v3.js`, 'utf8');
  const table = [];
  for (const block of source.split('const parameters = {').slice(1)) {
    const body = block.split('context: this.context')[0];
    const method = /method: '([A-Z]+)'/.exec(body)?.[1];
    for (const [, kind, path] of body.matchAll(/(url|mediaUrl): \(rootUrl \+\s*'([^']+)'\)/g)) {
      const pattern = path.replace(/[.*+?^$()|[\]\\]/g, '\\$&').replace(/\{[^}]+\}/g, '[^/]+');
      table.push({ kind, method, path, regex: new RegExp(`^${pattern}$`) });
    }
  }
  return table;
}

test('samples cover the bodies and answers of every flow', { skip: !samplesPath }, () => {
  const bodies = new Set(samples.requests.map((r) => r.bodyType).filter(Boolean));
  const answers = new Set(samples.requests.map((r) => r.answerType).filter(Boolean));
  assert.deepEqual([...bodies].sort(), ['AppEdit', 'Listing', 'Track']);
  assert.deepEqual([...answers].sort(), [...TYPES].filter((t) => t !== 'Listing').sort());
  const statuses = new Set(samples.requests.filter((r) => r.bodyType === 'Track').map((r) => r.body.releases[0].status));
  assert.deepEqual([...statuses].sort(), ['completed', 'draft', 'inProgress']);
});

test('our bodies are the published types with no extra members', { skip: !samplesPath }, () => {
  const validate = schemas(true);
  for (const r of samples.requests.filter((s) => s.bodyType)) {
    const check = validate[r.bodyType];
    assert.ok(check(r.body), `${r.method} ${r.path}: ${JSON.stringify(check.errors)} in ${JSON.stringify(r.body)}`);
  }
});

test("the fake's answers are the published types", { skip: !samplesPath }, () => {
  const validate = schemas(false);
  for (const r of samples.requests.filter((s) => s.answerType)) {
    const check = validate[r.answerType];
    assert.ok(check(r.answer), `${r.method} ${r.path}: ${JSON.stringify(check.errors)}`);
  }
});

test("every request is one of the package's methods", { skip: !samplesPath }, () => {
  const table = methodTable();
  assert.ok(table.length > 50, 'the method table reads');
  for (const r of samples.requests.filter((s) => !s.session)) {
    const kind = r.path.startsWith('/upload/') ? 'mediaUrl' : 'url';
    const path = r.path.replace(/^\/upload/, '/upload');
    const found = table.find((m) => m.kind === kind && m.method === r.method && m.regex.test(path));
    assert.ok(found, `${r.method} ${r.path} is no method of the package`);
  }
});

// Members of one of the package's parameter interfaces ("Edits$Commit": Params$Resource$Edits$Commit).
function parameters(name) {
  const source = readFileSync(`${packageDir}build/v3.d.ts`, 'utf8');
  const block = new RegExp(`interface Params\\$Resource\\$${name.replace('$', '\\$')} extends StandardParameters \\{([^}]*)\\}`).exec(source);
  assert.ok(block, `no parameters ${name}`);
  return new Set([...block[1].matchAll(/(\w+)\?:/g)].map((m) => m[1]));
}

test('the bundle session: started on the upload method, chunks to its path', { skip: !samplesPath }, () => {
  const table = methodTable();
  const starts = samples.requests.filter((r) => r.method === 'POST' && r.path.endsWith('/bundles'));
  assert.equal(starts.length, 1);
  const upload = table.find((m) => m.kind === 'mediaUrl' && m.method === 'POST' && m.regex.test(starts[0].path));
  assert.ok(upload && upload.path.endsWith('/bundles'), 'the session starts on bundles.upload');
  assert.equal(starts[0].query, 'uploadType=resumable');
  const chunks = samples.requests.filter((r) => r.session);
  assert.ok(chunks.length >= 2, 'a bundle of two chunks');
  for (const chunk of chunks) {
    assert.equal(chunk.method, 'PUT');
    assert.equal(chunk.path, starts[0].path);
    assert.match(chunk.query, /^uploadType=resumable&upload_id=[^&]+$/);
  }
});

test("our query parameters are the called methods' own", { skip: !samplesPath }, () => {
  const commit = parameters('Edits$Commit');
  for (const r of samples.requests.filter((s) => s.query && !s.session)) {
    const keys = [...new URLSearchParams(r.query).keys()];
    if (r.path.startsWith('/upload/')) {
      assert.deepEqual(keys, ['uploadType'], `${r.method} ${r.path}`);
    } else {
      assert.ok(r.path.endsWith(':commit'), `${r.method} ${r.path}?${r.query} has no parameter table here`);
      for (const key of keys) assert.ok(commit.has(key), `${key} is no parameter of edits.commit`);
    }
  }
});

test("our path names are the package's expansion", { skip: !samplesPath }, () => {
  for (const { value, ours } of samples.encodings) {
    const expanded = urlTemplate.parse('/{language}').expand({ language: value });
    assert.equal(`/${ours}`, expanded, value);
  }
});
