/** A tool of the agents' catalogue as the page registers it. */
export interface CatalogueEntry {
  description: string;
  schema: Record<string, unknown>;
  readOnly: boolean;
}

const text = (minLength: number, maxLength: number) => ({ type: "string", minLength, maxLength });
const id = text(1, 200);
const requestId = text(8, 128);
const store = { type: "string", enum: ["apple", "google_play"] };
const track = { type: "string", enum: ["internal", "alpha", "beta", "production"] };

const strict = (properties: Record<string, unknown>, required: string[]) => ({ type: "object", properties, required, additionalProperties: false });

/** A release note; keys other than locale and text are dropped, not refused. */
const releaseNote = {
  type: "object",
  properties: { locale: { type: "string", pattern: "^[a-z]{2,3}(-[A-Za-z0-9]{2,4})?$" }, text: { type: "string", maxLength: 500 } },
  required: ["locale", "text"],
};

export const STORE_TOOL_CATALOGUE = {
  get_store_status: {
    description: "Read current store version, builds and review or rollout state.",
    schema: strict({ projectId: id, store }, ["projectId", "store"]),
    readOnly: true,
  },
  list_builds: {
    description: "Find approved .ipa or .aab files in the project's chosen local folder. Returns build handles, not arbitrary file access.",
    schema: strict({ projectId: id, store }, ["projectId", "store"]),
    readOnly: true,
  },
  prepare_upload: {
    description: "Prepare upload of a build handle returned by list_builds. Call execute_operation to start the upload.",
    schema: strict({ projectId: id, store, buildHandle: id, track, requestId }, ["projectId", "store", "buildHandle", "requestId"]),
    readOnly: false,
  },
  prepare_release: {
    description: "Prepare a store release action. Read get_store_status first, then call execute_operation. Never assume submission means the version is live.",
    schema: strict(
      {
        projectId: id,
        store,
        action: { type: "string", enum: ["submit_review", "cancel_review", "release", "rollout"] },
        buildId: id,
        versionId: id,
        submissionId: id,
        releaseType: { type: "string", enum: ["MANUAL", "AFTER_APPROVAL"] },
        usesNonExemptEncryption: { type: "boolean" },
        versionCode: { type: "integer", minimum: 1 },
        track,
        rolloutPercent: { type: "number", minimum: 1, maximum: 100 },
        rolloutAction: { type: "string", enum: ["percent", "halt", "resume", "complete"] },
        asDraft: { type: "boolean" },
        saveWithoutReview: { type: "boolean" },
        releaseNotes: { type: "array", maxItems: 100, items: releaseNote },
        requestId,
      },
      ["projectId", "store", "action", "requestId"],
    ),
    readOnly: false,
  },
  execute_operation: {
    description:
      "Execute a ready store operation through MCP. Publishing, review submissions, releases and rollouts wait until the user allows them in Talvoy. Refuses stale plans; identical requests never execute twice.",
    schema: strict({ projectId: id, operationId: id, requestId }, ["projectId", "operationId", "requestId"]),
    readOnly: false,
  },
  operation_status: {
    description: "Read the result of a prepared operation. A completed upload is not a released app.",
    schema: strict({ projectId: id, operationId: id }, ["projectId", "operationId"]),
    readOnly: true,
  },
} satisfies Record<string, CatalogueEntry>;

export type StoreToolName = keyof typeof STORE_TOOL_CATALOGUE;
