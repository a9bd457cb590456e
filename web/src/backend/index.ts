// The hosted-backend client layer: function references, the client interface and its hooks.
export { api, functionRef, functionName, type FunctionRef } from "./api";
export type { Args, BackendClient, ConnectionState, PageStatus, PaginatedState, PageResult, TokenFetcher } from "./client";
export { BackendContext, useBackend, useQuery, usePaginatedQuery, useMutation, useAction, useBackendConnection } from "./hooks";
export { TalvoyConvexProvider } from "./TalvoyConvexProvider";
