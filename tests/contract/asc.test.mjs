// Validates what the App Store Connect fake answered and what the client sent against the JSON
// schemas generated from Apple's published OpenAPI description of the API. The samples come
// from the asc_contract_samples program (CTest runs it first and passes the file's path).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { validator } from './asc_schemas.mjs';

const samplesPath = process.env.TALVOY_ASC_SAMPLES;

test('samples of every endpoint used so far are present', { skip: !samplesPath }, () => {
  const samples = JSON.parse(readFileSync(samplesPath, 'utf8'));
  const schemas = new Set(samples.map((s) => s.schema));
  for (const expected of [
    'AppsResponse',
    'AppStoreVersionsResponse',
    'AppStoreVersionCreateRequest',
    'AppStoreVersionResponse',
    'BundleIdsResponse',
    'ErrorResponse',
    'AppInfosResponse',
    'AppInfoLocalizationsResponse',
    'AppInfoLocalizationCreateRequest',
    'AppInfoLocalizationUpdateRequest',
    'AppInfoLocalizationResponse',
    'AppStoreVersionLocalizationsResponse',
    'AppStoreVersionLocalizationCreateRequest',
    'AppStoreVersionLocalizationUpdateRequest',
    'AppStoreVersionLocalizationResponse',
    'AppScreenshotSetsResponse',
    'AppScreenshotSetCreateRequest',
    'AppScreenshotSetResponse',
    'AppScreenshotsResponse',
    'AppScreenshotCreateRequest',
    'AppScreenshotUpdateRequest',
    'AppScreenshotResponse',
    'AppScreenshotSetAppScreenshotsLinkagesRequest',
    'library:AppAssetLibraryRefDataResponse',
    'library:AppAssetLibraryPlacementsResponse',
    'library:AppAssetLibraryImageResponse',
    'library:AppAssetLibraryPlacementCreateRequest',
    'library:AppAssetLibraryPlacementResponse',
    'library:AppAssetLibraryPlacementOrderingRequestCreateRequest',
  ]) {
    assert.ok(schemas.has(expected), `no sample for ${expected}`);
  }
});

test('fake answers and client request bodies match the published schemas', { skip: !samplesPath }, () => {
  const samples = JSON.parse(readFileSync(samplesPath, 'utf8'));
  const schemaFor = validator();
  for (const sample of samples.filter((s) => !s.schema.startsWith('example:'))) {
    const validate = schemaFor(sample.schema);
    const valid = validate(sample.document);
    assert.ok(valid, `${sample.name} is not a valid ${sample.schema}: ${JSON.stringify(validate.errors)}`);
  }
});

// Every member's path with its JSON type ("data.attributes.fileSize: number"); the elements of an
// array share the path "<array>[]".
function shape(value, prefix = '') {
  if (Array.isArray(value)) {
    return value.length === 0 ? [`${prefix}: array`] : [...new Set(value.flatMap((item) => shape(item, `${prefix}[]`)))];
  }
  if (value === null || typeof value !== 'object') return [`${prefix}: ${value === null ? 'null' : typeof value}`];
  return Object.entries(value).flatMap(([key, member]) => shape(member, prefix ? `${prefix}.${key}` : key));
}

test("asset library bodies have the members and types of Apple's example requests", { skip: !samplesPath }, () => {
  const examples = JSON.parse(readFileSync(new URL('./asset_library_requests.json', import.meta.url), 'utf8'));
  const videoCommit = structuredClone(examples.AppAssetLibraryImageUpdateRequest);
  videoCommit.data.type = 'appAssetLibraryVideos';
  examples.AppAssetLibraryVideoUpdateRequest = videoCommit;
  const samples = JSON.parse(readFileSync(samplesPath, 'utf8')).filter((s) => s.schema.startsWith('example:'));
  const kinds = new Set(samples.map((s) => s.schema));
  assert.equal(kinds.size, 4, `samples of the four bodies: ${[...kinds]}`);
  for (const sample of samples) {
    const example = examples[sample.schema.slice('example:'.length)];
    assert.equal(sample.document.data.type, example.data.type, sample.name);
    // The poster frame is the one member a body may leave out.
    const expected = shape(example).filter((m) => !m.startsWith('data.attributes.previewFrameTimeCode') ||
      sample.document.data.attributes.previewFrameTimeCode !== undefined);
    assert.deepEqual(shape(sample.document).sort(), expected.sort(), sample.name);
  }
});

test("placement and ordering bodies have the members and types of Apple's example requests", { skip: !samplesPath }, () => {
  const examples = JSON.parse(readFileSync(new URL('./asset_library_requests.json', import.meta.url), 'utf8'));
  const samples = JSON.parse(readFileSync(samplesPath, 'utf8'));
  for (const name of ['AppAssetLibraryPlacementCreateRequest', 'AppAssetLibraryPlacementOrderingRequestCreateRequest']) {
    const sent = samples.filter((s) => s.schema === `library:${name}`);
    assert.ok(sent.length > 0, `no sample of ${name}`);
    for (const sample of sent) {
      assert.equal(sample.document.data.type, examples[name].data.type, sample.name);
      assert.deepEqual(shape(sample.document).sort(), shape(examples[name]).sort(), sample.name);
    }
  }
});

test('the schemas catch a malformed document', () => {
  const schemaFor = validator();
  assert.equal(schemaFor('AppStoreVersionCreateRequest')({ data: { type: 'appStoreVersions' } }), false);
  assert.equal(schemaFor('AppsResponse')({ data: [{ type: 'builds', id: '1' }], links: { self: 'x' } }), false);
  assert.equal(schemaFor('ErrorResponse')({ errors: [{ detail: 'missing code' }] }), false);
  assert.equal(
    schemaFor('AppScreenshotSetAppScreenshotsLinkagesRequest')({ data: [{ type: 'appScreenshotSets', id: 'a' }] }),
    false,
  );
  assert.equal(
    schemaFor('library:AppAssetLibraryPlacementsResponse')({
      data: [{ type: 'appStoreVersionLocalizations', id: '1' }],
      links: { self: 'x' },
    }),
    false,
  );
});
