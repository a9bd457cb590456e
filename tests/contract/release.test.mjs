// Validates the request bodies of build uploads, review submissions, release requests and the
// build and version updates against the schemas of Apple's published API description. The
// samples come from the release_contract_samples program (CTest runs it first).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { validator } from './asc_schemas.mjs';

const samplesPath = process.env.TALVOY_RELEASE_SAMPLES;

test('every request body of the release flows is sampled and valid', { skip: !samplesPath }, () => {
  const samples = JSON.parse(readFileSync(samplesPath, 'utf8'));
  const schemas = new Set(samples.map((s) => s.schema));
  for (const expected of [
    'BuildUploadCreateRequest',
    'BuildUploadFileCreateRequest',
    'BuildUploadFileUpdateRequest',
    'BuildUpdateRequest',
    'AppStoreVersionBuildLinkageRequest',
    'AppStoreVersionUpdateRequest',
    'ReviewSubmissionCreateRequest',
    'ReviewSubmissionItemCreateRequest',
    'ReviewSubmissionUpdateRequest',
    'AppStoreVersionReleaseRequestCreateRequest',
  ]) {
    assert.ok(schemas.has(expected), `no sample for ${expected}`);
  }
  const schemaFor = validator();
  for (const sample of samples) {
    const validate = schemaFor(sample.schema);
    assert.ok(validate(sample.document), `${sample.name} is not a valid ${sample.schema}: ${JSON.stringify(validate.errors)}`);
  }
});

test('the release schemas catch a malformed body', () => {
  const schemaFor = validator();
  assert.equal(schemaFor('BuildUploadFileCreateRequest')({ data: { type: 'buildUploadFiles', attributes: {} } }), false);
  assert.equal(schemaFor('ReviewSubmissionUpdateRequest')({ data: { type: 'reviewSubmissions' } }), false);
});
