// Replays what the native sign-in client sent to the hosted-backend fake, and what the fake
// answered, through the official Convex HTTP client: our request bodies must carry the same
// function, arguments and token as the official client would send, and the fake's answers must
// read as the same success or error in the official client. The samples come from the
// convex_contract_samples program (CTest runs it first and passes the file's path).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

const samplesPath = process.env.TALVOY_CONVEX_SAMPLES;
const convex = await import('convex/browser').catch(() => null);
const server = await import('convex/server').catch(() => null);
// Without the recorded samples (run outside CTest) there is nothing to check; a missing client
// package is a failure, never a pass with every check skipped.
const skip = !samplesPath;

test('the official client package is installed', { skip }, () => {
  assert.ok(convex && server, 'the npm package "convex" is missing: run npm ci in tests/contract/convex');
});

const samples = skip ? [] : JSON.parse(readFileSync(samplesPath, 'utf8'));

test('the sign-in functions were all called', { skip }, () => {
  const called = new Set(samples.map((s) => `${s.endpoint} ${JSON.parse(s.body).path}`));
  for (const expected of [
    '/api/action auth:signIn',
    '/api/query users:me',
    '/api/mutation users:ensurePersonalWorkspace',
    '/api/action auth:signOut',
  ]) {
    assert.ok(called.has(expected), `no call of ${expected}`);
  }
  assert.ok(samples.some((s) => s.status === 560), 'no refused call');
});

test('our request bodies use the documented function API form', { skip }, () => {
  for (const sample of samples) {
    const body = JSON.parse(sample.body);
    assert.deepEqual(Object.keys(body).sort(), ['args', 'format', 'path']);
    assert.equal(body.format, 'json');
    assert.equal(typeof body.path, 'string');
    assert.equal(typeof body.args, 'object');
    assert.ok(body.args !== null && !Array.isArray(body.args));
  }
});

test('the official client sends the same call and reads the fake answer the same way', { skip }, async () => {
  const kinds = { '/api/query': 'query', '/api/mutation': 'mutation', '/api/action': 'action' };
  for (const sample of samples) {
    const ours = JSON.parse(sample.body);
    let sent;
    const fetch = async (url, init) => {
      sent = { url, body: JSON.parse(init.body), authorization: init.headers.Authorization ?? '' };
      return new Response(JSON.stringify(sample.answer), {
        status: sample.status,
        headers: { 'Content-Type': 'application/json' },
      });
    };
    const client = new convex.ConvexHttpClient(sample.url, { fetch, logger: false });
    const bearer = sample.authorization.replace(/^Bearer /, '');
    if (bearer) client.setAuth(bearer);
    const kind = kinds[sample.endpoint];
    const call = client[kind](server.makeFunctionReference(ours.path), ours.args);

    if (sample.status === 200 && sample.answer.status === 'success') {
      assert.deepEqual(await call, sample.answer.value, `${ours.path} value`);
    } else {
      await assert.rejects(call, { message: sample.answer.errorMessage }, `${ours.path} error`);
    }
    assert.equal(sent.url, `${sample.url}${sample.endpoint}`);
    assert.equal(sent.body.path, ours.path);
    assert.deepEqual(sent.body.args, [ours.args], `${ours.path} arguments`);
    assert.equal(sent.authorization, sample.authorization, `${ours.path} token`);
  }
});
