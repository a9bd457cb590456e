import type { OperationRecord } from "../storeTools";

const LABELS: Record<string, string> = {
  get_website: "Read website",
  update_website: "Updated website",
  update_brief: "Update project brief",
  update_listing: "Update store text",
  upload_image: "Upload image",
  edit_design: "Edit screenshots",
  add_screenshot: "Add screenshot",
  reorder_screenshots: "Reorder screenshots",
  export_screenshots: "Export screenshots",
  create_video: "Create video",
  edit_video: "Edit video",
  add_design_scenes: "Add screenshots to video",
  delete_video: "Delete video",
  export_video: "Export video",
  import_media: "Import media",
  save_media: "Save media",
  delete_media: "Delete media",
  undo: "Undo edit",
  redo: "Redo edit",
  execute_operation: "Execute store operation",
  prepare_publish: "Publish store listing",
  prepare_upload: "Upload build",
  prepare_release: "Change release",
  submit_review: "Submit for review",
  cancel_review: "Cancel review",
  release: "Release version",
  rollout: "Change rollout",
};

/** The label of a tool's operation record; a release is named by its action. */
export function operationLabel(tool: string, args: Record<string, unknown>): string {
  const key = tool === "prepare_release" && typeof args.action === "string" ? args.action : tool;
  return Object.prototype.hasOwnProperty.call(LABELS, key) ? LABELS[key]! : tool;
}

/** How the settings view names a record's status. */
export const STATUS_LABELS: Record<OperationRecord["status"], string> = {
  awaiting_confirmation: "Expired",
  ready: "Ready",
  running: "In progress",
  completed: "Completed",
  cancelled: "Cancelled",
  failed: "Failed",
  unknown: "Check store",
};
