// Checks what our Google Ads client sent and what the fake answered (the samples written by
// google_ads_contract_samples) against the v24 protos that Google's Node client library ships:
// every body and answer must read as its RPC's message under the proto3 JSON mapping with no
// unknown member or enum value, every method and path must match the RPC's google.api.http
// rule, and every GAQL field we use must be in google-ads-api's v24 field tables. Then
// google-ads-api's own REST search runs against the fake.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { spawn } from "node:child_process";
import { createRequire } from "node:module";
import https from "node:https";
import tls from "node:tls";

const require = createRequire(import.meta.url);
const protobuf = require("protobufjs");
const root = protobuf.Root.fromJSON(require("google-ads-node/build/protos/protos.json"));
const { fieldDataTypes } = require("google-ads-api/build/src/protos/autogen/fields.js");
const fieldTables = JSON.parse(fieldDataTypes);
const samples = JSON.parse(readFileSync(process.env.TALVOY_GOOGLE_ADS_SAMPLES, "utf8"));

// A google.api.http path template as a regular expression: "{var}" is one segment, "{var=pat}"
// is its pattern, in which "*" is one segment and "**" any.
function templateRegExp(template) {
  const escape = (text) => text.replace(/[.+?^$()|[\]\\]/g, "\\$&");
  const segment = (pat) => escape(pat).replace(/\*\*/g, ".+").replace(/(?<!\.)\*/g, "[^/]+");
  let out = "";
  for (const piece of template.split(/(\{[^}]*\})/)) {
    if (!piece.startsWith("{")) out += segment(piece);
    else out += piece.includes("=") ? segment(piece.slice(piece.indexOf("=") + 1, -1)) : "[^/]+";
  }
  return new RegExp("^" + out + "$");
}

// Every RPC of the v24 services with its HTTP rule.
const rpcs = [];
for (const service of Object.values(root.lookup("google.ads.googleads.v24.services").nested)) {
  if (!(service instanceof protobuf.Service)) continue;
  for (const method of Object.values(service.methods)) {
    const options = method.options ?? {};
    for (const verb of ["get", "post"]) {
      const template = options[`(google.api.http).${verb}`];
      if (!template) continue;
      rpcs.push({ name: `${service.name}.${method.name}`, verb: verb.toUpperCase(), pattern: templateRegExp(template),
                  method, service });
    }
  }
}

function rpcFor(sample) {
  return rpcs.filter((r) => r.verb === sample.method && r.pattern.test(sample.path));
}

const INTEGER = new Set(["int32", "uint32", "sint32", "fixed32", "sfixed32"]);
const LONG = new Set(["int64", "uint64", "sint64", "fixed64", "sfixed64"]);

// Checks `value` as the JSON form of message `type`; returns a list of problems.
function check(type, value, where, problems) {
  if (type.fullName === ".google.protobuf.FieldMask") {
    if (typeof value !== "string") problems.push(`${where}: a FieldMask is a string`);
    return problems;
  }
  if (value === null || typeof value !== "object" || Array.isArray(value)) {
    problems.push(`${where}: expected an object for ${type.fullName}`);
    return problems;
  }
  if (type.fullName === ".google.protobuf.Any") return problems;
  const oneofsSeen = new Map();
  for (const [key, member] of Object.entries(value)) {
    const field = type.fieldsArray.find((f) => f.jsonName === key || f.name === key);
    if (!field) {
      problems.push(`${where}.${key}: no such field in ${type.fullName}`);
      continue;
    }
    if (field.jsonName !== key) problems.push(`${where}.${key}: the JSON name is ${field.jsonName}`);
    if (field.partOf) {
      const other = oneofsSeen.get(field.partOf.name);
      if (other) problems.push(`${where}: ${key} and ${other} are in one oneof`);
      oneofsSeen.set(field.partOf.name, key);
    }
    const values = field.repeated ? member : [member];
    if (field.repeated && !Array.isArray(member)) {
      problems.push(`${where}.${key}: expected an array`);
      continue;
    }
    values.forEach((item, i) => checkValue(field, item, `${where}.${key}${field.repeated ? `[${i}]` : ""}`, problems));
  }
  return problems;
}

