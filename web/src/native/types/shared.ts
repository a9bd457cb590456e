// Records shared by several commands. Records owned by other parts of the application are kept
// to the members the client and the demonstration back end use; they pass through untouched.

export interface CredentialSummary {
  id: string;
  kind: "app_store_connect" | "google_play" | "google_ads" | "apple_ads";
  label: string;
  configured: boolean;
}

export type JobStatus = "queued" | "running" | "waiting" | "completed" | "failed" | "cancelled";

export interface NativeJob {
  id: string;
  type: string;
  status: JobStatus;
  phase: string;
  progress: number;
  retryCount: number;
  cancellable: boolean;
  createdAt: number;
  updatedAt: number;
  error?: string;
  recoveryAvailable: boolean;
}

export interface AuthConfig {
  deploymentUrl: string;
}

// The signed-in user is kept by the global store below the clients.
export type { AuthUser } from "../../store/authUser";

export interface StartAuthInput {
  provider: string;
  config: AuthConfig;
}

export interface AuthCallbackInput {
  url: string;
  config: AuthConfig;
}

export interface BindProjectInput {
  projectId: string;
  credentialId: string;
  [key: string]: unknown;
}
