// Checks the Apple Ads client assertion with jose, a JWT library we did not write: the
// generated public key (SPKI PEM) must verify it as ES256 with Apple's issuer, subject and
// audience, and its lifetime must be 30 minutes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { decodeProtectedHeader, importSPKI, jwtVerify } from 'jose';

const samplesPath = process.env.TALVOY_APPLE_ADS_SAMPLES;

test('jose verifies the client assertion with the generated public key', { skip: !samplesPath }, async () => {
  const sample = JSON.parse(readFileSync(samplesPath, 'utf8'));
  const key = await importSPKI(sample.publicKeyPem, 'ES256');
  const { payload, protectedHeader } = await jwtVerify(sample.assertion, key, {
    algorithms: ['ES256'],
    issuer: sample.teamId,
    subject: sample.clientId,
    audience: sample.audience,
  });
  assert.equal(protectedHeader.kid, sample.keyId);
  assert.equal(payload.exp - payload.iat, 1800);
  assert.deepEqual(Object.keys(payload), ['iss', 'sub', 'aud', 'iat', 'exp']);
});

test('jose refuses the assertion under another key or audience', { skip: !samplesPath }, async () => {
  const sample = JSON.parse(readFileSync(samplesPath, 'utf8'));
  const key = await importSPKI(sample.publicKeyPem, 'ES256');
  await assert.rejects(jwtVerify(sample.assertion, key, { audience: 'https://example.com' }));
  const [header, claims, signature] = sample.assertion.split('.');
  const flipped = signature.startsWith('A') ? `B${signature.slice(1)}` : `A${signature.slice(1)}`;
  await assert.rejects(jwtVerify(`${header}.${claims}.${flipped}`, key));
  assert.equal(decodeProtectedHeader(sample.assertion).alg, 'ES256');
});