function checkValue(field, item, where, problems) {
  field.resolve();
  const resolved = field.resolvedType;
  if (resolved instanceof protobuf.Type) return check(resolved, item, where, problems);
  if (resolved instanceof protobuf.Enum) {
    if (typeof item !== "string" || !(item in resolved.values)) problems.push(`${where}: ${JSON.stringify(item)} is not a value of ${resolved.name}`);
    return;
  }
  if (field.type === "string" || field.type === "bytes") {
    if (typeof item !== "string") problems.push(`${where}: expected a string`);
  } else if (field.type === "bool") {
    if (typeof item !== "boolean") problems.push(`${where}: expected a boolean`);
  } else if (LONG.has(field.type)) {
    if (!(typeof item === "string" && /^-?\d+$/.test(item)) && !Number.isInteger(item)) problems.push(`${where}: expected an integer`);
  } else if (INTEGER.has(field.type)) {
    if (!Number.isInteger(item)) problems.push(`${where}: expected a 32-bit integer`);
  } else if (field.type === "double" || field.type === "float") {
    if (typeof item !== "number") problems.push(`${where}: expected a number`);
  }
}

function typeOf(name) {
  return root.lookupType(name.includes(".") ? name : `google.ads.googleads.v24.services.${name}`);
}

// The request message without the fields the path carries.
function requestProblems(rpc, sample) {
  const type = rpc.service.lookupType(rpc.method.requestType);
  if (sample.body === null) return [];
  return check(type, sample.body, "request", []);
}

function answerProblems(rpc, sample) {
  if (sample.status >= 200 && sample.status < 300)
    return check(rpc.service.lookupType(rpc.method.responseType), sample.answer, "answer", []);
  const status = root.lookupType("google.rpc.Status");
  const error = sample.answer?.error;
  const problems = [];
  if (!error) return ["error answer without an error member"];
  const { details = [], status: name, ...rest } = error;
  check(status, rest, "error", problems);
  if (typeof name !== "string") problems.push("error.status: expected the code's name");
  for (const [i, detail] of details.entries()) {
    const { "@type": anyType, ...inner } = detail;
    const typeName = anyType?.replace("type.googleapis.com/", "");
    if (!typeName) {
      problems.push(`error.details[${i}]: no @type`);
      continue;
    }
    check(root.lookupType(typeName), inner, `error.details[${i}]`, problems);
  }
  return problems;
}

test("every sample is an RPC of v24 with a matching HTTP rule", () => {
  assert.ok(samples.length > 10, "the samples cover the operations");
  for (const sample of samples) {
    const matches = rpcFor(sample);
    assert.equal(matches.length, 1, `${sample.method} ${sample.path}: ${matches.map((m) => m.name)}`);
  }
});

test("our request bodies read as their RPC's request message", () => {
  for (const sample of samples) {
    const [rpc] = rpcFor(sample);
    assert.deepEqual(requestProblems(rpc, sample), [], `${rpc.name}: ${JSON.stringify(sample.body).slice(0, 300)}`);
  }
});

test("the fake's answers read as the RPC's response, or as Google's error status", () => {
  const kinds = new Set();
  for (const sample of samples) {
    const [rpc] = rpcFor(sample);
    kinds.add(sample.status < 300 ? "ok" : "error");
    assert.deepEqual(answerProblems(rpc, sample), [], `${rpc.name} ${sample.status}: ${JSON.stringify(sample.answer).slice(0, 300)}`);
  }
  assert.deepEqual([...kinds].sort(), ["error", "ok"]);
});

// Resolves "campaign.app_campaign_setting.app_id" in the field tables ("$ref" pointers included).
function fieldKnown(path) {
  const resolve = (node) => {
    while (node && typeof node === "object" && node.$ref) {
      node = node.$ref.replace(/^#\//, "").split("/").reduce((n, k) => n?.[k], fieldTables);
    }
    return node;
  };
  let node = fieldTables;
  for (const part of path.split(".")) {
    node = resolve(node)?.[part];
    if (node === undefined) return false;
  }
  return true;
}

function gaqlFields(query) {
  const fields = new Set();
  const select = /^SELECT (.*?) FROM (\w+)/i.exec(query);
  for (const field of select[1].split(",")) fields.add(field.trim());
  const where = /\bWHERE (.*?)(?: ORDER BY | LIMIT |$)/i.exec(query);
  if (where) for (const m of where[1].matchAll(/([a-z_]+(?:\.[a-z_0-9]+)+)\s*(?:=|!=|<=|>=|<|>| IN | LIKE | BETWEEN )/gi)) fields.add(m[1]);
  const order = /ORDER BY ([a-z_.]+)/i.exec(query);
  if (order) fields.add(order[1]);
  return { resource: select[2], fields: [...fields] };
}

test("every GAQL field we select, filter or sort by is in the v24 field tables", () => {
  const queries = samples.filter((s) => s.path.endsWith("googleAds:search")).map((s) => s.body.query);
  assert.ok(queries.length >= 5);
  for (const query of queries) {
    const { resource, fields } = gaqlFields(query);
    assert.ok(fieldKnown(resource), `resource ${resource}`);
    for (const field of fields) assert.ok(fieldKnown(field), `${field} in: ${query}`);
  }
});

test("our update masks name real fields; their spelling is reported", (t) => {
  const camel = (s) => s.replace(/_([a-z0-9])/g, (_, c) => c.toUpperCase());
  for (const sample of samples) {
    for (const op of sample.body?.operations ?? []) {
      if (!op.update) continue;
      const [rpc] = rpcFor(sample);
      const operationType = rpc.service.lookupType(rpc.method.requestType).fields.operations.resolve().resolvedType;
      let resource = operationType.fields.update.resolve().resolvedType;
      for (const path of op.updateMask.split(",")) {
        let type = resource;
        for (const part of path.split(".")) {
          const field = type.fieldsArray.find((f) => f.name === part || f.jsonName === part);
          assert.ok(field, `${path} in ${resource.name}`);
          field.resolve();
          type = field.resolvedType ?? type;
        }
        const jsonForm = path.split(".").map(camel).join(".");
        t.diagnostic(`${resource.name} updateMask "${path}": JSON mapping form "${jsonForm}"` +
          (jsonForm === path ? " (same)" : " (ours uses the proto field names)"));
      }
    }
  }
});

// google-ads-api's Customer.search posts to googleads.googleapis.com through axios: an agent that
// sends that host to the fake (trusting its test authority) lets the library run unchanged.
test("google-ads-api's REST search reads the fake", async () => {
  const folder = mkdtempSync(join(tmpdir(), "talvoy-google-ads-contract-"));
  const stateFile = join(folder, "state.json");
  const state = {
    google_ads: {
      developer_token: "AbCdEfGhIjKlMnOpQrStUv", refresh_tokens: ["1//contract-refresh"],
      customers: [{ id: "1234567890", descriptive_name: "Sandbox" }],
    },
  };
  writeFileSync(stateFile, JSON.stringify(state));
  const fakes = spawn(process.env.TALVOY_FAKES, ["--state", stateFile], { stdio: ["pipe", "pipe", "inherit"] });
  const ready = await new Promise((resolve, reject) => {
    let text = "";
    fakes.stdout.on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(JSON.parse(text.split("\n")[0]));
    });
    fakes.on("error", reject);
  });
  try {
    const ca = readFileSync(ready.ca_file);
    const ports = Object.fromEntries(ready.connect_to.map((m) => [m.split(":")[0], Number(m.split(":")[3])]));
    class FakeAgent extends https.Agent {
      createConnection(options, callback) {
        return tls.connect({ ...options, host: "127.0.0.1", port: ports[options.servername ?? options.host],
                             servername: options.servername ?? options.host, ca }, callback);
      }
    }
    const agent = new FakeAgent({ ca });
    const token = await new Promise((resolve, reject) => {
      const request = https.request("https://oauth2.googleapis.com/token", {
        method: "POST", agent, headers: { "Content-Type": "application/x-www-form-urlencoded" },
      }, (response) => {
        let body = "";
        response.on("data", (c) => (body += c));
        response.on("end", () => resolve(JSON.parse(body).access_token));
      });
      request.on("error", reject);
      request.end("grant_type=refresh_token&refresh_token=1%2F%2Fcontract-refresh&client_id=c&client_secret=s");
    });
    // The axios that google-ads-api itself loads.
    const libraryRequire = createRequire(require.resolve("google-ads-api"));
    const axiosModule = libraryRequire("axios");
    const axios = axiosModule.default ?? axiosModule;
    axios.defaults.httpsAgent = agent;
    axios.defaults.proxy = false;
    const { GoogleAdsApi } = require("google-ads-api");
    const api = new GoogleAdsApi({ client_id: "c", client_secret: "s", developer_token: "AbCdEfGhIjKlMnOpQrStUv" });
    const customer = api.Customer({ customer_id: "1234567890", refresh_token: "1//contract-refresh" });
    customer.getAccessToken = async () => token;
    const { response } = await customer.search("SELECT customer.id, customer.test_account FROM customer LIMIT 1");
    assert.equal(response.length, 1);
    assert.equal(String(response[0].customer.id), "1234567890");
    assert.equal(response[0].customer.test_account, true);
  } finally {
    fakes.stdin.end();
    rmSync(folder, { recursive: true, force: true });
  }
});
